// Where the analysis window opens: on the screen, and clear of the main window's column of
// controls, worked out from plain rectangles so that any screen can be tried.
#pragma once

#include <QRect>
#include <QSize>
#include <optional>

struct AnalysisPlacement {
    QRect rcAvailable;  // the screen's available geometry
    QRect rcMain;       // the main window's frame
    // The main window's right-hand column of controls, never covered when the screen has room.
    QRect rcControls;
    // The waveform's newest part beside the column, kept clear as well while the window can
    // still be its least width without it; the older part may be covered.
    int nNewest = 0;
    std::optional<QRect> saved;  // the window's frame as it was last closed
    QSize preferred;             // its frame when nothing was saved
    QSize least;                 // the smallest frame its contents allow
};

// The window's frame. A saved one is kept where it still fits the screen, else shrunk and
// moved onto it. Otherwise beside the main window where there is room, else over the
// waveform's older part, as wide as fits up to the preferred width.
QRect PlaceAnalysisWindow(const AnalysisPlacement& place);
