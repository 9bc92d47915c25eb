// The view's zoomable mapping from (sample position, sample value) to pixels, with the
// integer rounding of an anisotropic GDI mapping (no Qt).
#pragma once

#include "WaveTypes.h"

// Window extents against viewport extents, with the viewport origin at (0, 0): the
// logical point (x, y) lands on pixel ((x - org.cx) * vx / wx, (y - org.cy) * vy / wy),
// each rounded to nearest. With a window extent of -100 for y, values grow upward.
class WaveMapping {
public:
    WaveMapping(const WaveSize& sizeWindowExt, const WaveSize& sizeViewportExt)
        : m_sizeWindowExt(sizeWindowExt), m_sizeViewportExt(sizeViewportExt) {}

    // n * nNumerator / nDenominator in 64 bits, rounded to nearest with halves away from
    // zero, the way the system's MulDiv rounds; a zero denominator gives -1, as there.
    static int MulDiv(int n, int nNumerator, int nDenominator);

    void SetWindowOrg(int x, int y) { m_ptWindowOrg = WaveSize{x, y}; }
    WaveSize GetWindowOrg() const { return m_ptWindowOrg; }

    int LPtoDPX(int x) const;
    int LPtoDPY(int y) const;
    int DPtoLPX(int x) const;
    int DPtoLPY(int y) const;
    // A size converts without origins and through absolute extents, so it stays positive.
    WaveSize DPtoLPSize(const WaveSize& size) const;

private:
    WaveSize m_sizeWindowExt;
    WaveSize m_sizeViewportExt;
    WaveSize m_ptWindowOrg{0, 0};
};

// The view's mapping for a client area: logical x is the sample position from the left
// edge, logical y the sample value, with value 0 on the bottom pixel row.
WaveMapping PrepareMapping(const WaveRect& rcClient, const WaveSize& sizeWindowExt,
                           const WaveSize& sizeViewportExt);
