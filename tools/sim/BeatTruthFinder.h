// What each generated beat truly is: its onset, fiducial points and heights, found on the
// noiseless samples by the same definitions the pulse analysis uses.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "BeatRhythm.h"

// A slope this share of the steepest upstroke's, or less, counts as level.
constexpr double NEAR_LEVEL = 0.05;
// The foot's level is the lowest value this long before it.
constexpr double FOOT_LEVEL_SECONDS = 0.1;
// w is the main wave's width this far up h1.
constexpr double W_LEVEL = 2.0 / 3.0;

// Sample numbers count every sample from the first (0) and are fractional: the points are
// placed on the pulse model itself, between samples. Heights are raw sample units above the
// beat's baseline, the straight line from its foot (time and level) to the next beat's foot.
// Every point is found on the noiseless pulse without its breathing wander, by these
// definitions:
// - foot: the intersecting tangents, where the tangent at the steepest point of the upstroke
//   meets the level of the minimum just before it; its level is the lowest value within
//   FOOT_LEVEL_SECONDS before it;
// - main wave (h1): the first local maximum after the steepest upstroke or, where the upstroke
//   only flattens into a shoulder before a later, higher peak, the first point where its
//   slope falls below NEAR_LEVEL of the steepest upstroke's;
// - tidal wave (h3): the first local maximum between the main wave and the notch or, without
//   one, the shoulder there: the point of least downward slope; it may stand above h1;
// - notch (h4): a local minimum of the decline, or a point where its slope comes closest to
//   level and is within NEAR_LEVEL of it (a plateau); of several, the one nearest the
//   ejection time the beat's rate predicts (413 - 1.7 x rate ms from the foot, the rate held
//   within 40 to 150 a minute); none: bNoNotch, and no notch or dicrotic wave;
// - dicrotic wave (h5): the first local maximum after the notch before the next foot or,
//   without one, the point after it where the slope comes closest to level;
// - w: where the main wave crosses W_LEVEL of h1 above the baseline, rising and falling.
struct SimBeatTruth {
    std::uint64_t nBeat = 0;  // the beat's place in the rhythm, 0-based
    bool bEctopic = false;
    double dOnset = 0;      // the foot
    double dFootLevel = 0;  // raw, the floor included
    double dInterval = 0;   // samples from this foot to the next
    double dPeak = 0;       // the main wave
    std::optional<double> dTidal;
    std::optional<double> dNotch;
    std::optional<double> dDicrotic;
    double dWStart = 0;  // w's crossings
    double dWEnd = 0;
    bool bNoNotch = false;  // the decline has no notch: dNotch, dDicrotic and their heights empty
    double dH1 = 0;             // the main wave's height
    std::optional<double> dH3;  // the tidal wave's
    std::optional<double> dH4;  // the notch's
    std::optional<double> dH5;  // the dicrotic wave's, above the baseline
    // The samples nearest the points, for reading them off the streamed samples.
    std::uint64_t nPeak = 0;
    std::optional<std::uint64_t> nNotch;
    std::optional<std::uint64_t> nDicrotic;
    std::optional<std::uint64_t> nTidal;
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
