// What each generated beat truly is: its onset, fiducial points and heights, found on the
// noiseless samples by the same definitions the pulse analysis uses.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "BeatRhythm.h"

// Sample numbers count every sample from the first (0); heights are raw sample units above
// the straight line joining this beat's onset to the next beat's.
struct SimBeatTruth {
    std::uint64_t nBeat = 0;  // the beat's place in the rhythm, 0-based
    double dOnset = 0;        // fractional: the tangents meet between samples
    std::uint64_t nPeak = 0;
    std::optional<std::uint64_t> nNotch;
    std::optional<std::uint64_t> nDicrotic;
    std::optional<std::uint64_t> nTidal;
    double dH1 = 0;             // the peak's height
    std::optional<double> dH3;  // the tidal wave's
    std::optional<double> dH4;  // the notch's
    std::optional<double> dH5;  // the dicrotic wave's
    double dInterval = 0;       // samples from this onset to the next
    bool bEctopic = false;
};

class BeatTruthFinder {
public:
    explicit BeatTruthFinder(double dSampleRate);

    // A beat of the rhythm, given before the sample at its start is pushed.
    void AddBeat(const Beat& beat);
    // The next noiseless sample.
    void Push(double dValue);
    // The next beat whose truth is known: its own samples and the next beat's onset came.
    std::optional<SimBeatTruth> Take();

private:
    struct Onset {
        std::uint64_t nBeat;
        double dAt;     // fractional sample number
        double dValue;  // the signal there
        bool bEctopic;
    };

    std::uint64_t Count() const { return m_nFirst + m_x.size(); }
    bool Has(std::uint64_t n) const { return n >= m_nFirst && n < Count(); }
    double X(std::uint64_t n) const { return m_x[n - m_nFirst]; }
    double Slope(std::uint64_t n) const { return (X(n + 1) - X(n - 1)) / 2.0; }
    double Curvature(std::uint64_t n) const { return X(n + 1) - 2.0 * X(n) + X(n - 1); }
    double Interpolate(double dAt) const;
    bool IsMinimum(std::uint64_t n) const;
    bool IsMaximum(std::uint64_t n) const;
    bool IsSlopeMaximum(std::uint64_t n) const;

    // The beat's onset, or none when its rise has too few samples. nKeepFrom: the first
    // sample any later beat can still need.
    std::optional<Onset> FindOnset(const Beat& beat, std::uint64_t& nKeepFrom) const;
    SimBeatTruth Describe(const Onset& on, const Onset& next) const;
    std::optional<std::uint64_t> FindNotch(std::uint64_t nPeak, const Onset& next) const;
    std::optional<std::uint64_t> FindDicrotic(std::uint64_t nNotch, std::uint64_t nLast) const;
    std::optional<std::uint64_t> FindTidal(std::uint64_t nPeak, std::uint64_t nNotch) const;

    double m_dRate;
    std::vector<double> m_x;      // the noiseless samples still needed
    std::uint64_t m_nFirst = 0;   // the sample number of m_x[0]
    std::deque<Beat> m_beats;     // generated beats whose onset is not looked for yet
    std::optional<Onset> m_last;  // the latest onset; its beat waits for the next one
    std::deque<SimBeatTruth> m_ready;
};
