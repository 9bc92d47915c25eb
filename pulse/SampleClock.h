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
// A jump in the arrivals after which the data keeps the sensor's pace and stays late is a gap:
// samples lost, not held back. Data that catches up was held back; data that keeps drifting
// away from the fitted line says the line is wrong, and the line is fitted again from it.
class SampleClock {
public:
    static constexpr double WINDOW_S = 12.0;  // the fit's window; the rate counts once it is full
    static constexpr double BLOCK_S = 0.5;    // one lower-edge point per block of arrivals
    // An adapter that held data while nobody read it hands it over as the port opens, faster
    // than it was measured: the lower edge starts after this much has arrived.
    static constexpr double START_S = 0.5;
    // A jump is judged over this much data after it: whether it keeps the sensor's pace.
    static constexpr double CONFIRM_S = 0.5;

    // dFixedRate > 0: the rate is that, not measured.
    explicit SampleClock(double dFixedRate = 0.0);

    // One measurement's arrival, in seconds on the recording's clock, in order. Returns a gap
    // once the data after it shows that samples were lost.
    std::optional<ClockGap> Push(double dArrival);

    std::int64_t Count() const { return m_nCount; }
    bool IsFixed() const { return m_dFixedRate > 0; }
    // Fixed, or measured over a full window.
    bool HasRate() const;
    // Fixed, or fitted to the lower edge of a few seconds of arrivals: good enough to look for
    // beats with, not yet for the file's rate.
    bool IsFitted() const { return m_bFitted; }
    // The data after a jump of at least dLate seconds is in its first 2 x CONFIRM_S of being
    // judged: a gap is nearly always found by then, at the jump's first sample. (Data catching
    // up after a stall may be judged for longer.)
    bool IsJudging(double dLate = 0) const;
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
    // The earliest arrival of a block. Points of one run share one offset to the sensor's
    // clock; a gap, or an adapter that stops holding data back, starts another run, so the
    // rate is fitted within runs and a gap's size never bends it.
    struct EdgePoint {
        double dIndex;  // as delivered
        double dArrival;
        int nRun;
    };
    // The block being gathered: its earliest arrival against the sensor's pace.
    struct Block {
        double dStart = 0;
        std::optional<EdgePoint> best;
    };
    // A jump waiting for the data after it to tell a gap from held-back data.
    struct Pending {
        std::int64_t nIndex;  // the first sample after the jump
        double dStart;        // its arrival
        double dLeast;        // the least lateness since
        // The least lateness in each slice of the last CONFIRM_S, to see which way it moves.
        static constexpr int SLICES = 8;
        double slices[SLICES];
        std::int64_t nSlice;  // the newest slice's number since dStart
        std::vector<EdgePoint> held;  // lower-edge points of the data after the jump
        Block block;
    };

    double VirtualIndex(double dIndex) const;
    double Period() const;
    double Lateness(std::int64_t nIndex, double dArrival) const;
    std::optional<ClockGap> Judge(std::int64_t nIndex, double dArrival);
    std::optional<ClockGap> Decide(double dArrival);
    void TakeHeld();
    void Gather(Block& block, std::vector<EdgePoint>* pHeld, std::int64_t nIndex, double dArrival);
    void AddToEdge(EdgePoint point);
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

    Block m_block;
    std::deque<EdgePoint> m_edge;
    int m_nRun = 0;
    int m_nEarly = 0;  // edge points in a row that came earlier than the line

    // The fitted line: arrival = m_dIntercept + virtual index / m_dRate.
    double m_dRate = 0;
    double m_dIntercept = 0;
    bool m_bFitted = false;

    std::optional<Pending> m_pending;
};
