/*
 * Holds the dialog template tables against values written out here, so that a changed position,
 * style, text or order shows up as a named difference. One loop walks each expected template
 * beside the one its accessor returns, comparing the frame first and then the items by index. A
 * second test checks the fields that only special items carry, and a third the table of start-up
 * entries for the main dialog's controls. The item order is part of what is checked, and the
 * second test's fixed indices rely on it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DialogTemplates.h"
#include "resource.h"

namespace {

// Holds what each item has in common. The class name and image number, which matter to single
// items, have a test of their own below.
struct ExpectedItem {
    int nID;
    DlgItemKind kind;
    const char* text;
    int x, y, cx, cy;
    std::uint32_t style;
};

struct ExpectedTemplate {
    const char* name;
    const DlgTemplate& actual;
    int nID;
    const char* caption;
    int cx, cy;
    std::uint32_t style, exStyle;
    std::vector<ExpectedItem> items;
};

// A missing text and an empty one compare as equal, and a null pointer never reaches std::string,
// which must not be built from one. Comparing strings also compares characters, where two char
// pointers would compare addresses.
std::string Text(const char* text) {
    return text ? text : "";
}

using K = DlgItemKind;

}  // namespace

// Every control of both templates, in tab order, as the layout lays them down.
TEST(DialogTemplates, MatchTheLayout) {
    // Items are matched by position, not looked up by ID, since several of them share IDC_STATIC.
    const ExpectedTemplate templates[] = {
        {"main",
         GetMainTemplate(),
         IDD_MAIN,
         "SV-4405脉搏传感器",
         676,
         371,
         0x90C800C0,
         WS_EX_APPWINDOW,
         {
             {IDC_WAVE_GROUP, K::GroupBox, "采样波形", 4, 7, 667, 356, 0x50000007},
             {IDC_STATIC, K::GroupBox, "设备", 547, 273, 122, 89, 0x50000007},
             {IDC_OPEN_PORT, K::PushButton, "打开设备", 557, 288, 48, 13, 0x50010000},
             {IDC_START, K::PushButton, "开始观察", 557, 311, 48, 13, 0x50010000},
             {IDC_STOP, K::PushButton, "停止观察", 558, 336, 48, 13, 0x50010000},
             {IDC_PORT_LIST, K::DropDownCombo, "", 609, 293, 48, 98, 0x50210002},
             {IDC_WAVE_FRAME, K::BlackFrame, "", 4, 19, 535, 341, 0x50000007},
             {IDC_COMM, K::Custom, "", 247, 334, 25, 25, 0x50010000},
             {IDC_EXIT, K::PushButton, "退出", 611, 322, 50, 18, 0x50010000},
             {IDC_STATIC, K::GroupBox, "静态压力", 546, 21, 118, 106, 0x50000007},
             {IDC_PRESSURE, K::BlackFrame, "", 551, 39, 108, 80, 0x50000007},
             {IDC_PRESSURE_AREA, K::BlackFrame, "", 545, 19, 120, 115, 0x40000007},
             {IDC_STATIC, K::GroupBox, "标定设置", 549, 140, 108, 96, 0x50000007},
             {IDC_COEFF, K::Edit, "", 561, 213, 41, 14, 0x50810081},
             {IDC_STATIC, K::Text, "标定系数:", 562, 195, 37, 8, 0x50020000},
             {IDC_CALIBRATE, K::PushButton, "标定", 611, 196, 39, 28, 0x50010000},
             {IDC_STATUS, K::Text, "", 549, 244, 118, 12, 0x50000000},
             {IDC_ZERO, K::PushButton, "校零", 564, 161, 79, 18, 0x50010000},
         }},
        {"about",
         GetAboutTemplate(),
         IDD_ABOUTBOX,
         "关于 Korvell",
         235,
         55,
         0x80C800C0,
         0,
         {
             {IDC_STATIC, K::Icon, "", 11, 17, 20, 20, 0x50000003},
             {IDC_STATIC, K::Text, "Korvell 1.0 版", 40, 10, 119, 8, 0x50020080},
             {IDOK, K::DefPushButton, "确定", 178, 7, 50, 14, 0x50030001},
         }},
    };

    for (const ExpectedTemplate& want : templates) {
        SCOPED_TRACE(want.name);
        const DlgTemplate& got = want.actual;
        EXPECT_EQ(got.nID, want.nID);
        EXPECT_EQ(Text(got.caption), want.caption);
        EXPECT_EQ(got.x, 0);
        EXPECT_EQ(got.y, 0);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
        EXPECT_EQ(got.style, want.style);
        EXPECT_EQ(got.exStyle, want.exStyle);
        EXPECT_EQ(got.pointSize, 9);
        EXPECT_EQ(Text(got.fontFace), "宋体");
        // Fatal, because the loop runs to the template's own count and indexes the expected items
        // with it; a longer template would read past their end.
        ASSERT_EQ(got.itemCount, static_cast<int>(want.items.size()));
        for (int i = 0; i < got.itemCount; ++i) {
            const ExpectedItem& w = want.items[i];
            const DlgItemTemplate& g = got.items[i];
            // The index and symbol tell apart items whose ID is the same. Text lets a null symbol
            // through to this message, so the check at the loop's end has to ask for null itself.
            SCOPED_TRACE("item " + std::to_string(i) + " " + Text(g.symbol));
            EXPECT_EQ(g.nID, w.nID);
            EXPECT_EQ(g.kind, w.kind);
            EXPECT_EQ(Text(g.text), w.text);
            EXPECT_EQ(g.x, w.x);
            EXPECT_EQ(g.y, w.y);
            EXPECT_EQ(g.cx, w.cx);
            EXPECT_EQ(g.cy, w.cy);
            EXPECT_EQ(g.style, w.style);
            // Asked of the template apart from the exact style, so a wrong value copied into both
            // tables is still caught when it loses the child bit.
            EXPECT_TRUE(g.style & WS_CHILD);
            EXPECT_NE(g.symbol, nullptr);
        }
    }
}

TEST(DialogTemplates, HostedControlsNameTheirClassAndIconsTheirImage) {
    const DlgTemplate& main = GetMainTemplate();
    const DlgTemplate& about = GetAboutTemplate();
    // Item 7 is the IDC_COMM control, the eighth in the table above, and item 0 of the other
    // template is its icon. Moving an item means changing these indices too.
    EXPECT_EQ(Text(main.items[7].className), "{648A5600-2C6E-101B-82B6-000000000014}");
    EXPECT_EQ(about.items[0].nImageID, IDR_MAINFRAME);
}

// The port list holds COM1..COM16 in order (item i is port i + 1); the serial control's entry
// follows.
TEST(DialogTemplates, MainInitDataFillsThePortList) {
    int nCount = 0;
    const DlgInitEntry* init = GetMainInitData(&nCount);
    // Sixteen ports and one entry for the serial control. It is fatal because the indices below go
    // up to 16.
    ASSERT_EQ(nCount, 17);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(init[i].nID, IDC_PORT_LIST);
        EXPECT_EQ(init[i].message, 0x0403u);
        // Entry 0 must read "COM1" and entry 15 "COM16"; the position in the list stands for the
        // port number, so a gap or a swap would select the wrong port.
        EXPECT_EQ(Text(init[i].data), "COM" + std::to_string(i + 1));
    }
    EXPECT_EQ(init[16].nID, IDC_COMM);
    EXPECT_EQ(init[16].message, 0x0376u);
}
