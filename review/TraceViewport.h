// Which samples the review's trace shows across its width: scrolled a screen or a point at a
// time, zoomed about a pixel from the whole take down to single samples, kept on a sample.
#pragma once

#include <cstddef>

class TraceViewport {
public:
    // The closest zoom: a sample this many pixels from the next.
    static constexpr double MOST_PIXELS_PER_SAMPLE = 16.0;

    void SetCount(std::size_t nSamples);
    void SetWidth(int nPixels);
    std::size_t Count() const { return m_nCount; }
    int Width() const { return m_nWidth; }

    double First() const { return m_dFirst; }  // the sample index at the left edge
    double Span() const { return m_dSpan; }    // samples across the width
    double SamplesPerPixel() const { return m_dSpan / m_nWidth; }
    double XOf(double dIndex) const { return (dIndex - m_dFirst) / SamplesPerPixel(); }
    double IndexAt(double dX) const { return m_dFirst + dX * SamplesPerPixel(); }

    void ShowWhole();
    void SetSpan(double dSpan);  // about the middle
    void SetFirst(double dFirst);
    // Zooms by dFactor (> 1 closer) keeping the sample under pixel dX where it is.
    void ZoomAbout(double dFactor, double dX);
    void ScrollBy(double dSamples) { SetFirst(m_dFirst + dSamples); }
    void CentreOn(double dIndex) { SetFirst(dIndex - m_dSpan / 2); }
    // Scrolls only as far as needed to show [dFrom, dTo], centring it if it does not fit.
    void Reveal(double dFrom, double dTo);

private:
    void Clamp();
    double LeastSpan() const { return m_nWidth / MOST_PIXELS_PER_SAMPLE; }
    double MostSpan() const { return m_nCount > 1 ? static_cast<double>(m_nCount - 1) : 1.0; }

    std::size_t m_nCount = 0;
    int m_nWidth = 1;
    double m_dFirst = 0;
    double m_dSpan = 1;
};
