// The dialog templates of the main window and the About box, with the main window's list data.
#pragma once

#include "DialogTemplate.h"

const DlgTemplate& GetMainTemplate();
const DlgTemplate& GetAboutTemplate();

// The main template's initialisation data, in order; *count receives the number of entries.
const DlgInitEntry* GetMainInitData(int* count);
