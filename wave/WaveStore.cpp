#include "WaveStore.h"

#include <algorithm>

// Half the width of the strip a new sample invalidates in page-flip mode.
static constexpr int STRIP_HALF_WIDTH = 4;

void WaveStore::AddSample(WORD wSample, const WaveRect& rcClient, const WaveSize& sizeWindowExt,
                          const WaveSize& sizeViewportExt) {
    if (!m_host.IsWindow())
        return;

    const int i = m_nCount;
    if (i < 0 || i >= m_nCapacity) {
        // A full page (or a count gone out of range) starts over on a cleared window.
        m_nCount = 0;
        m_wSamples[0] = wSample;
        m_nCount = 1;
        if (m_bScrollMode && m_nStart == 0)
            m_nStart = 1;
        m_host.InvalidateRect(nullptr, true);
    } else {
        // Once the ring has wrapped the oldest sample sits where this one goes.
        if (m_bScrollMode && m_nStart == i && i != 0) {
            m_nStart = i + 1;
            if (m_nStart >= m_nCapacity)
                m_nStart = 0;
        }
        m_wSamples[static_cast<std::size_t>(i)] = wSample;
        m_nCount = i + 1;
    }

    if (m_bScrollMode) {
        m_host.InvalidateRect(nullptr, false);
    } else {
        // Column just after the newest sample, truncated as the integer product gives it.
        const int x = sizeViewportExt.cx * m_nCount / sizeWindowExt.cx;
        WaveRect rcStrip = rcClient;
        rcStrip.left = x - STRIP_HALF_WIDTH;
        rcStrip.right = x + STRIP_HALF_WIDTH;
        m_host.InvalidateRect(&rcStrip, true);
    }
}

void WaveStore::RecalcCapacity(const WaveRect& rcClient, const WaveSize& sizeWindowExt,
                               const WaveSize& sizeViewportExt) {
    int nCap = rcClient.Width() * sizeWindowExt.cx / sizeViewportExt.cx;
    if (nCap > WAVE_MAX_SAMPLES || nCap < 1)
        nCap = WAVE_MAX_SAMPLES;

    std::array<WORD, WAVE_MAX_SAMPLES> wTemp{};
    const int S = m_nStart;
    const int E = m_nCount;
    const int N = m_nCapacity;
    int k = 0;
    // Every run is also bounded by the array, so a store in an unexpected state
    // re-packs what it can instead of reading past the end.
    if (E > S) {
        k = std::min({E - S, nCap, WAVE_MAX_SAMPLES - S});
        k = std::max(k, 0);
        std::copy_n(m_wSamples.begin() + S, k, wTemp.begin());
    } else if (E > 0) {
        // Wrapped: the oldest samples from the start index up, then the newest from 0;
        // when they do not all fit, the oldest are the ones kept.
        int a = std::min({N - S, nCap, WAVE_MAX_SAMPLES - S});
        a = std::max(a, 0);
        std::copy_n(m_wSamples.begin() + S, a, wTemp.begin());
        const int b = std::min(E, nCap - a);
        if (b > 0)
            std::copy_n(m_wSamples.begin(), b, wTemp.begin() + a);
        k = a + std::max(b, 0);
    }
    if (k > 0)
        std::copy_n(wTemp.begin(), k, m_wSamples.begin());

    m_nStart = 0;
    m_nCount = k;
    m_nCapacity = nCap;
}

void WaveStore::SetPageMode() {
    m_bScrollMode = false;
    m_nStart = 0;
}

void WaveStore::SetScrollMode() {
    m_bScrollMode = true;
}

WaveTraceRuns WaveStore::GetTraceRuns() const {
    const int S = m_nStart;
    const int E = m_nCount;
    // The trace always begins at the start index, even when nothing follows it.
    WaveTraceRuns runs{S, 1, 0};
    if (S < 0 || S >= WAVE_MAX_SAMPLES)
        return WaveTraceRuns{0, 1, 0};
    if (E > S) {
        runs.nFirstCount = std::min(E - S, WAVE_MAX_SAMPLES - S);
    } else if (E > 0) {
        runs.nFirstCount = std::max(std::min(m_nCapacity - S, WAVE_MAX_SAMPLES - S), 1);
        runs.nSecondCount = std::min(E, WAVE_MAX_SAMPLES);
    }
    return runs;
}
