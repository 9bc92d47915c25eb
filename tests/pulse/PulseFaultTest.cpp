// What must never pass for a beat: a flat line, noise, clipping, a lifted sensor, rates no
// heart has, data held back or lost.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "BeatQuality.h"
#include "PulseRun.h"

namespace {

// A signal of the analysis's own: sample n of a run at 250/s.
struct FaultRow {
    const char* name;
    std::function<std::uint16_t(std::int64_t n, std::mt19937& rng)> signal;
};

class PulseFault : public ::testing::TestWithParam<FaultRow> {};

TEST_P(PulseFault, NoBeatIsAccepted) {
    std::mt19937 rng(11);
    PulseAnalyzer analyzer;
    long nBeats = 0;
    for (std::int64_t n = 0; n < 250 * 180; ++n) {
        const PulseEvents events = analyzer.Push(InFours(n, 1.0 / 250), 1000,
                                                 GetParam().signal(n, rng));
        if (!events.beat)
            continue;
        ++nBeats;
        EXPECT_FALSE(events.beat->IsAccepted()) << "beat at " << events.beat->dOnset << " s";
    }
    EXPECT_EQ(analyzer.AcceptedCount(), 0);
    EXPECT_FALSE(analyzer.Rate());
    // No pulse reads as none, not as an irregular one.
    const RhythmSummary rhythm = analyzer.Rhythm();
    EXPECT_FALSE(rhythm.HasPulse());
    EXPECT_FALSE(rhythm.dMeanRate);
    EXPECT_FALSE(rhythm.dIrregularShare);
    EXPECT_EQ(rhythm.nPremature, 0);
}

SimPulseSettings AtRate(double dHeartRate) {
    SimPulseSettings settings;
    settings.dHeartRate = dHeartRate;
    settings.dSampleRate = 250;
    return settings;
}

// The simulator's pulse at a rate, its samples put through f.
FaultRow Pulse(const char* name, double dRate, std::function<double(double)> f) {
    auto sim = std::make_shared<SimPulse>(AtRate(dRate));
    return {name, [sim, f](std::int64_t, std::mt19937&) {
                return static_cast<std::uint16_t>(std::clamp(f(sim->Next().wSample), 0.0, 65535.0));
            }};
}

const FaultRow FAULT_ROWS[] = {
    {"flat_line", [](std::int64_t, std::mt19937&) -> std::uint16_t { return 1200; }},
    {"flat_line_with_a_flickering_digit",
     [](std::int64_t, std::mt19937& rng) -> std::uint16_t {
         return static_cast<std::uint16_t>(1200 + std::uniform_int_distribution<int>(-1, 1)(rng));
     }},
    {"noise_alone",
     [](std::int64_t, std::mt19937& rng) -> std::uint16_t {
         return static_cast<std::uint16_t>(1500 + std::uniform_int_distribution<int>(-400, 400)(rng));
     }},
    {"slow_noise_alone",
     [v = std::make_shared<double>(1500.0)](std::int64_t, std::mt19937& rng) -> std::uint16_t {
         *v = std::clamp(*v + std::normal_distribution<double>(0, 30)(rng) - 0.01 * (*v - 1500), 0.0, 4000.0);
         return static_cast<std::uint16_t>(*v);
     }},
    Pulse("clipped_at_the_top", 72, [](double v) { return v * 40.0; }),
    Pulse("clipped_at_the_bottom", 72, [](double v) { return v * 3.0 - 4000.0; }),
    Pulse("too_fast_260_a_minute", 260, [](double v) { return v; }),
    Pulse("too_slow_24_a_minute", 24, [](double v) { return v; }),
};

INSTANTIATE_TEST_SUITE_P(Rows, PulseFault, ::testing::ValuesIn(FAULT_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

// A pulse, then the sensor lifted: the pressure falls to zero and the pulse goes; the beats
// before stay, none after is accepted, and the rate goes stale rather than wrong.
TEST(PulseFaults, SensorLiftedOffTheWrist) {
    SimPulse sim(AtRate(72));
    PulseAnalyzer analyzer;
    long nAfter = 0;
    for (std::int64_t n = 0; n < 250 * 90; ++n) {
        const SimSample s = sim.Next();
        const bool bLifted = n >= 250 * 40;
        const double dLift = bLifted ? std::exp(-static_cast<double>(n - 250 * 40) / 50.0) : 1.0;
        const auto wSample = static_cast<std::uint16_t>(300 + (s.wSample - 300) * dLift);
        const auto wPressure = static_cast<std::uint16_t>(bLifted ? 0 : 1500);
        const PulseEvents events = analyzer.Push(InFours(n, 1.0 / 250), wPressure, wSample);
        if (events.beat && events.beat->dOnset > 40.5 && events.beat->IsAccepted())
            ++nAfter;
    }
    EXPECT_GT(analyzer.AcceptedCount(), 30);
    EXPECT_EQ(nAfter, 0);
    ASSERT_TRUE(analyzer.LastAcceptedTime());
    EXPECT_LT(*analyzer.LastAcceptedTime(), 41.5);
}

// Data held back by the adapter and handed over at once loses nothing; data never measured
// makes a gap that no beat spans, and the times after it stay on the sensor's clock.
TEST(PulseFaults, StallThenBurstAndLostData) {
    SimPulseSettings settings;
    settings.dSampleRate = 250;
    const PulseRun stalled = RunPulse(settings, 90, 0, [](std::int64_t n, double dPeriod) {
        const double t = static_cast<double>(n) * dPeriod;
        return t >= 30 && t < 36 ? 36.0 : InFours(n, dPeriod);
    });
    const TruthMatch held = MatchTruth(stalled, 250);
    EXPECT_GE(held.nFound, held.nTruth - 1);
    EXPECT_EQ(held.nFalse, 0);

    const PulseRun lost = RunPulse(settings, 90, 0, [](std::int64_t n, double dPeriod) {
        const double t = static_cast<double>(n) * dPeriod;
        return t >= 30 && t < 36 ? -1.0 : InFours(n, dPeriod);
    });
    int nAfter = 0;
    for (const PulseBeat& b : lost.beats) {
        EXPECT_FALSE(b.dOnset < 30.0 && b.dEnd > 36.0) << "a beat across the gap at " << b.dOnset;
        if (b.dOnset > 37.0 && b.IsAccepted())
            ++nAfter;
        if (b.IsAccepted()) {
            EXPECT_NEAR(b.dIbi, 60.0 / 72.0, 0.1);
        }
    }
    EXPECT_GT(nAfter, 50);
    // After the gap a beat's time is still its time of measuring.
    for (const SimBeatTruth& t : lost.truth) {
        const double dTrue = t.dOnset / 250.0;
        if (dTrue < 40.0 || dTrue > 80.0)
            continue;
        bool bNear = false;
        for (const PulseBeat& b : lost.beats) bNear |= std::abs(b.dOnset - dTrue) < 0.03;
        EXPECT_TRUE(bNear) << "no beat near " << dTrue << " s";
    }
}

// One beat at 250/s as raw samples: a foot at 1000, an upstroke of 100 ms to 2000, a decline
// with a notch back to the foot; f then changes sample k of it.
std::vector<std::uint16_t> OneBeat(const std::function<double(int k, double v)>& f) {
    std::vector<std::uint16_t> raw;
    for (int k = 0; k < 200; ++k) {
        const double t = k / 250.0;
        double v = t < 0.1 ? 1000 + 1000 * std::sin(t / 0.1 * M_PI / 2)
                           : 1000 + 1000 * std::exp(-(t - 0.1) / 0.18) +
                                 80 * std::exp(-std::pow((t - 0.38) / 0.04, 2));
        v += (k * 7 % 5) - 2;  // converter jitter
        raw.push_back(static_cast<std::uint16_t>(std::lround(f(k, v))));
    }
    return raw;
}

struct ArtefactRow {
    const char* name;
    std::function<double(int k, double v)> change;
    bool bArtefact;
};

class BeatArtefact : public ::testing::TestWithParam<ArtefactRow> {};

TEST_P(BeatArtefact, FlatStretchesAndStepsAreNoPulse) {
    EXPECT_EQ(HoldsArtefact(OneBeat(GetParam().change), 1000, 250), GetParam().bArtefact);
}

const ArtefactRow ARTEFACT_ROWS[] = {
    {"clean_beat", [](int, double v) { return v; }, false},
    {"level_held_100_ms_in_the_decline",
     [](int k, double v) { return k >= 40 && k < 65 ? 1500.0 : v; }, true},
    {"level_held_60_ms", [](int k, double v) { return k >= 40 && k < 55 ? 1500.0 : v; }, false},
    // Late in the decline the pulse moves little: the held value is left by a jump of 5 % of
    // h1, many times the steps the signal moves by after it.
    {"value_held_120_ms_late_in_the_decline",
     [](int k, double v) { return k >= 130 && k < 160 ? 1097.0 : v; }, true},
    // A slow diastole read in steps of 60 holds each level for longer than 80 ms.
    {"coarse_converter_in_a_slow_diastole",
     [](int k, double v) { return k > 120 ? 1000 + 60 * std::floor((v - 1000) / 60) : v; }, false},
    {"step_up_that_stays", [](int k, double v) { return k >= 120 ? v + 700 : v; }, true},
    {"step_down_that_stays", [](int k, double v) { return k >= 60 ? v - 900 : v; }, true},
    {"upstroke_in_two_samples",
     [](int k, double v) { return k < 3 ? 1000.0 : k < 25 ? 2000.0 : v; }, false},
};

INSTANTIATE_TEST_SUITE_P(Rows, BeatArtefact, ::testing::ValuesIn(ARTEFACT_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

// A beat, then a clipped one (a flush of the line, the sensor knocked): where the beat ended
// well above its foot, the clipped one's onset cut it short and it is an artefact too.
struct CutShortRow {
    const char* name;
    double dNextFootRise;  // of h1
    bool bArtefact;
};

class CutShort : public ::testing::TestWithParam<CutShortRow> {};

TEST_P(CutShort, BeatBeforeAClippedOneEndingAboveItsFoot) {
    const std::vector<std::uint16_t> raw = OneBeat([](int, double v) { return v; });
    BeatShape shape;
    shape.params[PARAM_H1] = 1000;
    shape.params[PARAM_T1_T] = 0.125;
    shape.dFootLevel = 1000;
    shape.dNextFootLevel = 1000 + 1000 * GetParam().dNextFootRise;
    for (std::uint16_t w : raw) shape.above.push_back(w - 1000.0);
    BeatQuality quality;
    quality.Judge(shape, raw, 0.8, 250);
    std::vector<std::uint16_t> clipped = raw;
    clipped[30] = 65535;
    EXPECT_TRUE(quality.Judge(shape, clipped, 0.8, 250) & BEAT_CLIPPED);
    EXPECT_EQ((quality.PreviousFlags() & BEAT_ARTEFACT) != 0, GetParam().bArtefact);
}

const CutShortRow CUT_SHORT_ROWS[] = {
    {"ended_at_its_foot", 0.0, false},
    {"ended_a_little_above_it_as_the_baseline_wanders", 0.1, false},
    {"ended_in_its_decline", 0.4, true},
};

INSTANTIATE_TEST_SUITE_P(Rows, CutShort, ::testing::ValuesIn(CUT_SHORT_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

// Now and then the sensor holds its last value for 300 ms: those beats are artefacts, and the
// rhythm's spread stays that of the pulse.
TEST(PulseFaults, BeatsCutShortByAFlatStretch) {
    const auto spread = [](bool bHold) {
        SimPulse sim(AtRate(72));
        PulseAnalyzer analyzer;
        std::uint16_t wHeld = 0;
        int nHeldAccepted = 0;
        for (std::int64_t n = 0; n < 250 * 120; ++n) {
            std::uint16_t w = sim.Next().wSample;
            const bool bHolding = bHold && n > 250 * 10 && n % (250 * 7) < 75;
            if (!bHolding)
                wHeld = w;
            w = wHeld;
            const PulseEvents events = analyzer.Push(InFours(n, 1.0 / 250), 1000, w);
            if (events.beat && events.beat->IsAccepted() && bHold) {
                const double dFrom = events.beat->dOnset * 250, dTo = events.beat->dEnd * 250;
                for (std::int64_t k = static_cast<std::int64_t>(dFrom); k < dTo; ++k)
                    if (k > 250 * 10 && k % (250 * 7) == 40) {
                        ++nHeldAccepted;
                        break;
                    }
            }
        }
        EXPECT_EQ(nHeldAccepted, 0);
        return analyzer.Rhythm().dSdnn.value_or(1.0);
    };
    const double dClean = spread(false);
    EXPECT_LT(spread(true), 1.3 * dClean) << "clean " << dClean * 1000 << " ms";
}

// The first beats of an observation wait for the template they help make, rather than being
// flagged for want of one.
TEST(PulseFaults, FirstBeatsAreJudgedOnceThereIsATemplate) {
    SimPulseSettings settings;
    settings.dSampleRate = 250;
    const PulseRun run = RunPulse(settings, 20);
    ASSERT_GE(run.beats.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(run.beats[i].nFlags & BEAT_SHAPE) << "beat " << run.beats[i].nNumber;
}

TEST(PulseFaults, PressureSweepFindsWherePulseIsStrongest) {
    SimPulseSettings settings;
    settings.sweep = SimPressureSweep{500, 2500, 60, 1700.0};
    const PulseRun run = RunPulse(settings, 240);
    ASSERT_TRUE(run.pressure.bSwept);
    ASSERT_TRUE(run.pressure.dBestPressure);
    EXPECT_NEAR(*run.pressure.dBestPressure, 1700.0,
                0.15 * (run.pressure.dHigh - run.pressure.dLow));
}

}  // namespace
