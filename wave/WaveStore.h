// The waveform view's sample store: a fixed ring sized to the visible width (no Qt).
#pragma once

#include <array>

#include "WaveTypes.h"

// What the store needs of the window it belongs to.
class WaveStoreHost {
public:
    virtual bool IsWindow() const = 0;
    // pRect null: the whole client area. bErase asks for the background to be cleared
    // first; the view paints its own black background, so it may ignore it.
    virtual void InvalidateRect(const WaveRect* pRect, bool bErase) = 0;

protected:
    ~WaveStoreHost() = default;
};

// Where the trace's points come from: logical x from 0 to nFirstCount - 1 shows
// indices nStart onwards, the following nSecondCount points show indices 0 onwards.
// One point alone is only a starting position; a line needs two.
struct WaveTraceRuns {
    int nStart;
    int nFirstCount;
    int nSecondCount;

    int Points() const { return nFirstCount + nSecondCount; }
    int IndexAt(int x) const { return x < nFirstCount ? nStart + x : x - nFirstCount; }
};

class WaveStore {
public:
    explicit WaveStore(WaveStoreHost& host) : m_host(host) {}
    WaveStore(const WaveStore&) = delete;
    WaveStore& operator=(const WaveStore&) = delete;

    // Appends one sample; rcClient is the window's current client area and the extents
    // those of its mapping, which place the invalidated strip in page-flip mode.
    void AddSample(WORD wSample, const WaveRect& rcClient, const WaveSize& sizeWindowExt,
                   const WaveSize& sizeViewportExt);

    // Sizes the store to the samples that fit across rcClient at the given scale and
    // re-packs what it holds into display order from index 0, oldest first. Invalidates
    // nothing: whoever changed the size or the scale repaints.
    void RecalcCapacity(const WaveRect& rcClient, const WaveSize& sizeWindowExt,
                        const WaveSize& sizeViewportExt);

    // Page-flip mode always starts its page at index 0; scrolling keeps the ring as it is.
    void SetPageMode();
    void SetScrollMode();

    WaveTraceRuns GetTraceRuns() const;

    int GetStart() const { return m_nStart; }
    int GetCount() const { return m_nCount; }
    int GetCapacity() const { return m_nCapacity; }
    bool IsScrollMode() const { return m_bScrollMode; }
    WORD GetSample(int i) const { return m_wSamples[static_cast<std::size_t>(i)]; }

private:
    WaveStoreHost& m_host;
    std::array<WORD, WAVE_MAX_SAMPLES> m_wSamples{};
    int m_nStart = 0;
    int m_nCount = 0;
    int m_nCapacity = 0;
    bool m_bScrollMode = false;
};
