// The onset detector on pulses whose beats are known: from the first beat, steep upstrokes kept,
// steps and flat lines never taken for a beat.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "SlopeSumDetector.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// How a row's beats fall after their upstroke, and when they come.
struct PulseForm {
    double dDecay = 0.35;    // the decline's time constant, seconds
    double dDicrotic = 0.15;  // the dicrotic wave's height, of the pulse's
    bool bEarly = false;     // every 8th beat comes early, at 65 % of the interval
};

// A pulse at about 75 a minute: each beat rises over dRise from its onset, falls away with a
// notch, and the tails of the beats before it add on; wander and a little noise on top.
struct Pulse {
    double dRise;
    PulseForm form;
    std::vector<double> onsets;
    Pulse(double dRiseSeconds, const PulseForm& f) : dRise(dRiseSeconds), form(f) {
        int i = 0;
        for (double t = 0.45; t < 40; ++i) {
            onsets.push_back(t);
            const double dNormal = 0.8 * (1 + 0.03 * std::sin(7.0 * t));
            t += !form.bEarly || i % 8 < 6 ? dNormal : i % 8 == 6 ? 0.65 * dNormal : 1.35 * dNormal;
        }
    }
    double At(double t) const {
        double v = 800 + 50 * std::sin(2 * PI * 0.25 * t);
        for (const double dOnset : onsets) {
            const double s = t - dOnset;
            if (s < 0 || s > 4)
                continue;
            v += 1200 * (s < dRise ? 0.5 - 0.5 * std::cos(PI * s / dRise)
                                   : std::exp(-(s - dRise) / form.dDecay) +
                                         form.dDicrotic * std::exp(-std::pow((s - 0.38) / 0.04, 2)));
        }
        return v;
    }
};

// What becomes of the pulse at t: the fault a row puts in.
using FaultFn = std::function<double(double t, double dPulse)>;

struct DetectorRow {
    const char* name;
    double dRate;
    double dRise;    // the upstroke's length, seconds
    FaultFn fault;
    double dFaultFrom = 1e9;  // no true beat is looked for from here to dFaultTo
    double dFaultTo = 1e9;
    PulseForm form = {};
};

class Detector : public ::testing::TestWithParam<DetectorRow> {};

TEST_P(Detector, FindsEveryBeatFromTheFirstAndNothingElse) {
    const DetectorRow& row = GetParam();
    const Pulse pulse(row.dRise, row.form);
    SlopeSumDetector detector(row.dRate);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> noise(-3, 3);
    std::vector<double> found;
    const auto nSamples = static_cast<long>(30 * row.dRate);
    for (long n = 0; n < nSamples; ++n) {
        const double t = static_cast<double>(n) / row.dRate;
        const double v = std::round(row.fault(t, pulse.At(t) + noise(rng)));
        if (const std::optional<double> onset = detector.Push(v))
            found.push_back(*onset / row.dRate);
    }
    auto near = [](const std::vector<double>& in, double t) {
        for (const double x : in)
            if (std::abs(x - t) < 0.06)
                return true;
        return false;
    };
    for (const double dOnset : found)
        EXPECT_TRUE(near(pulse.onsets, dOnset)) << "an onset at " << dOnset << " s, no beat there";
    for (const double dTrue : pulse.onsets) {
        // The last beat's onset may still be under way when the run ends.
        if (dTrue > 29.5 || (dTrue > row.dFaultFrom - 0.1 && dTrue < row.dFaultTo + 0.1))
            continue;
        EXPECT_TRUE(near(found, dTrue)) << "the beat at " << dTrue << " s not found";
    }
}

double AsIs(double, double v) {
    return v;
}

const DetectorRow DETECTOR_ROWS[] = {
    {"from_the_first_beat_at_250", 250, 0.1, AsIs},
    {"from_the_first_beat_at_125", 125, 0.1, AsIs},
    {"steep_upstrokes_of_30_ms_at_125", 125, 0.03, AsIs},
    {"steep_upstrokes_of_25_ms_at_250", 250, 0.025, AsIs},
    {"steep_upstrokes_of_30_ms_at_1000", 1000, 0.03, AsIs},
    // Between beats: the pulse goes on 1500 higher.
    {"a_step_up_that_stays", 250, 0.1, [](double t, double v) { return t < 8.25 ? v : v + 1500; }},
    {"a_step_up_that_stays_at_125", 125, 0.1,
     [](double t, double v) { return t < 8.25 ? v : v + 1500; }},
    {"a_step_down_into_a_flat_line_and_up_out_of_it", 250, 0.1,
     [](double t, double v) { return t >= 8.25 && t < 12.2 ? 300.0 : v; }, 8.25, 12.2},
    {"a_step_up_into_a_flat_line_and_down_out_of_it", 250, 0.1,
     [](double t, double v) { return t >= 8.25 && t < 12.2 ? 4000.0 : v; }, 8.25, 12.2},
    {"the_flat_line_of_a_slow_rate_with_one_sample_a_step", 100, 0.1,
     [](double t, double v) { return t >= 8.25 && t < 12.2 ? 300.0 : v; }, 8.25, 12.2},
    {"a_spike_of_one_sample", 250, 0.1,
     [](double t, double v) { return std::abs(t - 8.25) < 0.002 ? v + 3000 : v; }},
    // A bounding pulse: the decline falls into a deep notch and the dicrotic wave rises out of
    // it by more than half the pulse, as steeply as a small beat.
    {"a_deep_notch_and_a_dicrotic_wave_of_half_the_pulse", 250, 0.1, AsIs, 1e9, 1e9,
     {0.07, 0.6, false}},
    {"a_deep_notch_and_a_dicrotic_wave_of_half_the_pulse_at_125", 125, 0.1, AsIs, 1e9, 1e9,
     {0.07, 0.6, false}},
    {"early_beats_and_a_large_dicrotic_wave", 250, 0.1, AsIs, 1e9, 1e9, {0.07, 0.6, true}},
};

INSTANTIATE_TEST_SUITE_P(Rows, Detector, ::testing::ValuesIn(DETECTOR_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
