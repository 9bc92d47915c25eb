// The simulator's pulse model run in-process: its truth agrees with the samples it streams,
// and its rhythms, pressure sweep and zero do what they say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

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
double TangentsMeet(const Generated& run, std::size_t nFrom, std::size_t nTo) {
    const auto slope = [&](std::size_t n) {
        return (SampleAt(run, n + 1) - SampleAt(run, n - 1)) / 2;
    };
    std::size_t nSteepest = nFrom;
    for (std::size_t n = nFrom; n <= nTo; ++n) {
        if (slope(n) > slope(nSteepest))
            nSteepest = n;
    }
    double dFoot = SampleAt(run, nFrom);
    for (std::size_t n = nFrom; n <= nSteepest; ++n) dFoot = std::min(dFoot, SampleAt(run, n));
    return nSteepest - (SampleAt(run, nSteepest) - dFoot) / slope(nSteepest);
}

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

struct TruthCase {
    const char* name;
    double dHeartRate;
    double dSampleRate;
    SimRhythm rhythm;
    double dWander;
    double dNoise;
    bool bSweep;
};

void PrintTo(const TruthCase& c, std::ostream* os) {
    *os << c.name;
}

class SimPulseTruth : public testing::TestWithParam<TruthCase> {};

// Every beat's truth read back from the streamed samples alone: its points in order, the peak
// the highest sample of the beat, the heights above the onset-to-onset line as the samples
// give them. Without jitter the notch is a real dip and the dicrotic wave a real crest.
TEST_P(SimPulseTruth, AgreesWithTheSamples) {
    const TruthCase& c = GetParam();
    SimPulseSettings s;
    s.dHeartRate = c.dHeartRate;
    s.dSampleRate = c.dSampleRate;
    s.rhythm = c.rhythm;
    s.nEctopicEvery = 4;
    s.dWander = c.dWander;
    s.dNoise = c.dNoise;
    // Slow enough for the amplitude to change little within a beat: a faster sweep lifts the
    // nearly level shoulder into a crest, and the dip before it is then the first one.
    if (c.bSweep)
        s.sweep = SimPressureSweep{0, 300, 40, std::nullopt};
    const double dSeconds = 40;
    const Generated run = Generate(s, dSeconds);

    ASSERT_GE(run.beats.size(), static_cast<std::size_t>(dSeconds * c.dHeartRate / 60 * 0.85));
    // Two samples' worth of noise: the sample at a point, and the line it is measured from.
    const double dTolerance = 2 * (c.dNoise + 0.5);
    for (std::size_t i = 0; i < run.beats.size(); ++i) {
        const SimBeatTruth& b = run.beats[i];
        SCOPED_TRACE(testing::Message() << "beat " << b.nBeat);
        ASSERT_EQ(b.nBeat, i) << "a beat is missing";
        const double dNext = b.dOnset + b.dInterval;
        if (i + 1 < run.beats.size()) {
            EXPECT_DOUBLE_EQ(run.beats[i + 1].dOnset, dNext);
        }
        ASSERT_TRUE(b.nNotch && b.nDicrotic && b.nTidal);
        EXPECT_LT(b.dOnset, b.nPeak);
        EXPECT_LT(b.nPeak, *b.nNotch);
        EXPECT_LT(*b.nNotch, *b.nDicrotic);
        EXPECT_LT(*b.nDicrotic, dNext);
        EXPECT_GT(*b.nTidal, b.nPeak);
        EXPECT_LT(*b.nTidal, *b.nNotch);
        // The upstroke is a short part of the beat: a foot found at the beat's start or at
        // its peak would not be.
        EXPECT_LT(b.nPeak - b.dOnset, 0.2 * b.dInterval);
        EXPECT_NEAR(b.dOnset, TangentsMeet(run, i == 0 ? 1 : *run.beats[i - 1].nDicrotic, b.nPeak),
                    0.5 + dTolerance / 100);

        double dHighest = 0;
        for (auto n = static_cast<std::size_t>(std::ceil(b.dOnset)); n < dNext; ++n)
            dHighest = std::max(dHighest, SampleAt(run, n));
        EXPECT_GE(SampleAt(run, b.nPeak), dHighest - dTolerance);

        const double dFrom = InterpolateSamples(run, b.dOnset);
        const double dTo = InterpolateSamples(run, dNext);
        const auto height = [&](std::size_t n) {
            return SampleAt(run, n) - (dFrom + (dTo - dFrom) * (n - b.dOnset) / b.dInterval);
        };
        EXPECT_NEAR(height(b.nPeak), b.dH1, dTolerance);
        EXPECT_NEAR(height(*b.nNotch), *b.dH4, dTolerance);
        EXPECT_NEAR(height(*b.nDicrotic), *b.dH5, dTolerance);
        EXPECT_NEAR(height(*b.nTidal), *b.dH3, dTolerance);
        if (c.dNoise == 0) {
            EXPECT_LE(SampleAt(run, *b.nNotch), SampleAt(run, *b.nNotch - 1));
            EXPECT_LE(SampleAt(run, *b.nNotch), SampleAt(run, *b.nNotch + 1));
            EXPECT_GE(SampleAt(run, *b.nDicrotic), SampleAt(run, *b.nDicrotic - 1));
            EXPECT_GE(SampleAt(run, *b.nDicrotic), SampleAt(run, *b.nDicrotic + 1));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SimPulseTruth,
    testing::Values(
        TruthCase{"resting", 72, 250, SimRhythm::Regular, 60, 0, false},
        TruthCase{"resting_with_jitter", 72, 250, SimRhythm::Regular, 60, 3, false},
        TruthCase{"slow_at_the_lowest_rate", 30, 125, SimRhythm::Regular, 60, 0, false},
        TruthCase{"fast_at_the_highest_rate", 220, 1000, SimRhythm::Regular, 60, 0, false},
        TruthCase{"fast_at_the_lowest_rate", 220, 125, SimRhythm::Regular, 60, 0, false},
        TruthCase{"irregular", 90, 500, SimRhythm::Irregular, 60, 0, false},
        TruthCase{"ectopic", 72, 250, SimRhythm::Ectopic, 60, 0, false},
        TruthCase{"deep_breathing", 60, 250, SimRhythm::Regular, 400, 0, false},
        TruthCase{"pressure_sweep", 72, 250, SimRhythm::Regular, 60, 3, true}),
    [](const testing::TestParamInfo<TruthCase>& info) { return info.param.name; });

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
