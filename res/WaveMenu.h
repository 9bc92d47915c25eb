// The menu resource table: the waveform view's context menu IDR_WAVE_MENU.
#pragma once

enum class MenuEntryKind { Item, Separator, Popup };

// One entry of a menu. An item carries a command ID; a popup carries its entries.
// Every entry starts enabled and unchecked.
struct MenuEntry {
    MenuEntryKind kind;
    int nID;                    // command of an item; 0 for separators and popups
    const char* text;           // UTF-8; empty for separators
    const MenuEntry* pEntries;  // entries of a popup, else null
    int nEntries;
};

struct MenuTemplate {
    int nID;
    const MenuEntry* pEntries;  // the top-level entries
    int nEntries;
};

// The menu with that resource ID, or null when the resources hold no such menu.
const MenuTemplate* LoadMenuTemplate(int nID);
