// What must never pass for a beat: a flat line, noise, clipping, a lifted sensor, rates no
// heart has, data held back or lost.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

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
    EXPECT_FALSE(analyzer.Rhythm().dMeanRate);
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
