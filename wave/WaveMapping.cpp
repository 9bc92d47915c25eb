#include "WaveMapping.h"

#include <cstdint>
#include <cstdlib>

int WaveMapping::MulDiv(int n, int nNumerator, int nDenominator) {
    if (nDenominator == 0)
        return -1;
    const std::int64_t num = static_cast<std::int64_t>(n) * nNumerator;
    const std::int64_t den = nDenominator;
    const std::int64_t half = std::llabs(den) / 2;
    // Round the magnitude, then give back the sign: halves go away from zero.
    const bool bNegative = (num < 0) != (den < 0);
    const std::int64_t q = (std::llabs(num) + half) / std::llabs(den);
    return static_cast<int>(bNegative ? -q : q);
}

// Every conversion of a point rounds to nearest with halves away from zero, the same
// rule MulDiv applies, so a pixel and its logical value agree in both directions.
int WaveMapping::LPtoDPX(int x) const {
    return MulDiv(x - m_ptWindowOrg.cx, m_sizeViewportExt.cx, m_sizeWindowExt.cx);
}

int WaveMapping::LPtoDPY(int y) const {
    return MulDiv(y - m_ptWindowOrg.cy, m_sizeViewportExt.cy, m_sizeWindowExt.cy);
}

int WaveMapping::DPtoLPX(int x) const {
    return MulDiv(x, m_sizeWindowExt.cx, m_sizeViewportExt.cx) + m_ptWindowOrg.cx;
}

int WaveMapping::DPtoLPY(int y) const {
    return MulDiv(y, m_sizeWindowExt.cy, m_sizeViewportExt.cy) + m_ptWindowOrg.cy;
}

WaveSize WaveMapping::DPtoLPSize(const WaveSize& size) const {
    return WaveSize{MulDiv(size.cx, std::abs(m_sizeWindowExt.cx), std::abs(m_sizeViewportExt.cx)),
                    MulDiv(size.cy, std::abs(m_sizeWindowExt.cy), std::abs(m_sizeViewportExt.cy))};
}

WaveMapping PrepareMapping(const WaveRect& rcClient, const WaveSize& sizeWindowExt,
                           const WaveSize& sizeViewportExt) {
    WaveMapping mapping(sizeWindowExt, sizeViewportExt);
    // The client corners in logical units while both origins are still 0: the bottom
    // becomes -(height * 100 / Y zoom).
    const int nLeft = mapping.DPtoLPX(rcClient.left);
    const int nBottom = mapping.DPtoLPY(rcClient.bottom);
    // One pixel's logical height, so value 0 sits on the last row rather than just
    // below it.
    const int p = mapping.DPtoLPSize(WaveSize{1, 1}).cy;
    mapping.SetWindowOrg(nLeft, -(nBottom + p));
    return mapping;
}
