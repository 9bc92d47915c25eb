// Onset marks on the trace: which samples of the waveform store carry one (no Qt).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "WaveStore.h"

// A mark belongs to a sample, not to a place: it is kept per store slot and follows the slot's
// sample through a repack. Each slot also remembers which sample it holds, counted from the
// first one stored, so that a mark that comes late (an onset is known up to 0.3 s after it
// happened) finds its sample, or nothing when the sample has left the store.
class WaveMarks {
public:
    WaveMarks();

    // A sample went into slot nSlot; whatever mark the slot carried belonged to the sample it
    // held before.
    void Stored(int nSlot);
    // Marks the sample nAgo samples before the newest stored one. Returns its slot; empty when
    // that sample is no longer in a store of nCapacity slots.
    std::optional<int> Mark(int nAgo, int nCapacity);
    // The store was repacked into display order from slot 0, keeping nKept samples, from the
    // order runs gave before.
    void Repack(const WaveTraceRuns& before, int nKept);

    bool IsMarked(int nSlot) const;
    // Where slot nSlot lies on the trace; empty when the trace does not show it.
    static std::optional<int> PointOf(const WaveTraceRuns& runs, int nSlot);

private:
    std::vector<std::int64_t> m_nSerial;  // of the sample each slot holds; -1: none yet
    std::vector<bool> m_bMarked;
    std::int64_t m_nNewest = -1;
    int m_nNewestSlot = -1;
};
