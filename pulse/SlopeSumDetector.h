// Beat onsets by slope sum, causal: Zong, Heldt, Moody and Mark, "An open-source algorithm to
// detect onset of arterial blood pressure pulses", Computers in Cardiology 2003.
#pragma once

#include <cstdint>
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

    explicit SlopeSumDetector(double dRate);

    // The next sample. Returns an onset, as a sample index between samples (0 = the first
    // sample pushed), once it is known: at most about 0.3 s after it.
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
    double Smoothed(std::int64_t i);
    double Onset(std::int64_t nCrossing);

    int m_nLowpass;     // samples in each moving average
    int m_nWindow;      // samples in the slope sum
    int m_nRefractory;
    int m_nDecayAfter;
    double m_dDecay;    // per sample, once decaying
    int m_nPeakSearch;
    int m_nFootSearch;
    int m_nLearn;
    int m_nSmooth;      // half-width of the light smoothing the foot is found on

    std::size_t m_nMask;  // the rings hold a power of two samples, more than any look back
    std::vector<double> m_x, m_s1, m_y, m_u;
    std::int64_t m_n = 0;       // samples pushed
    std::int64_t m_nStart = 0;  // the first sample since the last restart
    double m_dSum1 = 0, m_dSum2 = 0, m_dSlopeSum = 0, m_dLastSlopeSum = 0;
    double m_dLearnSum = 0;
    int m_nLearned = 0;
    bool m_bLearned = false;
    double m_dBase = 0;  // the threshold is THRESHOLD_SHARE of this
    std::int64_t m_nLastBeat = -1;
    std::int64_t m_nRefractoryEnd = 0;
    double m_dLastOnset = -1e18;
    // A crossing under way: where it crossed, and the sum's peak since.
    std::optional<std::int64_t> m_crossing;
    double m_dPeak = 0;
};
