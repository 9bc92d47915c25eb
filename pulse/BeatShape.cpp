#include "BeatShape.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <optional>
#include <sstream>

#include "BeatSignal.h"

using namespace Signal;

// Each point is found by one function below; its definition is stated once, in words, by
// BeatPointDefinitions, which the beats file's header prints.

namespace {

// Heights are read after a light smoothing (about 6 ms) that leaves a peak's height alone;
// the points are found on a heavier one (about 30 ms, less in a short beat, whose waves are
// close together), on which noise makes no extrema.
constexpr double LIGHT_S = 0.003;
constexpr double LIGHT_SHARE = 0.01;  // of the beat's length, at most
constexpr double HEAVY_S = 0.015;
constexpr double HEAVY_SHARE = 0.02;
// The peak lies where a parabola through this much of the top has its vertex: between samples,
// and steady under noise where the top is broad.
constexpr double TOP_S = 0.004;
// The steepest upstroke lies this soon after the foot, and in this share of the beat.
constexpr double UPSTROKE_S = 0.25;
constexpr double UPSTROKE_SHARE = 0.5;
// The notch lies within this share of the time from the main wave to the next onset.
constexpr double NOTCH_SPAN = 0.6;
// A wave whose top comes before this share of the predicted ejection time is still systolic:
// the dip before it is not the notch.
constexpr double SYSTOLIC_SHARE = 0.7;
// The notch lies within this share of the predicted ejection time from it: a level stretch
// late in the diastolic decay is no notch.
constexpr double NOTCH_WINDOW = 0.5;
// A tidal shoulder is looked for on a medium smoothing (about 8 ms; none at 125/s), which keeps
// one faint enough to ease the decline's slope by this share of the steepest upstroke's, and
// steepen it again, within SHOULDER_SPAN_S either side, once the decline has steepened to
// SHOULDER_AFTER of it.
constexpr double MEDIUM_S = 0.0039;
constexpr double SHOULDER_EASE = 0.01;
constexpr double SHOULDER_AFTER = 0.1;
constexpr double SHOULDER_SPAN_S = 0.04;
// A shoulder's ease, and a level stretch's slope, stand this many times beyond what the beat's
// own noise moves the slope: a wobble of the noise is no wave.
constexpr double NOISE_SIGMAS = 2.0;
// A level stretch eases the decline's slope, against the steepest within KNEE_S before it: to
// LEVEL_EASE of it where the slope is near level, else (a knee) to KNEE_SHARE of it with the
// stretch after it under PLATEAU_SHARE of it.
constexpr double KNEE_S = 0.04;
constexpr double LEVEL_EASE = 0.1;
constexpr double KNEE_SHARE = 1.0 / 3.0;
constexpr double PLATEAU_SHARE = 0.5;
// A knee follows a systolic decline this steep against the upstroke; the diastolic run-off
// only levels off further.
constexpr double KNEE_DECLINE = 0.2;
// Weissler's regressions of the ejection time on the heart rate, ms and ms a beat a minute.
constexpr double EJECTION_MEN_MS = 413.0;
constexpr double EJECTION_MEN_SLOPE = 1.7;
constexpr double EJECTION_WOMEN_MS = 418.0;
constexpr double EJECTION_WOMEN_SLOPE = 1.6;
// A dicrotic wave stands under this share of h1; a rise after the notch to above it may be the
// next pulse.
constexpr double DICROTIC_MOST = 0.8;
// A dip or a bump counts when it is this deep against h1, and at least a raw unit.
constexpr double PROMINENCE = 0.01;

struct Trace {
    std::vector<double> z;   // lightly smoothed, above the baseline: heights are read here
    std::vector<double> zd;  // heavily smoothed, above the baseline: points are found here
    std::vector<double> s;   // zd's slope a sample
    std::vector<double> sm;  // the slope of a medium smoothing, which keeps a faint shoulder
    double dOnset = 0;
    double dEnd = 0;
    double dRate = 0;
    int k0 = 0;  // the beat's first and last whole samples
    int k1 = 0;
    int nHeavy = 0;
    int nTop = 1;
    double dDepth = 1;        // prominence, raw units
    double dSteep = 0;        // the steepest upstroke's slope a sample
    double dSteepMedium = 0;  // and on the medium smoothing
    double dNoise = 0;        // the samples' noise, standard deviation
    double dSlopeNoise = 0;   // the medium smoothing's slope's standard deviation from noise
    double dEjection = 0;     // seconds from the foot, as the rate predicts it
};

// A point between samples, and the whole sample its height is read at.
struct Point {
    double dAt = 0;
    int k = 0;
    bool bShoulder = false;
};

// The lowest value of x within FOOT_LEVEL_S before dAt, dAt's own (between samples) included.
double LowestBefore(const std::vector<double>& x, double dAt, double dRate) {
    const int nLast = static_cast<int>(x.size()) - 1;
    const int a = std::clamp(static_cast<int>(std::ceil(dAt - FOOT_LEVEL_S * dRate)), 0, nLast);
    const int b = std::clamp(static_cast<int>(std::floor(dAt)), 0, nLast);
    double dLow = Interpolate(x, std::clamp(dAt, 0.0, static_cast<double>(nLast)));
    for (int k = a; k <= b; ++k) dLow = std::min(dLow, x[k]);
    return dLow;
}

// A fall on the way up to the highest point, or a rise on the way down, against its height:
// the size of a pulse where two were taken for one. The rise over (nSkipFrom, nSkipTo] is left
// out.
double SecondRise(const Trace& t, int nHighest, double dHighest, int nSkipFrom = -1,
                  int nSkipTo = -1) {
    double dRise = 0;
    double dHigh = t.zd[t.k0];
    for (int k = t.k0; k <= nHighest; ++k) {
        dHigh = std::max(dHigh, t.zd[k]);
        dRise = std::max(dRise, (dHigh - t.zd[k]) / dHighest);
    }
    double dLow = dHighest;
    for (int k = nHighest; k <= t.k1; ++k) {
        dLow = k > nSkipFrom && k <= nSkipTo ? t.zd[k] : std::min(dLow, t.zd[k]);
        dRise = std::max(dRise, (t.zd[k] - dLow) / dHighest);
    }
    return dRise;
}

double Seconds(const Trace& t, double dAt) {
    return (dAt - t.dOnset) / t.dRate;
}

// From k on, the highest point before the signal falls depth below it (a top with a fall
// after it), or the last sample searched.
int TopAhead(const Trace& t, int k, int to) {
    int nTop = k;
    for (int j = k + 1; j <= to; ++j) {
        if (t.zd[j] > t.zd[nTop])
            nTop = j;
        else if (t.zd[j] <= t.zd[nTop] - t.dDepth)
            break;
    }
    return nTop;
}

// The whole sample of a smoothed top's light-signal extreme, and its time between samples.
// nAfter: the point must lie after that sample (a wave after the one before it). nFit: the
// parabola's half-width, where a broad top's highest sample is mostly the noise's.
Point Settle(const Trace& t, int k, bool bMax, int nAfter = -1, int nFit = 0) {
    Point p;
    p.k = ArgExtreme(t.z, std::max({k - t.nHeavy - 1, nAfter + 1, t.k0}),
                     std::min(k + t.nHeavy + 1, t.k1), bMax);
    p.dAt = p.k;
    RefineTop(t.z, std::max(t.nTop, nFit), p.dAt, bMax ? 1.0 : -1.0);
    if (p.dAt <= nAfter)
        p.dAt = p.k;
    return p;
}

int SteepestUpstroke(const Trace& t) {
    const int nTo = std::min(t.k0 + HalfWidth(UPSTROKE_S, t.dRate),
                             t.k0 + static_cast<int>(UPSTROKE_SHARE * (t.k1 - t.k0)));
    int nSteep = t.k0;
    for (int k = t.k0 + 1; k <= nTo; ++k)
        if (t.s[k] > t.s[nSteep])
            nSteep = k;
    return nSteep;
}

// The main wave: the first top after the steepest upstroke, unless the upstroke flattened to
// near level before it and the top stands clearly higher: then that shoulder.
Point MainWave(const Trace& t, int nSteep) {
    const double dLevel = NEAR_LEVEL_SHARE * t.dSteep;
    int k = nSteep + 1;
    while (k < t.k1 && t.s[k] >= dLevel) ++k;
    const int nTop = TopAhead(t, k, t.k1);
    if (t.zd[nTop] - t.zd[k] < t.dDepth)
        return Settle(t, nTop, true);
    Point p;
    p.dAt = (k - 1) + (t.s[k - 1] - dLevel) / (t.s[k - 1] - t.s[k]);
    p.k = static_cast<int>(std::lround(p.dAt));
    p.bShoulder = true;
    return p;
}

bool IsSlopeTop(const Trace& t, int k) {
    return t.s[k] > t.s[k - 1] && t.s[k] >= t.s[k + 1];
}

// A level stretch of the decline, where its slope comes closest to level: near level after a
// steeper decline, or eased abruptly to a stretch much flatter than the decline before it (a
// knee, as on a central arterial pulse, where the diastolic decay goes on at once). A slow
// decay's own wobbles ease little and are neither.
bool IsLevelStretch(const Trace& t, int k) {
    if (t.s[k] >= 0 || !IsSlopeTop(t, k))
        return false;
    const int nSpan = std::max(2, HalfWidth(KNEE_S, t.dRate));
    if (k - nSpan < 1 || k + nSpan > t.k1)
        return false;
    const double dBefore = *std::min_element(t.s.begin() + (k - nSpan), t.s.begin() + k);
    // Near level by more than the noise moves the slope.
    const double dNoise = NOISE_SIGMAS * t.dNoise / (2 * t.nHeavy + 1);
    if (t.s[k] >= -NEAR_LEVEL_SHARE * t.dSteep + dNoise && t.s[k] >= LEVEL_EASE * dBefore)
        return true;
    if (dBefore > -KNEE_DECLINE * t.dSteep)
        return false;
    double dAfter = 0;
    for (int j = k + 1; j <= k + nSpan; ++j) dAfter += t.s[j];
    dAfter /= nSpan;
    return t.s[k] >= KNEE_SHARE * dBefore && dAfter >= PLATEAU_SHARE * dBefore;
}

struct NotchCandidate {
    int k = 0;
    int nAfter = 0;  // the top of the rise after a dip; a plateau's own sample
    bool bPlateau = false;
};

// Dips with a rise after them, and level stretches of the decline, between the main wave and
// the notch span's end; none before a wave that is still systolic.
std::vector<NotchCandidate> NotchCandidates(const Trace& t, const Point& main, double h1,
                                            double dEjection) {
    std::vector<NotchCandidate> out;
    const int nTo = std::min(t.k1 - 1, static_cast<int>(main.k + NOTCH_SPAN * (t.dEnd - main.k)));
    double dHigh = t.zd[main.k];
    for (int k = std::max(main.k + 1, 2); k <= nTo; ++k) {
        dHigh = std::max(dHigh, t.zd[k]);
        NotchCandidate c;
        c.k = k;
        if (t.zd[k] < t.zd[k - 1] && t.zd[k] <= t.zd[k + 1] && dHigh - t.zd[k] >= t.dDepth) {
            // A dip after a fall: its rise may be small, the decline has turned.
            c.nAfter = TopAhead(t, k, t.k1);
            dHigh = t.zd[k];
        } else if (IsLevelStretch(t, k)) {
            c.nAfter = k;
            c.bPlateau = true;
        } else {
            continue;
        }
        const double dAt = Seconds(t, k);
        if (dAt < (1.0 - NOTCH_WINDOW) * dEjection || dAt > (1.0 + NOTCH_WINDOW) * dEjection)
            continue;
        const bool bSystolic =
            Seconds(t, c.nAfter) < SYSTOLIC_SHARE * dEjection ||
            t.z[ArgExtreme(t.z, c.nAfter - t.nHeavy, c.nAfter + t.nHeavy, true)] > h1;
        if (!bSystolic)
            out.push_back(c);
    }
    return out;
}

std::optional<NotchCandidate> Notch(const Trace& t, const Point& main, double h1) {
    const double dEjection = t.dEjection;
    std::optional<NotchCandidate> best;
    auto off = [&](const NotchCandidate& c) { return std::abs(Seconds(t, c.k) - dEjection); };
    for (const NotchCandidate& c : NotchCandidates(t, main, h1, dEjection))
        if (!best || off(c) < off(*best))
            best = c;
    return best;
}

// The tidal wave between the main wave and nTo: the first top with a rise before it, else
// where the slope is least.
std::optional<Point> TidalWave(const Trace& t, const Point& main, int nTo) {
    // After a peak, from the smoothed signal's top, which lies a little off the light one's.
    const int nFrom = main.bShoulder
                          ? main.k
                          : ArgExtreme(t.zd, main.k - t.nHeavy - 1, main.k + t.nHeavy + 1, true);
    double dLow = t.zd[nFrom];
    for (int k = nFrom + 1; k < nTo; ++k) {
        dLow = std::min(dLow, t.zd[k]);
        if (t.zd[k] - dLow >= t.dDepth) {
            const int nTop = TopAhead(t, k, nTo);
            if (nTop < nTo && t.zd[nTop] >= t.zd[nTop + 1])
                return Settle(t, nTop, true, main.k);
            break;
        }
    }
    // A shoulder: the decline eases and steepens again, against the slope's own noise, once it
    // has steepened from the top; a wobble as the decline levels off into diastole steepens
    // nothing after it.
    const int nSpan = std::max(2, HalfWidth(SHOULDER_SPAN_S, t.dRate));
    const double dEase = std::max(SHOULDER_EASE * t.dSteepMedium, NOISE_SIGMAS * t.dSlopeNoise);
    std::optional<int> nFlat;
    double dSteepest = 0;
    for (int k = nFrom + 2; k < nTo - 1; ++k) {
        dSteepest = std::min(dSteepest, t.sm[k]);
        if (t.sm[k] <= t.sm[k - 1] || t.sm[k] < t.sm[k + 1] ||
            dSteepest > -SHOULDER_AFTER * t.dSteepMedium || (nFlat && t.sm[k] <= t.sm[*nFlat]))
            continue;
        const auto before = t.sm.begin() + std::max(nFrom, k - nSpan);
        const auto after = t.sm.begin() + std::min(t.k1, k + nSpan) + 1;
        if (t.sm[k] - *std::min_element(before, t.sm.begin() + k) >= dEase &&
            t.sm[k] - *std::min_element(t.sm.begin() + k, after) >= dEase)
            nFlat = k;
    }
    if (!nFlat)
        return std::nullopt;
    if (t.sm[*nFlat] >= 0) {
        // The decline turned up a little: a wave too small to stand out of the smoothing.
        int k = *nFlat;
        while (k < nTo && t.sm[k] > 0) ++k;
        return Settle(t, k, true, main.k);
    }
    Point p;
    p.k = *nFlat;
    p.dAt = p.k;
    RefineTop(t.sm, 1, p.dAt);
    return p;
}

// Where the signal crosses dLevel going down from nFrom: backwards (step -1) or forwards.
std::optional<double> Crossing(const std::vector<double>& z, int nFrom, int nStop, int nStep,
                               double dLevel) {
    if ((nFrom - nStop) * nStep >= 0 || z[nFrom] < dLevel)
        return std::nullopt;
    int k = nFrom;
    while (k != nStop && z[k + nStep] >= dLevel) k += nStep;
    if (k == nStop)
        return std::nullopt;
    const double f = (z[k] - dLevel) / (z[k] - z[k + nStep]);
    return k + nStep * f;
}

}  // namespace

