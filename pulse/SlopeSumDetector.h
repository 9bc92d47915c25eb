// Beat onsets by slope sum, causal: Zong, Heldt, Moody and Mark, "An open-source algorithm to
// detect onset of arterial blood pressure pulses", Computers in Cardiology 2003.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

class SlopeSumDetector {
public:
    static constexpr double LOWPASS_S = 0.04;      // each of two moving averages: about 16 Hz
    static constexpr double WINDOW_S = 0.128;      // the slope sum's window
    static constexpr double LEARN_S = 2.0;         // the first threshold: 3 x the mean sum
    static constexpr double THRESHOLD_SHARE = 0.4;  // of the last beat's peak slope sum
    static constexpr double REFRACTORY_S = 0.25;
    static constexpr double DECAY_AFTER_S = 2.5;   // without a beat, the threshold then halves
    static constexpr double DECAY_HALF_S = 1.0;    // every this long
    static constexpr double PEAK_SEARCH_S = 0.15;  // the sum's peak is looked for this long
    static constexpr double FOOT_SEARCH_S = 0.3;   // the foot lies at most this far before
    // The smallest slope sum taken for a beat, in the sensor's raw units: a flat line is none.
    static constexpr double SSF_FLOOR = 8.0;

    // A step is no beat: the signal jumps between two levels within STEP_RISE_S, as no
    // upstroke does (with fewer than two samples in it, it must also stand at its new level or
    // have come off a flat line).
    static constexpr double STEP_RISE_S = 0.012;
    static constexpr double STEP_SHARE = 0.8;    // of the rise over STEP_SPAN_S either side
    static constexpr double STEP_SPAN_S = 0.1;
    static constexpr double STEP_LEVEL = 0.15;   // stands: varies by less than this of the jump
    static constexpr double FLAT_S = 0.08;       // flat: one value, give or take FLAT_RAW
    static constexpr double FLAT_RAW = 2.0;

    // A rise smaller than DICROTIC_PEAK of the largest recent beat's slope sum, under
    // DICROTIC_SHARE of the period after the last onset, is a dicrotic wave, not a beat.
    static constexpr double DICROTIC_SHARE = 0.5;
    static constexpr double DICROTIC_PEAK = 0.75;

    explicit SlopeSumDetector(double dRate);

    // The next sample. Returns an onset, as a sample index between samples (0 = the first
    // sample pushed), once it is known: at most about 0.3 s after it. The beats of the learning
    // stretch come once it ends, LEARN_S and the filters' fill (about 0.2 s) after the first
    // sample, one a sample: the first beat up to about 2 s after its onset.
    std::optional<double> Push(double dSample);

    // After a gap: the signal on either side does not join, so its filters start again; what
    // was learned of the pulse stays.
    void Restart();

    double Threshold() const;

private:
    double& X(std::int64_t i) { return m_x[static_cast<std::size_t>(i) & m_nMask]; }
    double& Y(std::int64_t i) { return m_y[static_cast<std::size_t>(i) & m_nMask]; }
    double& U(std::int64_t i) { return m_u[static_cast<std::size_t>(i) & m_nMask]; }
    double& S(std::int64_t i) { return m_s1[static_cast<std::size_t>(i) & m_nMask]; }
    double& Ssf(std::int64_t i) { return m_ssf[static_cast<std::size_t>(i) & m_nMask]; }
    double Smoothed(std::int64_t i);
    void Step(std::int64_t i);
    double Onset(std::int64_t nCrossing, std::int64_t nNewest, std::int64_t& nSteep,
                 std::int64_t& nFoot);
    bool IsStep(std::int64_t nSteep, std::int64_t nNewest);
    bool IsDicrotic(double dOnset);
    void Enqueue(double dOnset);

    int m_nLowpass;     // samples in each moving average
    int m_nWindow;      // samples in the slope sum
    int m_nRefractory;
    int m_nDecayAfter;
    double m_dDecay;    // per sample, once decaying
    int m_nPeakSearch;
    int m_nFootSearch;
    int m_nLearn;
    int m_nSmooth;      // half-width of the light smoothing the foot is found on
    int m_nStepRise;
    int m_nStepSpan;
    int m_nFlat;

    std::size_t m_nMask;  // the rings hold a power of two samples, more than any look back
    std::vector<double> m_x, m_s1, m_y, m_u, m_ssf;
    std::int64_t m_n = 0;       // samples pushed
    std::int64_t m_nStart = 0;  // the first sample since the last restart
    double m_dSum1 = 0, m_dSum2 = 0, m_dSlopeSum = 0;
    double m_dLearnSum = 0;
    int m_nLearned = 0;
    bool m_bLearned = false;
    double m_dBase = 0;  // the threshold is THRESHOLD_SHARE of this
    std::int64_t m_nLastBeat = -1;
    std::int64_t m_nRefractoryEnd = 0;
    // The slope sum's peaks of the last beats, the periods between the large ones and the last
    // large one's onset (none across a gap).
    static constexpr std::size_t RUNNING = 8;
    std::deque<double> m_peaks;
    std::deque<double> m_periods;
    std::optional<double> m_dLastLarge;
    std::optional<double> m_dHeldSmall;  // a small rise waiting for the period to judge it
    double m_dLastOnset = -1e18;
    // A crossing under way: where it crossed, and the sum's peak since.
    std::optional<std::int64_t> m_crossing;
    double m_dPeak = 0;
    // Onsets found and not yet returned: the look back over the learning stretch finds several
    // at once.
    static constexpr int QUEUE = 16;
    double m_queue[QUEUE] = {};
    int m_nQueueFirst = 0;
    int m_nQueued = 0;
};
