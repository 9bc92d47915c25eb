/*
 * Describes the waveform view's context menu as nested constant arrays and finds a menu by its
 * resource ID. A popup entry points to the array of its own entries and gives their number, so the
 * arrays are defined from the innermost outwards. A reader starts at the table, enters the single
 * top-level popup and from there reaches the commands and two submenus.
 */
#include "WaveMenu.h"

#include <QtGlobal>
#include <iterator>

#include "resource.h"

namespace {

// These arrays have no end marker. The popup that refers to them takes its count from std::size,
// so an added entry is picked up without another edit.
constexpr MenuEntry ZOOM_MODE_ENTRIES[] = {
    {MenuEntryKind::Item, ID_ZOOM_X, QT_TRANSLATE_NOOP("Resources", "缩放X轴向"), nullptr, 0},
    {MenuEntryKind::Item, ID_ZOOM_Y, QT_TRANSLATE_NOOP("Resources", "缩放Y轴向"), nullptr, 0},
};

constexpr MenuEntry DISPLAY_MODE_ENTRIES[] = {
    {MenuEntryKind::Item, ID_MODE_PAGE, QT_TRANSLATE_NOOP("Resources", "翻屏显示"), nullptr, 0},
    {MenuEntryKind::Item, ID_MODE_SCROLL, QT_TRANSLATE_NOOP("Resources", "滚动显示"), nullptr, 0},
};

// The label item is a placeholder: the view writes the current zoom into it each time.
constexpr MenuEntry ZOOM_ENTRIES[] = {
    {MenuEntryKind::Item, ID_ZOOM_IN, QT_TRANSLATE_NOOP("Resources", "放大"), nullptr, 0},
    {MenuEntryKind::Item, ID_ZOOM_OUT, QT_TRANSLATE_NOOP("Resources", "缩小"), nullptr, 0},
    {MenuEntryKind::Separator, 0, "", nullptr, 0},
    {MenuEntryKind::Popup, 0, QT_TRANSLATE_NOOP("Resources", "缩放模式"), ZOOM_MODE_ENTRIES,
     int(std::size(ZOOM_MODE_ENTRIES))},
    {MenuEntryKind::Popup, 0, QT_TRANSLATE_NOOP("Resources", "波形显示"), DISPLAY_MODE_ENTRIES,
     int(std::size(DISPLAY_MODE_ENTRIES))},
    {MenuEntryKind::Separator, 0, "", nullptr, 0},
    {MenuEntryKind::Item, ID_ZOOM_LABEL, "{x=100%; y=100%}", nullptr, 0},
    {MenuEntryKind::Separator, 0, "", nullptr, 0},
    {MenuEntryKind::Item, ID_ONSET_MARKS, QT_TRANSLATE_NOOP("Resources", "标记脉搏起点"), nullptr,
     0},
    {MenuEntryKind::Item, ID_ANALYSIS, QT_TRANSLATE_NOOP("Resources", "脉图分析..."), nullptr, 0},
};

// The top-level popup is never shown itself; only its entries make the context menu.
constexpr MenuEntry WAVE_MENU_ENTRIES[] = {
    {MenuEntryKind::Popup, 0, "_Zoom_", ZOOM_ENTRIES, int(std::size(ZOOM_ENTRIES))},
};

constexpr MenuTemplate MENU_TABLE[] = {
    {IDR_WAVE_MENU, WAVE_MENU_ENTRIES, int(std::size(WAVE_MENU_ENTRIES))},
};

}  // namespace

const MenuTemplate* LoadMenuTemplate(int nID) {
    // The pointer returned refers to the table itself, so it stays valid for the whole run and
    // must not be freed.
    for (const auto& menu : MENU_TABLE) {
        if (menu.nID == nID)
            return &menu;
    }
    return nullptr;
}
