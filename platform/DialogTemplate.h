// Dialog templates as plain data: the window, its controls in tab order, and initialisation data.
#pragma once

#include <cstdint>

// Window style bits the templates use. The low 16 bits are the control's own style and mean
// different things for each kind of control.
constexpr std::uint32_t WS_POPUP = 0x80000000;
constexpr std::uint32_t WS_CHILD = 0x40000000;
constexpr std::uint32_t WS_VISIBLE = 0x10000000;
constexpr std::uint32_t WS_DISABLED = 0x08000000;
constexpr std::uint32_t WS_CAPTION = 0x00C00000;
constexpr std::uint32_t WS_BORDER = 0x00800000;
constexpr std::uint32_t WS_VSCROLL = 0x00200000;
constexpr std::uint32_t WS_SYSMENU = 0x00080000;
constexpr std::uint32_t WS_GROUP = 0x00020000;
constexpr std::uint32_t WS_TABSTOP = 0x00010000;
constexpr std::uint32_t WS_EX_APPWINDOW = 0x00040000;

constexpr std::uint32_t DS_SETFONT = 0x00000040;
constexpr std::uint32_t DS_MODALFRAME = 0x00000080;

constexpr std::uint32_t BS_PUSHBUTTON = 0x00000000;
constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x00000001;
constexpr std::uint32_t BS_GROUPBOX = 0x00000007;
constexpr std::uint32_t CBS_DROPDOWN = 0x00000002;
constexpr std::uint32_t SS_LEFT = 0x00000000;
constexpr std::uint32_t SS_ICON = 0x00000003;
constexpr std::uint32_t SS_BLACKFRAME = 0x00000007;
constexpr std::uint32_t SS_NOPREFIX = 0x00000080;
constexpr std::uint32_t ES_CENTER = 0x00000001;
constexpr std::uint32_t ES_AUTOHSCROLL = 0x00000080;

// Initialisation-data messages. 0x0403 is the old add-string number a combo box entry carries;
// 0x0376 hands a hosted control its persisted properties.
constexpr unsigned DLGINIT_ADDSTRING = 0x0403;
constexpr unsigned DLGINIT_CONTROL_PROPERTIES = 0x0376;

enum class DlgItemKind {
    GroupBox,
    PushButton,
    DefPushButton,
    DropDownCombo,
    BlackFrame,
    Text,
    Icon,
    Edit,
    Custom,  // a hosted control that brings its own object; no widget is made for it
};

// One control. Coordinates and sizes are dialog units.
struct DlgItemTemplate {
    int nID;             // -1 for a control without an ID of its own
    const char* symbol;  // the ID's name, e.g. "IDC_START"
    DlgItemKind kind;
    const char* text;  // UTF-8, or null for none
    int x, y, cx, cy;
    std::uint32_t style;
    const char* className;  // Custom only, else null
    int nImageID;           // Icon only: the icon resource shown, else 0
};

struct DlgTemplate {
    int nID;
    const char* caption;  // UTF-8
    int x, y, cx, cy;     // dialog units
    std::uint32_t style;
    std::uint32_t exStyle;
    int pointSize;
    const char* fontFace;  // UTF-8
    const DlgItemTemplate* items;
    int itemCount;
};

// One entry of a template's initialisation data. data is a zero-terminated string for
// DLGINIT_ADDSTRING and may be null for entries that carry nothing the widgets need.
struct DlgInitEntry {
    int nID;
    unsigned message;
    const char* data;
};
