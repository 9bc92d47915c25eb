#include "WaveMarks.h"

#include <algorithm>

WaveMarks::WaveMarks() : m_nSerial(WAVE_MAX_SAMPLES, -1), m_bMarked(WAVE_MAX_SAMPLES, false) {}

void WaveMarks::Stored(int nSlot) {
    if (nSlot < 0 || nSlot >= WAVE_MAX_SAMPLES)
        return;
    const auto i = static_cast<std::size_t>(nSlot);
    m_nSerial[i] = ++m_nNewest;
    m_bMarked[i] = false;
    m_nNewestSlot = nSlot;
}

std::optional<int> WaveMarks::Mark(int nAgo, int nCapacity) {
    if (nAgo < 0 || m_nNewestSlot < 0 || nCapacity <= 0 || nAgo >= nCapacity)
        return std::nullopt;
    // Slots run in the order samples arrive, wrapping at the capacity; the slot's own sample
    // number tells whether it still holds the one meant (a repack or a new page may have
    // moved or dropped it).
    int nSlot = m_nNewestSlot - nAgo;
    if (nSlot < 0)
        nSlot += nCapacity;
    if (nSlot < 0 || nSlot >= WAVE_MAX_SAMPLES)
        return std::nullopt;
    const auto i = static_cast<std::size_t>(nSlot);
    if (m_nSerial[i] != m_nNewest - nAgo)
        return std::nullopt;
    m_bMarked[i] = true;
    return nSlot;
}

void WaveMarks::Repack(const WaveTraceRuns& before, int nKept) {
    std::vector<std::int64_t> nSerial(WAVE_MAX_SAMPLES, -1);
    std::vector<bool> bMarked(WAVE_MAX_SAMPLES, false);
    const int n = std::clamp(std::min(nKept, before.Points()), 0, WAVE_MAX_SAMPLES);
    m_nNewestSlot = -1;
    for (int j = 0; j < n; ++j) {
        const int nFrom = before.IndexAt(j);
        if (nFrom < 0 || nFrom >= WAVE_MAX_SAMPLES)
            continue;
        const auto from = static_cast<std::size_t>(nFrom);
        const auto to = static_cast<std::size_t>(j);
        nSerial[to] = m_nSerial[from];
        bMarked[to] = m_bMarked[from];
        if (nSerial[to] == m_nNewest)
            m_nNewestSlot = j;
    }
    // The newest sample may be among those dropped: the next one stored sets it again.
    if (m_nNewestSlot < 0 && n > 0)
        m_nNewestSlot = n - 1;
    m_nSerial.swap(nSerial);
    m_bMarked.swap(bMarked);
}

bool WaveMarks::IsMarked(int nSlot) const {
    return nSlot >= 0 && nSlot < WAVE_MAX_SAMPLES && m_bMarked[static_cast<std::size_t>(nSlot)];
}

std::optional<int> WaveMarks::PointOf(const WaveTraceRuns& runs, int nSlot) {
    if (nSlot >= runs.nStart && nSlot < runs.nStart + runs.nFirstCount)
        return nSlot - runs.nStart;
    if (nSlot >= 0 && nSlot < runs.nSecondCount)
        return runs.nFirstCount + nSlot;
    return std::nullopt;
}
