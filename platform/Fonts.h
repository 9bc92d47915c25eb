// The fonts of the dialogs and of the pressure readout.
#pragma once

#include <QFont>

// 9 point "宋体" at the fixed 96-dpi scale the dialog units assume: 12 px. Falls back to the
// installed CJK fonts when SimSun is absent.
QFont DialogFont();

// Bold "Tahoma" with a character height of 28 px, for the pressure readout. Registers the
// Tahoma files shipped with Wine on first use; falls back to a bold sans. Needs a
// QGuiApplication.
QFont ReadoutFont();

// A font's cell as the platform we mimic measures it: from the font's OS/2 win ascent and
// descent, not the typographic metrics QFontMetrics may use. Tahoma at 28 px: ascent 28,
// descent 6, height 34, internal leading 6 (QFontMetrics reports 22 + 6). Falls back to
// QFontMetrics for a font without those tables.
struct TextMetrics {
    int tmHeight;
    int tmAscent;
    int tmDescent;
    int tmInternalLeading;
};
TextMetrics GetTextMetrics(const QFont& font);
