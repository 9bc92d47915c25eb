// What each generated beat truly is: its foot, its points and heights, placed on the pulse
// model itself by the definitions the pulse analysis uses.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "BeatRhythm.h"
#include "PulseShape.h"

// A slope this share of the steepest upstroke's, or less, counts as level.
constexpr double NEAR_LEVEL = 0.05;
// The foot's level is the lowest value this long before it.
constexpr double FOOT_LEVEL_SECONDS = 0.1;
// w is the main wave's width this far up h1.
constexpr double W_LEVEL = 2.0 / 3.0;
// The notch is looked for up to this many times the ejection time after the foot: later, the
// diastolic run-off levels out towards the next foot.
constexpr double NOTCH_WINDOW = 1.5;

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
//   level and is within NEAR_LEVEL of it (a plateau), after the tidal wave's crest and within
//   NOTCH_WINDOW ejection times of the foot; of several, the one nearest the ejection time the
//   beat's rate predicts (413 - 1.7 x rate ms from the foot, the rate held within 40 to 150 a
//   minute; the rate of the beat's own wave, 60 / t but for a beat cut short by an early one);
//   none: bNoNotch, and no notch or dicrotic wave;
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
    double dH1 = 0;         // the main wave's height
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
    // The raw level the model gives at dTime for the beats' summed wave there (the floor, the
    // amplitude the pressure allows), without the wander and the noise.
    using LevelFn = std::function<double(double dTime, double dWave)>;

    BeatTruthFinder(double dSampleRate, const PulseShape& shape, LevelFn level);

    // A beat of the rhythm, given before the sample at its start is pushed.
    void AddBeat(const Beat& beat);
    // The time of the sample just generated: the truth of a beat is known once the next
    // beat's upstroke is over.
    void Push(double dTime);
    // The next beat whose truth is known.
    std::optional<SimBeatTruth> Take();

private:
    struct Foot {
        Beat beat;
        double dTime;      // seconds
        double dLevel;     // raw
        double dSlope;     // the steepest upstroke's, raw a second
        double dSteepest;  // when it is steepest
    };

    double Level(double dTime) const;
    Foot FindFoot(const Beat& beat) const;
    SimBeatTruth Describe(const Foot& on, const Foot& next) const;

    double m_dRate;
    PulseShape m_shape;
    LevelFn m_level;
    std::deque<Beat> m_waiting;   // beats whose foot is not found yet
    std::vector<Beat> m_running;  // beats whose wave may still be needed
    std::optional<Foot> m_last;   // the latest foot; its beat waits for the next one
    std::deque<SimBeatTruth> m_ready;
};
