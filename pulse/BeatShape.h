// A closed beat's fiducial points and pulse-graph parameters, from its samples.
#pragma once

#include <string>
#include <vector>

#include "PulseBeat.h"

// The foot's level is the lowest value this long before the foot.
constexpr double FOOT_LEVEL_S = 0.1;
// A slope this share of the steepest upstroke's, or less, counts as level: where the upstroke
// only flattens into a shoulder, and a notch that is a plateau rather than a dip.
constexpr double NEAR_LEVEL_SHARE = 0.05;
// The ejection time the beat's rate predicts holds its rate within these bounds.
constexpr double EJECTION_RATE_LOW = 40.0;
constexpr double EJECTION_RATE_HIGH = 150.0;

struct BeatShape {
    BeatPoints points;  // in samples from the onset (the foot)
    ParamValues params;
    double dFootLevel = 0;      // raw units, the beat's own foot
    double dNextFootLevel = 0;  // and the next beat's: the baseline runs between them
    // The beat above its baseline at each whole sample from the onset on, lightly smoothed.
    std::vector<double> above;
    // The largest fall before the highest point or rise after it, against that point's
    // height: a dicrotic wave's is small; two pulses taken for one make one the size of a pulse.
    double dSecondRise = 0;
};

// The shape's parameters, points and foot level onto the beat, each point's time from its
// sample index (the foot at 0) by timeOf: the live analysis and a beat measured again in the
// review place them alike.
template <typename TimeOf>
void PlaceShape(const BeatShape& shape, TimeOf timeOf, PulseBeat& beat) {
    auto at = [&](const std::optional<double>& point) -> std::optional<double> {
        if (!point)
            return std::nullopt;
        return timeOf(*point);
    };
    beat.params = shape.params;
    beat.dPeak = at(shape.points.dPeak);
    beat.dTidal = at(shape.points.dTidal);
    beat.dNotch = at(shape.points.dNotch);
    beat.dDicrotic = at(shape.points.dDicrotic);
    beat.dWStart = at(shape.points.dWStart);
    beat.dWEnd = at(shape.points.dWEnd);
    beat.bNoNotch = shape.points.bNoNotch;
    beat.dFoot = beat.dOnset;
    beat.dFootLevel = shape.dFootLevel;
}

// Left ventricular ejection time from the heart rate, seconds: the mean of Weissler's
// regressions for men (413 - 1.7 x rate ms) and women (418 - 1.6 x rate ms) (Weissler, Harris
// and Schoenfeld, Circulation 1968), the rate held within EJECTION_RATE_LOW..HIGH a minute.
double PredictedEjectionS(double dBeatsPerMinute);

// What each point is, in words, as the beats file's header states it: "foot", "where ...".
struct BeatPointDefinition {
    const char* pszName;
    std::string strText;
};
std::vector<BeatPointDefinition> BeatPointDefinitions();

// x holds the beat's samples with BeatMargin to spare on both sides; dOnset and dEnd are the
// onset and the next onset as indexes into x, between samples. The baseline is the straight
// line from the beat's foot to the next beat's foot, each at the lowest value within
// FOOT_LEVEL_S before it. dHeartRate, a minute, predicts the ejection time; 0: this beat's own
// length does (an early beat after it shortens that, not the ejection).
BeatShape MeasureBeat(const std::vector<double>& x, double dOnset, double dEnd, double dRate,
                      double dHeartRate = 0);

// The same on a given baseline: from (dOnset, dFootLevel) to (dEnd, dNextFootLevel).
BeatShape MeasureOnBaseline(const std::vector<double>& x, double dOnset, double dEnd, double dRate,
                            double dFootLevel, double dNextFootLevel, double dHeartRate = 0);

// The samples MeasureBeat wants on each side of a beat.
int BeatMargin(double dRate);
