// The sensor's sample rate and each sample's time, measured from when the measurements arrive.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// Samples the sensor measured but never delivered: the data resumed at sample nIndex (counted
// as delivered) after dSeconds that were not measured.
struct ClockGap {
    std::int64_t nIndex;
    double dSeconds;
};

// The sensor sends no clock. Its rate is the slope of the arrival times' lower edge: a serial
// adapter may hold measurements back and hand many over in one read, which only ever makes
// them late, so the earliest arrivals over a sliding window lie on the sensor's own clock.
// A jump in the arrivals that the following data does not make up for is a gap: samples lost,
// not held back.
class SampleClock {
public:
    static constexpr double WINDOW_S = 12.0;  // the fit's window; the rate counts once it is full
    static constexpr double BLOCK_S = 0.5;    // one lower-edge point per block of arrivals

    // dFixedRate > 0: the rate is that, not measured.
    explicit SampleClock(double dFixedRate = 0.0);

    // One measurement's arrival, in seconds on the recording's clock, in order. Returns a gap
    // once the data after it shows that samples were lost.
    std::optional<ClockGap> Push(double dArrival);

    std::int64_t Count() const { return m_nCount; }
    bool IsFixed() const { return m_dFixedRate > 0; }
    // Fixed, or measured over a full window.
    bool HasRate() const;
    // Samples a second: fixed, measured, or a first estimate while the window fills; 0 before
    // two arrivals.
    double Rate() const;
    // "fixed" or "measured"
    const char* Method() const { return IsFixed() ? "fixed" : "measured"; }
    // Seconds lost in gaps so far.
    double GapSeconds() const { return m_dGapSeconds; }

    // Time of sample nIndex (0-based, as counted by Push) on the recording's clock: the
    // arrivals' lower edge, with the gaps before it counted.
    double Time(double dIndex) const;

private:
    struct EdgePoint {
        double dVirtual;  // sample index with the lost samples counted
        double dArrival;
    };
    static constexpr int RECENT = 256;  // arrivals kept to judge the pace after a jump

    double VirtualIndex(double dIndex) const;
    double Period() const;
    double Lateness(std::int64_t nIndex, double dArrival) const;
    std::optional<ClockGap> CheckGap(std::int64_t nIndex, double dArrival);
    void AddToEdge(std::int64_t nIndex, double dArrival);
    void Fit();

    double m_dFixedRate;
    std::int64_t m_nCount = 0;
    double m_dFirstArrival = 0;
    double m_dLastArrival = 0;

    // Lost samples: from each gap's first delivered index on, this many more are counted.
    struct Shift {
        std::int64_t nFrom;
        double dLost;
    };
    std::vector<Shift> m_shifts;  // kept short: only the recent ones matter to Time()
    double m_dLost = 0;
    double m_dGapSeconds = 0;

    // The block being gathered, and the window of lower-edge points.
    double m_dBlockStart = 0;
    std::optional<EdgePoint> m_blockBest;
    std::deque<EdgePoint> m_edge;

    // The fitted line: arrival = m_dIntercept + virtual index / m_dRate.
    double m_dRate = 0;
    double m_dIntercept = 0;
    bool m_bFitted = false;

    // A jump waiting for the data after it to tell a gap from held-back data.
    struct Pending {
        std::int64_t nIndex;  // the first sample after the jump
    };
    std::optional<Pending> m_pending;
    double m_recent[RECENT] = {};
};