double PredictedEjectionS(double dBeatsPerMinute) {
    const double dRate = std::clamp(dBeatsPerMinute, EJECTION_RATE_LOW, EJECTION_RATE_HIGH);
    return 0.5 *
           ((EJECTION_MEN_MS - EJECTION_MEN_SLOPE * dRate) +
            (EJECTION_WOMEN_MS - EJECTION_WOMEN_SLOPE * dRate)) /
           1000.0;
}

std::vector<BeatPointDefinition> BeatPointDefinitions() {
    std::ostringstream foot, main, notch;
    for (std::ostringstream* o : {&foot, &main, &notch}) o->imbue(std::locale::classic());
    foot << "where the upstroke starts: the tangent at its steepest point meets the level of the "
            "lowest point before it (intersecting tangents); its level is the lowest value within "
         << FOOT_LEVEL_S * 1000 << " ms before it";
    main << "h1, t1: the first local maximum after the steepest upstroke or, where the upstroke "
            "only flattens into a shoulder before a later, higher peak, the first point where its "
            "slope falls to "
         << NEAR_LEVEL_SHARE * 100 << " % of the steepest upstroke's";
    notch << "h4, t4: a local minimum of the decline, or a point where its slope comes closest "
             "to level after a steeper decline (within "
          << NEAR_LEVEL_SHARE * 100
          << " % of the steepest upstroke's, beyond the beat's noise, and under "
          << std::lround(LEVEL_EASE * 100) << " % of the steepest decline in the " << KNEE_S * 1000
          << " ms before it; or, after a decline of " << KNEE_DECLINE * 100
          << " % of the upstroke's slope or more, under " << std::lround(KNEE_SHARE * 100)
          << " % of that decline with the " << KNEE_S * 1000 << " ms after it under "
          << PLATEAU_SHARE * 100
          << " % of it); of several, the one nearest the ejection "
             "time the pulse rate predicts (the running rate, else the beat's own), the mean "
             "of Weissler's "
          << EJECTION_MEN_MS << " - " << EJECTION_MEN_SLOPE << " x rate ms (men) and "
          << EJECTION_WOMEN_MS << " - " << EJECTION_WOMEN_SLOPE
          << " x rate ms (women) from the foot, the rate held within " << EJECTION_RATE_LOW
          << " to " << EJECTION_RATE_HIGH << " a minute, and within " << NOTCH_WINDOW * 100
          << " % of it; a dip before a wave still systolic (its top before " << SYSTOLIC_SHARE * 100
          << " % of that time, or above h1) is the dip between the main and the tidal wave, "
             "never the notch; a decline with neither has no notch and no dicrotic wave (empty)";
    return {
        {"foot", foot.str()},
        {"baseline",
         "the straight line from the beat's foot (its time and level) to the next "
         "beat's foot; heights stand above it, and t, t1, t4 count from the foot"},
        {"main_wave", main.str()},
        {"tidal_wave",
         "h3: the first local maximum between the main wave and the notch or, "
         "without one, the shoulder there (the point of least slope); it may "
         "stand above h1"},
        {"notch", notch.str()},
        {"dicrotic_wave",
         "h5: the top of the rise after the notch; after a notch that is a "
         "level stretch, that stretch itself (h5 = h4); h5 stands above the "
         "baseline, h5_notch above the notch"},
        {"w",
         "the main wave's width at w_fraction of h1, from where the signal crosses that "
         "level rising before the main wave (w_start_s) to where it crosses it falling "
         "after it (w_end_s)"},
    };
}

