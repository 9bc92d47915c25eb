// What a view stored since a reader last looked: how the benchmark probes see each delivery.
#pragma once

#include <algorithm>
#include <vector>

#include "CWaveView.h"

// Appends to samples, oldest first, the samples view stored since its count was nLastCount,
// and moves nLastCount on; -1 stands for one the store no longer holds. Returns how many
// arrived. The count moves by one per sample and starts over at the capacity, so fewer than a
// capacity's worth must arrive between two looks.
inline int AppendNewSamples(const CWaveView& view, int& nLastCount, std::vector<int>& samples) {
    const int nCount = view.GetCount();
    const int nCap = view.GetCapacity();
    if (nCap <= 0)
        return 0;
    const int n = ((nCount - nLastCount) % nCap + nCap) % nCap;
    nLastCount = nCount;
    const std::size_t nBase = samples.size();
    samples.resize(nBase + static_cast<std::size_t>(n), -1);
    // Newest at the write index minus one; a wrapped scrolling store shows a full ring.
    const bool bRing = view.IsScrollMode() && view.GetStart() != 0;
    const int nShown = std::min(n, bRing ? nCap : nCount);
    for (int j = 0; j < nShown; ++j) {
        int nIndex = nCount - 1 - j;
        if (nIndex < 0)
            nIndex += nCap;
        samples[nBase + static_cast<std::size_t>(n - 1 - j)] = view.GetSample(nIndex);
    }
    return n;
}
