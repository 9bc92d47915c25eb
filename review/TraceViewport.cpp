#include "TraceViewport.h"

#include <algorithm>

void TraceViewport::SetCount(std::size_t nSamples) {
    m_nCount = nSamples;
    Clamp();
}

void TraceViewport::SetWidth(int nPixels) {
    m_nWidth = std::max(1, nPixels);
    Clamp();
}

void TraceViewport::ShowWhole() {
    m_dFirst = 0;
    m_dSpan = MostSpan();
    Clamp();
}

void TraceViewport::SetSpan(double dSpan) {
    const double dMiddle = m_dFirst + m_dSpan / 2;
    m_dSpan = dSpan;
    Clamp();
    m_dFirst = dMiddle - m_dSpan / 2;
    Clamp();
}

void TraceViewport::SetFirst(double dFirst) {
    m_dFirst = dFirst;
    Clamp();
}

void TraceViewport::ZoomAbout(double dFactor, double dX) {
    const double dAt = IndexAt(dX);
    m_dSpan /= dFactor;
    Clamp();
    m_dFirst = dAt - dX * SamplesPerPixel();
    Clamp();
}

void TraceViewport::Reveal(double dFrom, double dTo) {
    if (dTo - dFrom > m_dSpan) {
        CentreOn((dFrom + dTo) / 2);
        return;
    }
    if (dFrom < m_dFirst)
        SetFirst(dFrom - m_dSpan * 0.1);
    else if (dTo > m_dFirst + m_dSpan)
        SetFirst(dTo - m_dSpan * 0.9);
}

void TraceViewport::Clamp() {
    m_dSpan = std::clamp(m_dSpan, std::min(LeastSpan(), MostSpan()), MostSpan());
    m_dFirst = std::clamp(m_dFirst, 0.0, std::max(0.0, MostSpan() - m_dSpan));
}
