// The simulator's pulse model run in-process: its truth agrees with the samples it streams,
// and its rhythms, pressure sweep and zero do what they say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

#include "BeatTruthFinder.h"
#include "SimPulse.h"

namespace {

struct Generated {
    std::vector<SimSample> samples;
    std::vector<SimBeatTruth> beats;
};

Generated Generate(const SimPulseSettings& settings, double dSeconds) {
    SimPulse pulse(settings);
    Generated run;
    const auto n = static_cast<std::size_t>(dSeconds * settings.dSampleRate);
    for (std::size_t i = 0; i < n; ++i) {
        run.samples.push_back(pulse.Next());
        while (const auto truth = pulse.TakeTruth()) run.beats.push_back(*truth);
    }
    return run;
}

double SampleAt(const Generated& run, std::size_t n) {
    return run.samples.at(n).wSample;
}

// The streamed samples read at a fractional sample number, as a receiver would.
double InterpolateSamples(const Generated& run, double dAt) {
    const auto n = static_cast<std::size_t>(std::floor(dAt));
    return SampleAt(run, n) + (dAt - std::floor(dAt)) * (SampleAt(run, n + 1) - SampleAt(run, n));
}

// The steepest rise between two samples, traced back to the lowest level before it: the
// intersecting tangents read off the samples alone.
double TangentsMeet(const std::function<double(double)>& x, std::size_t nFrom, std::size_t nTo) {
    const auto slope = [&](std::size_t n) { return (x(n + 1.0) - x(n - 1.0)) / 2; };
    std::size_t nSteepest = nFrom;
    for (std::size_t n = nFrom; n <= nTo; ++n) {
        if (slope(n) > slope(nSteepest))
            nSteepest = n;
    }
    double dFoot = x(nFrom);
    for (std::size_t n = nFrom; n <= nSteepest; ++n) dFoot = std::min(dFoot, x(n));
    return nSteepest - (x(nSteepest) - dFoot) / slope(nSteepest);
}

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

struct TruthCase {
    const char* name;
    SimShape shape;
    double dHeartRate;
    double dSampleRate;
    SimRhythm rhythm;
    double dWander;
    double dNoise;
    bool bSweep;
    // What a straight line between samples misses at a crest, against h1: more where the
    // points lie only a few samples apart.
    double dBetween = 0.01;
};

void PrintTo(const TruthCase& c, std::ostream* os) {
    *os << c.name;
}

class SimPulseTruth : public testing::TestWithParam<TruthCase> {};

// Every beat's truth read back from the streamed samples alone, by the definitions: the foot
// where the tangents meet, its level the lowest sample before it, heights above the
// foot-to-foot line, the main wave the first crest, a notch the dip nearest the ejection time
// or none on a smooth decline, w where the main wave crosses 2/3 of h1.
TEST_P(SimPulseTruth, ObeysTheDefinitionsOnTheSamples) {
    const TruthCase& c = GetParam();
    SimPulseSettings s;
    s.shape = c.shape;
    s.dHeartRate = c.dHeartRate;
    s.dSampleRate = c.dSampleRate;
    s.rhythm = c.rhythm;
    s.nEctopicEvery = 4;
    s.dWander = c.dWander;
    s.dNoise = c.dNoise;
    if (c.bSweep)
        s.sweep = SimPressureSweep{0, 300, 40, std::nullopt};
    const double dSeconds = 40;
    const Generated run = Generate(s, dSeconds);
    const double dRate = c.dSampleRate;
    const bool bExact = c.dNoise == 0;

    ASSERT_GE(run.beats.size(), static_cast<std::size_t>(dSeconds * c.dHeartRate / 60 * 0.85));
    for (std::size_t i = 0; i + 1 < run.beats.size(); ++i) {
        const SimBeatTruth& b = run.beats[i];
        const SimBeatTruth& next = run.beats[i + 1];
        SCOPED_TRACE(testing::Message() << "beat " << b.nBeat);
        ASSERT_EQ(b.nBeat, i) << "a beat is missing";
        const double dNext = b.dOnset + b.dInterval;
        EXPECT_DOUBLE_EQ(next.dOnset, dNext);

        // The points in order; a notch and its dicrotic wave come together or not at all.
        ASSERT_TRUE(b.dTidal);
        EXPECT_EQ(b.bNoNotch, c.shape == SimShape::NoNotch);
        ASSERT_EQ(b.dNotch.has_value(), !b.bNoNotch);
        ASSERT_EQ(b.dDicrotic.has_value(), !b.bNoNotch);
        EXPECT_EQ(b.dH4.has_value(), !b.bNoNotch);
        EXPECT_EQ(b.dH5.has_value(), !b.bNoNotch);
        EXPECT_LT(b.dOnset, b.dWStart);
        EXPECT_LT(b.dWStart, b.dPeak);
        EXPECT_LT(b.dPeak, b.dWEnd);
        EXPECT_LT(b.dPeak, *b.dTidal);
        if (!b.bNoNotch) {
            EXPECT_LT(*b.dTidal, *b.dNotch);
            EXPECT_LT(*b.dNotch, *b.dDicrotic);
            EXPECT_LT(*b.dDicrotic, dNext);
        }
        EXPECT_NEAR(static_cast<double>(b.nPeak), b.dPeak, 0.5);
        // The upstroke is a short part of the beat: a foot found at the beat's start or at
        // its peak would not be.
        EXPECT_LT(b.dPeak - b.dOnset, 0.2 * b.dInterval);

        // Two samples' worth of jitter (at a point and on the line it is measured from), and a
        // straight line's error between samples at a crest. The wander is the breathing sine
        // the options describe; the truth has none.
        const double dTolerance = 2 * (c.dNoise + 0.5) + c.dBetween * b.dH1;
        const auto wander = [&](double dAt) {
            return c.dWander * std::sin(2 * 3.14159265358979 * 0.25 * dAt / dRate);
        };
        const auto clean = [&](double dAt) { return InterpolateSamples(run, dAt) - wander(dAt); };
        const auto nRiseFrom = static_cast<std::size_t>(std::max(1.0, b.dOnset - 0.15 * dRate));
        EXPECT_NEAR(b.dOnset, TangentsMeet(clean, nRiseFrom, b.nPeak), 0.5 + dTolerance / 100);
        // The foot's level is the lowest within 100 ms before it; the samples' lowest lies
        // above it by at most what the sampled dip between beats misses.
        double dLowest = clean(b.dOnset);
        for (auto n = static_cast<std::size_t>(std::max(0.0, std::ceil(b.dOnset - 0.1 * dRate)));
             n < b.dOnset; ++n)
            dLowest = std::min(dLowest, clean(static_cast<double>(n)));
        EXPECT_LE(b.dFootLevel, dLowest + 2 * (c.dNoise + 0.5));
        EXPECT_GE(b.dFootLevel, dLowest - dTolerance - 2 * c.dBetween * b.dH1);
        const auto height = [&](double dAt) {
            return clean(dAt) - (b.dFootLevel +
                                 (next.dFootLevel - b.dFootLevel) * (dAt - b.dOnset) / b.dInterval);
        };
        EXPECT_NEAR(height(b.dPeak), b.dH1, dTolerance);
        EXPECT_NEAR(height(*b.dTidal), *b.dH3, dTolerance);
        EXPECT_NEAR(height(b.dWStart), W_LEVEL * b.dH1, dTolerance);
        EXPECT_NEAR(height(b.dWEnd), W_LEVEL * b.dH1, dTolerance);
        if (!b.bNoNotch) {
            EXPECT_NEAR(height(*b.dNotch), *b.dH4, dTolerance);
            EXPECT_NEAR(height(*b.dDicrotic), *b.dH5, dTolerance);
        }
        if (c.shape == SimShape::Stiff) {
            EXPECT_GT(*b.dH3, b.dH1);
        }
        if (c.shape == SimShape::Normal) {
            double dHighest = 0;
            for (auto n = static_cast<std::size_t>(std::ceil(b.dOnset)); n < dNext; ++n)
                dHighest = std::max(dHighest, SampleAt(run, n));
            EXPECT_GE(SampleAt(run, b.nPeak), dHighest - dTolerance);
        }
        if (!bExact)
            continue;

        // The main wave is the first crest of the samples after the upstroke, however high a
        // later one stands; the tidal wave of the stiff pulse and the dicrotic wave are
        // crests, the notch a dip, of the samples too.
        auto n = static_cast<std::size_t>(b.dOnset) + 1;
        while (SampleAt(run, n + 1) > SampleAt(run, n)) ++n;
        EXPECT_NEAR(static_cast<double>(n), b.dPeak, 1.0);
        const auto isCrest = [&](std::size_t k) {
            const double x =
                std::max({SampleAt(run, k - 1), SampleAt(run, k), SampleAt(run, k + 1)});
            return x >= SampleAt(run, k - 2) && x >= SampleAt(run, k + 2);
        };
        const auto isDip = [&](std::size_t k) {
            const double x =
                std::min({SampleAt(run, k - 1), SampleAt(run, k), SampleAt(run, k + 1)});
            return x <= SampleAt(run, k - 2) && x <= SampleAt(run, k + 2);
        };
        if (c.shape == SimShape::Stiff) {
            EXPECT_TRUE(isCrest(*b.nTidal));
        }
        if (b.bNoNotch) {
            // A smooth decline: the samples never rise again before the next beat's rise.
            std::size_t nLowest = *b.nTidal;
            for (std::size_t k = nLowest; k < dNext; ++k)
                nLowest = SampleAt(run, k) < SampleAt(run, nLowest) ? k : nLowest;
            for (std::size_t k = *b.nTidal; k < nLowest; ++k)
                ASSERT_LE(SampleAt(run, k + 1), SampleAt(run, k)) << "rises at sample " << k;
        } else {
            EXPECT_TRUE(isDip(*b.nNotch));
            EXPECT_TRUE(isCrest(*b.nDicrotic));
        }
        // Nothing of the beat falls below its foot: it rises from there and returns to the
        // next foot from above.
        if (c.rhythm == SimRhythm::Regular && c.dWander == 0 && !c.bSweep) {
            for (auto k = static_cast<std::size_t>(std::ceil(b.dOnset)); k < dNext; ++k)
                ASSERT_GE(SampleAt(run, k), std::min(b.dFootLevel, next.dFootLevel) - 1)
                    << "below the foot at sample " << k;
        }
    }
}

constexpr SimShape NORMAL = SimShape::Normal;
constexpr SimShape STIFF = SimShape::Stiff;
constexpr SimShape NO_NOTCH = SimShape::NoNotch;
constexpr SimShape BOUNDING = SimShape::Bounding;

INSTANTIATE_TEST_SUITE_P(
    Signals, SimPulseTruth,
    testing::Values(
        TruthCase{"resting", NORMAL, 72, 250, SimRhythm::Regular, 0, 0, false},
        TruthCase{"resting_with_wander_and_jitter", NORMAL, 72, 250, SimRhythm::Regular, 60, 3,
                  false},
        TruthCase{"slow_at_the_lowest_rate", NORMAL, 30, 125, SimRhythm::Regular, 0, 0, false},
        TruthCase{"fast_at_the_highest_rate", NORMAL, 220, 1000, SimRhythm::Regular, 0, 0, false},
        TruthCase{"fast_at_the_lowest_rate", NORMAL, 220, 125, SimRhythm::Regular, 0, 0, false,
                  0.03},
        TruthCase{"irregular", NORMAL, 90, 500, SimRhythm::Irregular, 0, 0, false},
        TruthCase{"ectopic", NORMAL, 72, 250, SimRhythm::Ectopic, 0, 0, false},
        TruthCase{"deep_breathing", NORMAL, 60, 250, SimRhythm::Regular, 400, 0, false},
        TruthCase{"pressure_sweep", NORMAL, 72, 250, SimRhythm::Regular, 60, 3, true},
        TruthCase{"stiff_slow", STIFF, 50, 125, SimRhythm::Regular, 0, 0, false},
        TruthCase{"stiff_fast", STIFF, 110, 250, SimRhythm::Regular, 0, 0, false},
        TruthCase{"stiff_ectopic", STIFF, 110, 250, SimRhythm::Ectopic, 0, 0, false},
        TruthCase{"no_notch_slow", NO_NOTCH, 50, 250, SimRhythm::Regular, 0, 0, false},
        TruthCase{"no_notch_fast", NO_NOTCH, 110, 125, SimRhythm::Regular, 0, 0, false},
        TruthCase{"no_notch_irregular", NO_NOTCH, 72, 250, SimRhythm::Irregular, 0, 0, false},
        TruthCase{"bounding_slow", BOUNDING, 50, 250, SimRhythm::Regular, 0, 0, false},
        TruthCase{"bounding_fast", BOUNDING, 110, 125, SimRhythm::Regular, 0, 0, false}),
    [](const testing::TestParamInfo<TruthCase>& info) { return info.param.name; });

// What a clinician reads off each shape at rest, and how its timing follows the rate: a radial
// main wave about 0.1 s after the foot, systole shortening with the rate less than the beat.
TEST(SimPulse, ShapesLookLikeRadialPulses) {
    const struct {
        const char* name;
        SimShape shape;
        double dLeastH3;  // h3/h1
        double dMostH3;
        double dLeastDicrotic;  // h5 - h4 over h1; negative: no notch
    } rows[] = {
        {"normal: main wave highest, a tidal shoulder", SimShape::Normal, 0.5, 0.95, 0.1},
        {"stiff: the tidal wave above the main wave", SimShape::Stiff, 1.1, 2.0, 0.0},
        {"no notch: a smooth decline", SimShape::NoNotch, 0.5, 0.95, -1},
        {"bounding: a deep notch, a large dicrotic wave", SimShape::Bounding, 0.3, 0.9, 0.4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto middle = [&](double dHeartRate) {
            SimPulseSettings s;
            s.shape = row.shape;
            s.dHeartRate = dHeartRate;
            s.dWander = 0;
            s.dNoise = 0;
            const Generated run = Generate(s, 20);
            return run.beats.at(run.beats.size() / 2);
        };
        const SimBeatTruth b = middle(72);
        const double dPeriod = 1.0 / 250;
        const double dT1 = (b.dPeak - b.dOnset) * dPeriod;
        EXPECT_GE(dT1, 0.08);
        EXPECT_LE(dT1, 0.12);
        const double dWT = (b.dWEnd - b.dWStart) / b.dInterval;
        if (row.shape == SimShape::Normal) {
            EXPECT_GE(dWT, 0.15);
            EXPECT_LE(dWT, 0.2);
        }
        ASSERT_TRUE(b.dH3);
        EXPECT_GE(*b.dH3 / b.dH1, row.dLeastH3);
        EXPECT_LE(*b.dH3 / b.dH1, row.dMostH3);
        if (row.dLeastDicrotic < 0) {
            EXPECT_TRUE(b.bNoNotch);
        } else {
            ASSERT_TRUE(b.dH4 && b.dH5);
            EXPECT_GE((*b.dH5 - *b.dH4) / b.dH1, row.dLeastDicrotic);
        }
        if (row.shape == SimShape::Bounding) {
            EXPECT_LT(*b.dH4 / b.dH1, 0.1);
        }
        // From 50 to 110 a minute the beat shortens by more than half; systole, by less.
        const SimBeatTruth slow = middle(50);
        const SimBeatTruth fast = middle(110);
        const double dBeat = fast.dInterval / slow.dInterval;
        const double dSystole = (fast.dWEnd - fast.dOnset) / (slow.dWEnd - slow.dOnset);
        EXPECT_LT(dBeat, 0.5);
        EXPECT_GT(dSystole, dBeat + 0.15);
    }
}

// One beat in N comes early (65 % of the interval), smaller, and the pause after it makes up
// for it: the intervals either side add up to two regular ones.
TEST(SimPulse, EctopicBeatComesEarlyEveryNBeats) {
    for (const int nEvery : {2, 5, 8}) {
        SCOPED_TRACE(nEvery);
        SimPulseSettings s;
        s.rhythm = SimRhythm::Ectopic;
        s.nEctopicEvery = nEvery;
        s.dNoise = 0;
        const Generated run = Generate(s, 60);
        std::vector<double> normalIntervals, normalHeights;
        for (std::size_t i = 1; i + 1 < run.beats.size(); ++i) {
            const SimBeatTruth& b = run.beats[i];
            ASSERT_EQ(b.bEctopic, (b.nBeat + 1) % nEvery == 0) << "beat " << b.nBeat;
            if (!b.bEctopic && !run.beats[i + 1].bEctopic) {
                normalIntervals.push_back(b.dInterval);
                normalHeights.push_back(b.dH1);
            }
        }
        const double dNormal =
            nEvery == 2 ? 60.0 / s.dHeartRate * s.dSampleRate : Median(normalIntervals);
        if (nEvery > 2) {
            EXPECT_NEAR(dNormal, 60.0 / s.dHeartRate * s.dSampleRate, dNormal * 0.03);
        }
        int nEctopic = 0;
        for (std::size_t i = 1; i + 1 < run.beats.size(); ++i) {
            const SimBeatTruth& b = run.beats[i];
            if (!b.bEctopic)
                continue;
            ++nEctopic;
            const SimBeatTruth& before = run.beats[i - 1];
            EXPECT_NEAR(before.dInterval / dNormal, 0.65, 0.07) << "beat " << b.nBeat;
            EXPECT_NEAR((before.dInterval + b.dInterval) / dNormal, 2.0, 0.1) << "beat " << b.nBeat;
            EXPECT_LT(b.dH1, 0.8 * before.dH1) << "beat " << b.nBeat;
        }
        EXPECT_GE(nEctopic, static_cast<int>(run.beats.size()) / nEvery - 2);
    }
}

// The spread of the intervals, onset to onset, over many beats.
TEST(SimPulse, IntervalSpreadFollowsTheRhythm) {
    const struct {
        const char* name;
        SimRhythm rhythm;
        double dLeast;
        double dMost;
    } rows[] = {
        {"regular varies a little", SimRhythm::Regular, 0.005, 0.03},
        {"irregular spreads by about 15 %", SimRhythm::Irregular, 0.12, 0.18},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SimPulseSettings s;
        s.rhythm = row.rhythm;
        s.dHeartRate = 90;
        const Generated run = Generate(s, 600);
        std::vector<double> intervals;
        for (const SimBeatTruth& b : run.beats) intervals.push_back(b.dInterval);
        ASSERT_GT(intervals.size(), 500u);
        const double dMean =
            std::accumulate(intervals.begin(), intervals.end(), 0.0) / intervals.size();
        double dSquares = 0;
        for (const double d : intervals) dSquares += (d - dMean) * (d - dMean);
        const double dSpread = std::sqrt(dSquares / intervals.size()) / dMean;
        EXPECT_NEAR(dMean, 60.0 / s.dHeartRate * s.dSampleRate, dMean * 0.03);
        EXPECT_GE(dSpread, row.dLeast);
        EXPECT_LE(dSpread, row.dMost);
    }
}

// The pressure reads as the ramp, and the pulse is small at either end of it and largest near
// the stated peak, never gone.
TEST(SimPulse, PressureSweepShapesTheAmplitude) {
    const struct {
        const char* name;
        SimPressureSweep sweep;
    } rows[] = {
        {"peak in the middle by default", {0, 300, 20, std::nullopt}},
        {"peak low in the range", {100, 500, 30, 200.0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SimPulseSettings s;
        s.sweep = row.sweep;
        const SimPressureSweep& w = row.sweep;
        const Generated run = Generate(s, 2 * w.dSeconds);
        const auto pressureAt = [&](double dSeconds) {
            return static_cast<double>(
                run.samples.at(static_cast<std::size_t>(dSeconds * s.dSampleRate)).wPressure);
        };
        EXPECT_NEAR(pressureAt(0), w.dLow, 1);
        EXPECT_NEAR(pressureAt(w.dSeconds / 4), (w.dLow + w.dHigh) / 2, 2);
        EXPECT_NEAR(pressureAt(w.dSeconds / 2), w.dHigh, 2);
        EXPECT_NEAR(pressureAt(1.5 * w.dSeconds), w.dHigh, 2);

        const SimBeatTruth* strongest = &run.beats.front();
        double dWeakestAtAnEnd = 1e9;
        const double dRange = w.dHigh - w.dLow;
        for (const SimBeatTruth& b : run.beats) {
            if (b.dH1 > strongest->dH1)
                strongest = &b;
            const double p = run.samples[b.nPeak].wPressure;
            if (p < w.dLow + 0.05 * dRange || p > w.dHigh - 0.05 * dRange)
                dWeakestAtAnEnd = std::min(dWeakestAtAnEnd, b.dH1);
        }
        EXPECT_NEAR(run.samples[strongest->nPeak].wPressure, w.Peak(), 0.08 * dRange);
        EXPECT_LT(dWeakestAtAnEnd, 0.3 * strongest->dH1);
        EXPECT_GT(dWeakestAtAnEnd, 0.1 * strongest->dH1);
    }
}

// Zero makes the reading start from nothing; with a sweep it reads the ramp from there on,
// while the tissue still feels the whole pressure.
TEST(SimPulse, ZeroTaresThePressure) {
    const struct {
        const char* name;
        std::optional<SimPressureSweep> sweep;
        double dBefore;  // the reading just before the zero at 5 s
        double dBeforeWithin;
        double dLater;  // the reading 5 s after it
    } rows[] = {
        {"idle sensor", std::nullopt, 1100, 60, 0},
        // Halfway up the ramp at the zero, at its top 5 s later.
        {"sweep", SimPressureSweep{0, 300, 20, std::nullopt}, 150, 2, 150},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SimPulseSettings s;
        s.sweep = row.sweep;
        SimPulse pulse(s);
        const auto nFiveSeconds = static_cast<int>(5 * s.dSampleRate);
        SimSample last;
        for (int i = 0; i < nFiveSeconds; ++i) last = pulse.Next();
        EXPECT_NEAR(last.wPressure, row.dBefore, row.dBeforeWithin);
        pulse.ZeroPressure();
        EXPECT_LE(pulse.Next().wPressure, 1);
        for (int i = 1; i < nFiveSeconds; ++i) last = pulse.Next();
        EXPECT_NEAR(last.wPressure, row.dLater, 3);
    }
}

TEST(SimPulse, SameSeedSamePulse) {
    SimPulseSettings s;
    s.rhythm = SimRhythm::Irregular;
    s.sweep = SimPressureSweep{0, 300, 10, std::nullopt};
    const auto samples = [&](std::uint64_t nSeed) {
        s.nSeed = nSeed;
        const Generated run = Generate(s, 10);
        std::vector<std::uint32_t> v;
        for (const SimSample& x : run.samples) v.push_back(x.wPressure * 65536u + x.wSample);
        return v;
    };
    EXPECT_EQ(samples(7), samples(7));
    EXPECT_NE(samples(7), samples(8));
}

}  // namespace
