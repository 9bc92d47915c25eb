// The pressure-amplitude curve: where the pulse is strongest, on the simulator's sweeps, on
// real beats pressed along a known curve, and on a few hand-made sets of beats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "PulseRun.h"
#include "PulseSummary.h"

namespace {

// How strong a pulse pressed at dPressure is: a bell about dPeak, never quite gone.
double Bell(double dPressure, double dPeak, double dWidth) {
    const double d = (dPressure - dPeak) / dWidth;
    return 0.2 + 0.8 * std::exp(-d * d);
}

void ExpectSaneCurve(const PressureCurve& curve) {
    ASSERT_TRUE(curve.bSwept);
    EXPECT_GE(curve.points.size(), 10u);
    for (const PressurePoint& p : curve.points) {
        EXPECT_LE(p.dLow, p.dH1) << "at " << p.dPressure;
        EXPECT_LE(p.dH1, p.dHigh) << "at " << p.dPressure;
        EXPECT_GE(p.dPressure, curve.dLow);
        EXPECT_LE(p.dPressure, curve.dHigh);
    }
}

struct SweepRow {
    const char* name;
    SimPressureSweep sweep;
    double dHeartRate;
};

class SimulatedSweep : public ::testing::TestWithParam<SweepRow> {};

// Best pressure to 2 % of the pressed range, the first time over and after pressing the same
// sweep again and again.
TEST_P(SimulatedSweep, BestPressureIsThePeakAndStaysThere) {
    const SweepRow& row = GetParam();
    SimPulseSettings settings;
    settings.dHeartRate = row.dHeartRate;
    settings.sweep = row.sweep;
    const double dRange = row.sweep.dHigh - row.sweep.dLow;
    for (const double dCycles : {1.0, 4.0}) {
        SCOPED_TRACE(dCycles);
        const PulseRun run = RunPulse(settings, dCycles * row.sweep.dSeconds + 5.0);
        ASSERT_NO_FATAL_FAILURE(ExpectSaneCurve(run.pressure));
        ASSERT_TRUE(run.pressure.dBestPressure);
        EXPECT_NEAR(*run.pressure.dBestPressure, row.sweep.Peak(), 0.02 * dRange);
    }
}

const SweepRow SWEEP_ROWS[] = {
    {"peak_off_the_middle_500_to_3000", {500, 3000, 60, 2100.0}, 72},
    {"peak_in_the_middle_at_110", {500, 2500, 60, 1500.0}, 110},
    {"narrow_sweep_800_to_1400_slow_pulse", {800, 1400, 90, 1000.0}, 50},
};

INSTANTIATE_TEST_SUITE_P(Rows, SimulatedSweep, ::testing::ValuesIn(SWEEP_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

// While the pressure still rises, the part pressed is a curve already.
TEST(PressureCurve, RisingPressureIsACurveAtOnce) {
    SimPulseSettings settings;
    settings.sweep = SimPressureSweep{500, 3000, 120, 2100.0};
    // Up from 500 to about 1750 in the first 30 s.
    const PulseRun run = RunPulse(settings, 30);
    ASSERT_NO_FATAL_FAILURE(ExpectSaneCurve(run.pressure));
    EXPECT_GT(run.pressure.dHigh, 1600);
}

// A steady hand: no curve and no best pressure, whatever the number of beats.
TEST(PressureCurve, SteadyPressureHasNoCurve) {
    const PulseRun run = RunPulse(SimPulseSettings{}, 60);
    EXPECT_GT(run.pressure.nBeats, 30);
    EXPECT_FALSE(run.pressure.bSwept);
    EXPECT_TRUE(run.pressure.points.empty());
    EXPECT_FALSE(run.pressure.dBestPressure);
}

// Real arterial beats, their size following a known curve as the pressure ramps up and down.
TEST(PressureCurve, RealBeatsPressedAlongAKnownCurve) {
    std::ifstream in(std::string(KORVELL_PULSE_DATA) + "/abp-3975656_0013.csv");
    ASSERT_TRUE(in);
    constexpr double LOW = 600, HIGH = 2600, PEAK = 1300, CYCLE_S = 55;
    std::string line;
    std::getline(in, line);
    PulseAnalyzer analyzer;
    long n = 0;
    while (std::getline(in, line)) {
        double t = 0, mmHg = 0;
        if (std::sscanf(line.c_str(), "%lf,%lf", &t, &mmHg) != 2)
            continue;
        const double dCycle = std::fmod(t, CYCLE_S) / CYCLE_S;
        const double dPressure = LOW + (HIGH - LOW) * (dCycle < 0.5 ? 2 * dCycle : 2 - 2 * dCycle);
        const double raw =
            std::clamp(1500.0 + (mmHg - 70.0) * 30.0 * Bell(dPressure, PEAK, 0.25 * (HIGH - LOW)),
                       0.0, 65535.0);
        analyzer.Push(static_cast<double>((n / 8) * 8 + 7) / 125.0,
                      static_cast<std::uint16_t>(dPressure), static_cast<std::uint16_t>(raw));
        ++n;
    }
    analyzer.Finish();
    const PressureCurve curve = analyzer.Pressure();
    ASSERT_NO_FATAL_FAILURE(ExpectSaneCurve(curve));
    ASSERT_TRUE(curve.dBestPressure);
    EXPECT_NEAR(*curve.dBestPressure, PEAK, 0.02 * (curve.dHigh - curve.dLow));
}

// Hand-made (pressure, h1) sets.
struct CurveRow {
    const char* name;
    std::vector<std::pair<double, double>> points;
    bool bSwept;
    std::optional<double> dBest;
};

std::vector<std::pair<double, double>> Along(double dFrom, double dTo, int nBeats, double dPeak,
                                             double dScatter = 0) {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < nBeats; ++i) {
        const double p = dFrom + (dTo - dFrom) * i / (nBeats - 1);
        // A fixed scatter, every other beat up and down, as beat-to-beat change.
        const double h1 =
            1000 * Bell(p, dPeak, 0.25 * (dTo - dFrom)) + (i % 2 ? dScatter : -dScatter);
        points.emplace_back(p, h1);
    }
    return points;
}

class CurveOfBeats : public ::testing::TestWithParam<CurveRow> {};

TEST_P(CurveOfBeats, BestPressureWhereTheBeatsAreLargest) {
    const CurveRow& row = GetParam();
    const PressureCurve curve = BinPressure(row.points);
    EXPECT_EQ(curve.bSwept, row.bSwept);
    EXPECT_EQ(curve.nBeats, static_cast<int>(row.points.size()));
    EXPECT_EQ(curve.dBestPressure.has_value(), row.dBest.has_value());
    if (!row.bSwept) {
        EXPECT_TRUE(curve.points.empty());
        return;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectSaneCurve(curve));
    if (curve.dBestPressure && row.dBest) {
        EXPECT_NEAR(*curve.dBestPressure, *row.dBest, 0.02 * (curve.dHigh - curve.dLow));
    }
}

const CurveRow CURVE_ROWS[] = {
    {"no_beats", {}, false, std::nullopt},
    {"one_beat", {{1500, 900}}, false, std::nullopt},
    {"steady_within_a_few_units", Along(1500, 1520, 80, 1510), false, std::nullopt},
    {"just_short_of_the_least_range", Along(1000, 1000 + PressureCurve::LeastRange() - 1, 60, 1100),
     false, std::nullopt},
    {"swept_peak_in_the_middle", Along(500, 3000, 200, 1750), true, 1750.0},
    {"swept_peak_near_the_top", Along(500, 3000, 200, 2700), true, 2700.0},
    {"strongest_at_the_lightest_pressure", Along(500, 3000, 200, 500), true, 500.0},
    {"beat_to_beat_scatter", Along(500, 3000, 300, 1300, 80), true, 1300.0},
    {"few_beats_over_the_least_range", Along(1000, 1400, 12, 1200), true, 1200.0},
};

INSTANTIATE_TEST_SUITE_P(Rows, CurveOfBeats, ::testing::ValuesIn(CURVE_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