int BeatMargin(double dRate) {
    return std::max(HalfWidth(LIGHT_S, dRate) + HalfWidth(HEAVY_S, dRate),
                    static_cast<int>(std::ceil(FOOT_LEVEL_S * dRate))) +
           3;
}

BeatShape MeasureBeat(const std::vector<double>& x, double dOnset, double dEnd, double dRate,
                      double dHeartRate) {
    if (x.size() < 2 || dRate <= 0)
        return {};
    const double dLength = (dEnd - dOnset) / dRate;
    const std::vector<double> light =
        MovingMean(x, static_cast<int>(std::min(LIGHT_S, LIGHT_SHARE * dLength) * dRate));
    return MeasureOnBaseline(x, dOnset, dEnd, dRate, LowestBefore(light, dOnset, dRate),
                             LowestBefore(light, dEnd, dRate), dHeartRate);
}

BeatShape MeasureOnBaseline(const std::vector<double>& x, double dOnset, double dEnd, double dRate,
                            double dFootLevel, double dNextFootLevel, double dHeartRate) {
    BeatShape shape;
    shape.dFootLevel = dFootLevel;
    shape.dNextFootLevel = dNextFootLevel;
    Trace t;
    t.k0 = static_cast<int>(std::ceil(dOnset));
    t.k1 = std::min(static_cast<int>(std::floor(dEnd)), static_cast<int>(x.size()) - 3);
    if (t.k1 - t.k0 < 6 || dOnset < 2 || dRate <= 0)
        return shape;
    t.dOnset = dOnset;
    t.dEnd = dEnd;
    t.dRate = dRate;
    const double dLength = (dEnd - dOnset) / dRate;
    t.dEjection = PredictedEjectionS(dHeartRate > 0 ? dHeartRate : 60.0 / dLength);
    const int nLight = static_cast<int>(std::min(LIGHT_S, LIGHT_SHARE * dLength) * dRate);
    t.nHeavy = HalfWidth(std::min(HEAVY_S, HEAVY_SHARE * dLength), dRate);
    t.nTop = std::max(1, HalfWidth(std::min(TOP_S, LIGHT_SHARE * dLength), dRate));
    const std::vector<double> light = MovingMean(x, nLight);
    const std::vector<double> heavy = MovingMean(light, t.nHeavy);
    t.z.resize(x.size());
    t.zd.resize(x.size());
    t.s.assign(x.size(), 0.0);
    for (std::size_t k = 0; k < x.size(); ++k) {
        const double dBase = dFootLevel + (dNextFootLevel - dFootLevel) *
                                              (static_cast<double>(k) - dOnset) / (dEnd - dOnset);
        t.z[k] = light[k] - dBase;
        t.zd[k] = heavy[k] - dBase;
    }
    const int nMedium = HalfWidth(std::min(MEDIUM_S, HEAVY_SHARE * dLength), dRate);
    const std::vector<double> medium = MovingMean(light, nMedium);
    // The noise from the diastolic run-off, the beat's smoothest part.
    t.dNoise = NoiseOf(light, t.k1 - (t.k1 - t.k0) * 2 / 5, t.k1);
    t.dSlopeNoise = t.dNoise / (nMedium > 0 ? 2 * nMedium + 1 : std::sqrt(2.0));
    const double dBaseSlope = (dNextFootLevel - dFootLevel) / (dEnd - dOnset);
    t.sm.assign(x.size(), 0.0);
    for (std::size_t k = 1; k + 1 < x.size(); ++k) {
        t.s[k] = 0.5 * (t.zd[k + 1] - t.zd[k - 1]);
        t.sm[k] = 0.5 * (medium[k + 1] - medium[k - 1]) - dBaseSlope;
    }
    for (int k = t.k0; k <= t.k1; ++k) shape.above.push_back(t.z[k]);

    ParamValues& p = shape.params;
    BeatPoints& pts = shape.points;
    const double dPeriod = 1.0 / dRate;
    p[PARAM_T] = (dEnd - dOnset) * dPeriod;
    const int nHighest = ArgExtreme(t.z, t.k0, t.k1, true);
    const double dHighest = t.z[nHighest];
    if (dHighest <= 0)
        return shape;
    shape.dSecondRise = SecondRise(t, nHighest, dHighest);

    t.dDepth = std::max(PROMINENCE * dHighest, 1.0);
    const int nSteep = SteepestUpstroke(t);
    t.dSteep = t.s[nSteep];
    t.dSteepMedium = *std::max_element(t.sm.begin() + t.k0,
                                       t.sm.begin() + std::min(nSteep + t.nHeavy + 1, t.k1));
    Point main;
    if (t.dSteep > 0) {
        main = MainWave(t, nSteep);
    } else {
        main.k = nHighest;
        main.dAt = nHighest;
    }
    const double h1 = main.dAt == main.k ? t.z[main.k] : Interpolate(t.z, main.dAt);
    if (h1 <= 0)
        return shape;
    pts.dPeak = main.dAt - dOnset;
    p[PARAM_H1] = h1;
    p[PARAM_T1] = (main.dAt - dOnset) * dPeriod;
    p[PARAM_T1_T] = *p[PARAM_T1] / *p[PARAM_T];

    // w: the main wave's width at W_FRACTION of h1.
    const double dW = W_FRACTION * h1;
    const std::optional<double> left = Crossing(t.z, main.k, t.k0, -1, dW);
    const std::optional<double> right = Crossing(t.z, main.k, t.k1, 1, dW);
    if (left && right) {
        pts.dWStart = *left - dOnset;
        pts.dWEnd = *right - dOnset;
        p[PARAM_W] = (*right - *left) * dPeriod;
        p[PARAM_W_T] = *p[PARAM_W] / *p[PARAM_T];
    }

    if (t.dSteep <= 0)
        return shape;  // no upstroke: nothing to say of a notch
    const std::optional<NotchCandidate> notch = Notch(t, main, h1);
    const int nSystoleTo = notch ? notch->k
                                 : std::min(static_cast<int>(main.k + NOTCH_SPAN * (dEnd - main.k)),
                                            static_cast<int>(dOnset + t.dEjection * dRate));
    if (const std::optional<Point> tidal = TidalWave(t, main, nSystoleTo)) {
        const double h3 = tidal->dAt == tidal->k ? t.z[tidal->k] : Interpolate(t.z, tidal->dAt);
        pts.dTidal = tidal->dAt - dOnset;
        p[PARAM_H3] = h3;
        p[PARAM_H3_H1] = h3 / h1;
    }
    if (!notch) {
        pts.bNoNotch = true;
        return shape;
    }

    Point n;
    Point d;
    if (notch->bPlateau) {
        n.k = notch->k;
        n.dAt = n.k;
        RefineTop(t.s, 1, n.dAt);
        d = n;
    } else {
        n = Settle(t, notch->k, false, main.k);
        d = Settle(t, notch->nAfter, true, n.k, t.nHeavy / 2);
    }
    const double h4 = notch->bPlateau ? Interpolate(t.z, n.dAt) : t.z[n.k];
    const double h5 = notch->bPlateau ? h4 : std::max(h4, t.z[d.k]);
    pts.dNotch = n.dAt - dOnset;
    pts.dDicrotic = d.dAt - dOnset;
    p[PARAM_H4] = h4;
    p[PARAM_T4] = (n.dAt - dOnset) * dPeriod;
    p[PARAM_T5] = (dEnd - n.dAt) * dPeriod;
    p[PARAM_H4_H1] = h4 / h1;
    p[PARAM_H5] = h5;
    p[PARAM_H5_NOTCH] = h5 - h4;
    p[PARAM_H5_H1] = h5 / h1;
    // The dicrotic wave's own rise is no second pulse, however large a bounding pulse's is; one
    // that climbs near the main wave may be the next pulse, missed.
    if (!notch->bPlateau && n.k >= nHighest && h5 < DICROTIC_MOST * h1)
        shape.dSecondRise = SecondRise(t, nHighest, dHighest, n.k, d.k);
    double dSystolic = 0, dDiastolic = 0;
    for (int k = t.k0; k <= t.k1; ++k) (k < n.k ? dSystolic : dDiastolic) += std::max(0.0, t.z[k]);
    p[PARAM_AREA_SYSTOLIC] = dSystolic * dPeriod;
    p[PARAM_AREA_DIASTOLIC] = dDiastolic * dPeriod;
    return shape;
}
