/*
 * Holds the layouts of the main window and the About box as constant data and hands them out by
 * reference. Each template carries its title, size, styles and font, plus a pointer to its item
 * array and that array's length, so the items have to be defined before the template that uses
 * them. A separate list supplies the port names and an entry for the serial control. Positions and
 * sizes are in dialog units, not pixels, and the texts are source strings still to be translated.
 */
#include "DialogTemplates.h"

#include <QtGlobal>
#include <iterator>

#include "KorvellVersion.h"
#include "resource.h"

namespace {

// Fills the class field of the IDC_COMM item, the one Custom entry; the other items leave that
// field null.
constexpr const char* COMM_CLASS = "{648A5600-2C6E-101B-82B6-000000000014}";

// Template order is tab order. IDC_STATUS is ours: the status line under the calibration group.
// Texts are marked for the translation tools; the builder looks them up (ResourceText.h).
constexpr DlgItemTemplate MAIN_ITEMS[] = {
    {IDC_WAVE_GROUP, "IDC_WAVE_GROUP", DlgItemKind::GroupBox,
     QT_TRANSLATE_NOOP("Resources", "采样波形"), 4, 7, 667, 356, 0x50000007, nullptr, 0},
    {IDC_STATIC, "IDC_STATIC", DlgItemKind::GroupBox, QT_TRANSLATE_NOOP("Resources", "设备"), 547,
     273, 122, 89, 0x50000007, nullptr, 0},
    {IDC_OPEN_PORT, "IDC_OPEN_PORT", DlgItemKind::PushButton,
     QT_TRANSLATE_NOOP("Resources", "打开设备"), 557, 288, 48, 13, 0x50010000, nullptr, 0},
    {IDC_START, "IDC_START", DlgItemKind::PushButton, QT_TRANSLATE_NOOP("Resources", "开始观察"),
     557, 311, 48, 13, 0x50010000, nullptr, 0},
    {IDC_STOP, "IDC_STOP", DlgItemKind::PushButton, QT_TRANSLATE_NOOP("Resources", "停止观察"), 558,
     336, 48, 13, 0x50010000, nullptr, 0},
    {IDC_PORT_LIST, "IDC_PORT_LIST", DlgItemKind::DropDownCombo, nullptr, 609, 293, 48, 98,
     0x50210002, nullptr, 0},
    {IDC_WAVE_FRAME, "IDC_WAVE_FRAME", DlgItemKind::BlackFrame, nullptr, 4, 19, 535, 341,
     0x50000007, nullptr, 0},
    {IDC_COMM, "IDC_COMM", DlgItemKind::Custom, nullptr, 247, 334, 25, 25, 0x50010000, COMM_CLASS,
     0},
    {IDC_EXIT, "IDC_EXIT", DlgItemKind::PushButton, QT_TRANSLATE_NOOP("Resources", "退出"), 611,
     322, 50, 18, 0x50010000, nullptr, 0},
    {IDC_STATIC, "IDC_STATIC", DlgItemKind::GroupBox, QT_TRANSLATE_NOOP("Resources", "静态压力"),
     546, 21, 118, 106, 0x50000007, nullptr, 0},
    {IDC_PRESSURE, "IDC_PRESSURE", DlgItemKind::BlackFrame, nullptr, 551, 39, 108, 80, 0x50000007,
     nullptr, 0},
    {IDC_PRESSURE_AREA, "IDC_PRESSURE_AREA", DlgItemKind::BlackFrame, nullptr, 545, 19, 120, 115,
     0x40000007, nullptr, 0},
    {IDC_STATIC, "IDC_STATIC", DlgItemKind::GroupBox, QT_TRANSLATE_NOOP("Resources", "标定设置"),
     549, 140, 108, 96, 0x50000007, nullptr, 0},
    {IDC_COEFF, "IDC_COEFF", DlgItemKind::Edit, nullptr, 561, 213, 41, 14, 0x50810081, nullptr, 0},
    {IDC_STATIC, "IDC_STATIC", DlgItemKind::Text, QT_TRANSLATE_NOOP("Resources", "标定系数:"), 562,
     195, 37, 8, 0x50020000, nullptr, 0},
    {IDC_CALIBRATE, "IDC_CALIBRATE", DlgItemKind::PushButton,
     QT_TRANSLATE_NOOP("Resources", "标定"), 611, 196, 39, 28, 0x50010000, nullptr, 0},
    {IDC_STATUS, "IDC_STATUS", DlgItemKind::Text, nullptr, 549, 244, 118, 12, 0x50000000, nullptr,
     0},
    {IDC_ZERO, "IDC_ZERO", DlgItemKind::PushButton, QT_TRANSLATE_NOOP("Resources", "校零"), 564,
     161, 79, 18, 0x50010000, nullptr, 0},
};

// WS_VISIBLE is set here and not in the About template. Among the items, IDC_PRESSURE_AREA alone
// lacks that bit in its style (0x40000007 against 0x50000007 for the other frames). Several items
// share IDC_STATIC, so a lookup by that ID cannot tell them apart; an item that code must reach
// needs an ID of its own.
constexpr DlgTemplate MAIN_TEMPLATE = {
    IDD_MAIN,
    QT_TRANSLATE_NOOP("Resources", "SV-4405脉搏传感器"),
    0,
    0,
    676,
    371,  // fixed size, no minimise or maximise box
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    WS_EX_APPWINDOW,  // a taskbar button
    9,
    "宋体",
    MAIN_ITEMS,
    static_cast<int>(std::size(MAIN_ITEMS)),
};

// The icon item names its image through the last field, which is 0 in the other items. The version
// line is joined from adjacent literals at compile time, so KORVELL_VERSION_SHORT has to be a
// string literal, and the text carries no translation mark. Its translation therefore has to be
// keyed by the finished text, which changes with the version.
constexpr DlgItemTemplate ABOUT_ITEMS[] = {
    {IDC_STATIC, "IDC_STATIC", DlgItemKind::Icon, nullptr, 11, 17, 20, 20, 0x50000003, nullptr,
     IDR_MAINFRAME},
    // The project's version, "Korvell 1.0 版" for 1.0.x.x; the About box translates it.
    {IDC_STATIC, "IDC_STATIC", DlgItemKind::Text, "Korvell " KORVELL_VERSION_SHORT " 版", 40, 10,
     119, 8, 0x50020080, nullptr, 0},
    {IDOK, "IDOK", DlgItemKind::DefPushButton, QT_TRANSLATE_NOOP("Resources", "确定"), 178, 7, 50,
     14, 0x50030001, nullptr, 0},
};

// The size is again in dialog units: the About box test expects 235 by 55 to come out as 352 by 82
// pixels, a factor of 1.5 with the half pixel dropped.
constexpr DlgTemplate ABOUT_TEMPLATE = {
    IDD_ABOUTBOX,
    QT_TRANSLATE_NOOP("Resources", "关于 Korvell"),
    0,
    0,
    235,
    55,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,  // shown by running it
    0,
    9,
    "宋体",
    ABOUT_ITEMS,
    static_cast<int>(std::size(ABOUT_ITEMS)),
};

// Item i of the port list names port i + 1; opening a port relies on that order.
constexpr DlgInitEntry MAIN_INIT[] = {
    {IDC_PORT_LIST, DLGINIT_ADDSTRING, "COM1"},
    {IDC_PORT_LIST, DLGINIT_ADDSTRING, "COM2"},
    {IDC_PORT_LIST, DLGINIT_ADDSTRING, "COM3"},
    {IDC_PORT_LIST, DLGINIT_ADDSTRING, "COM4"},
    {IDC_PORT_LIST, DLGINIT_ADDSTRING, "COM5"},
    {IDC_PORT_LIST, DLGINIT_ADDSTRING, "COM6"},
    {IDC_PORT_LIST, DLGINIT_ADDSTRING, "COM7"},
    {IDC_PORT_LIST, DLGINIT_ADDSTRING, "COM8"},
    {IDC_PORT_LIST, DLGINIT_ADDSTRING, "COM9"},
    {IDC_PORT_LIST, DLGINIT_ADDSTRING, "COM10"},
    {IDC_PORT_LIST, DLGINIT_ADDSTRING, "COM11"},
    {IDC_PORT_LIST, DLGINIT_ADDSTRING, "COM12"},
    {IDC_PORT_LIST, DLGINIT_ADDSTRING, "COM13"},
    {IDC_PORT_LIST, DLGINIT_ADDSTRING, "COM14"},
    {IDC_PORT_LIST, DLGINIT_ADDSTRING, "COM15"},
    {IDC_PORT_LIST, DLGINIT_ADDSTRING, "COM16"},
    // The serial control sets every line property it needs when the port opens, so its
    // initial properties carry nothing of their own.
    {IDC_COMM, DLGINIT_CONTROL_PROPERTIES, nullptr},
};

}  // namespace

const DlgTemplate& GetMainTemplate() {
    return MAIN_TEMPLATE;
}

const DlgTemplate& GetAboutTemplate() {
    return ABOUT_TEMPLATE;
}

const DlgInitEntry* GetMainInitData(int* count) {
    // A caller that needs only the entries may pass null. Otherwise the count is 17: sixteen port
    // names and the entry for the serial control. The array has no end marker, so the count is the
    // only limit for a loop over it.
    if (count)
        *count = static_cast<int>(std::size(MAIN_INIT));
    return MAIN_INIT;
}
