#include "SampleSummary.h"

#include <algorithm>

void SampleSummary::Build(const std::vector<std::uint16_t>& samples) {
    m_pSamples = &samples;
    for (std::size_t l = 0; l < BLOCKS.size(); ++l) {
        const std::size_t nBlock = BLOCKS[l];
        const std::size_t nCount = (samples.size() + nBlock - 1) / nBlock;
        Level& level = m_levels[l];
        level.low.assign(nCount, 0xFFFF);
        level.high.assign(nCount, 0);
        // Each level from the one below it: the finest from the samples.
        const std::size_t nStep = l == 0 ? nBlock : nBlock / BLOCKS[l - 1];
        for (std::size_t b = 0; b < nCount; ++b) {
            for (std::size_t k = b * nStep; k < (b + 1) * nStep; ++k) {
                if (l == 0) {
                    if (k >= samples.size())
                        break;
                    level.low[b] = std::min(level.low[b], samples[k]);
                    level.high[b] = std::max(level.high[b], samples[k]);
                } else {
                    const Level& below = m_levels[l - 1];
                    if (k >= below.low.size())
                        break;
                    level.low[b] = std::min(level.low[b], below.low[k]);
                    level.high[b] = std::max(level.high[b], below.high[k]);
                }
            }
        }
    }
}

void SampleSummary::Merge(std::size_t nFrom, std::size_t nTo, int nLevel, std::uint16_t& low,
                          std::uint16_t& high) const {
    if (nFrom >= nTo)
        return;
    if (nLevel < 0) {
        for (std::size_t k = nFrom; k < nTo; ++k) {
            low = std::min(low, (*m_pSamples)[k]);
            high = std::max(high, (*m_pSamples)[k]);
        }
        return;
    }
    const std::size_t nBlock = BLOCKS[static_cast<std::size_t>(nLevel)];
    const std::size_t a = (nFrom + nBlock - 1) / nBlock;
    const std::size_t b = nTo / nBlock;
    if (a >= b) {
        Merge(nFrom, nTo, nLevel - 1, low, high);
        return;
    }
    Merge(nFrom, a * nBlock, nLevel - 1, low, high);
    const Level& level = m_levels[static_cast<std::size_t>(nLevel)];
    for (std::size_t k = a; k < b; ++k) {
        low = std::min(low, level.low[k]);
        high = std::max(high, level.high[k]);
    }
    Merge(b * nBlock, nTo, nLevel - 1, low, high);
}

std::pair<std::uint16_t, std::uint16_t> SampleSummary::Range(std::size_t nFrom,
                                                             std::size_t nTo) const {
    std::uint16_t low = 0xFFFF, high = 0;
    nTo = std::min(nTo, Count());
    Merge(nFrom, nTo, static_cast<int>(BLOCKS.size()) - 1, low, high);
    return {low, high};
}
