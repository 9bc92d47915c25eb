// Plain value types shared by the waveform store, its mapping and the view (no Qt).
#pragma once

#include <cstdint>

using WORD = std::uint16_t;

// Length of the sample array and the most samples ever shown across the view.
constexpr int WAVE_MAX_SAMPLES = 6800;

// A width and a height (or two extents), in pixels or logical units.
struct WaveSize {
    int cx;
    int cy;
};

// A rectangle whose right and bottom edges lie just outside it, as window client
// areas and invalidated strips are given.
struct WaveRect {
    int left;
    int top;
    int right;
    int bottom;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

inline bool operator==(const WaveRect& a, const WaveRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator!=(const WaveRect& a, const WaveRect& b) {
    return !(a == b);
}
