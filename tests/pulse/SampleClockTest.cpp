// The sample rate and each sample's time from arrival times alone: bursts, stalls and gaps; and
// the EDF+ export's rate from the same arrivals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "EdfTimeAxis.h"
#include "SampleClock.h"

namespace {

// When sample n arrives: dMeasured is when the sensor measured it, dUsual when the adapter
// would hand it over without trouble. Less than 0: never sent.
using ArrivalFn = double (*)(double dMeasured, double dUsual, double dRate);

struct ClockRow {
    const char* name;
    double dRate;
    int nBurst;          // samples handed over together
    double dJitter;      // seconds of extra delay, at random, per handover
    ArrivalFn arrive;
    double dLost = 0;    // seconds never measured, at dLostAt: the one gap there must be
    double dLostAt = 0;
    double dSettled = 15;  // from here on the rate is within 0.5 % and the times are right
    double dStillLate = 0;  // how late the data stays after its trouble, which no clock can see
};

class Clock : public ::testing::TestWithParam<ClockRow> {};

TEST_P(Clock, MeasuresTheRateAndTellsGapsFromBursts) {
    const ClockRow& row = GetParam();
    SampleClock clock;
    EdfTimeAxisBuilder edf;  // the EDF+ export's rate, from the same arrivals
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> jitter(0.0, row.dJitter);
    double dDelay = 0;
    std::vector<ClockGap> gaps;
    std::int64_t nDelivered = 0;
    double dMaxError = 0, dMaxRateError = 0;
    const auto nSamples = static_cast<std::int64_t>(50.0 * row.dRate);
    for (std::int64_t n = 0; n < nSamples; ++n) {
        const double dMeasured = static_cast<double>(n) / row.dRate;
        if (n % row.nBurst == 0)
            dDelay = jitter(rng);
        const double dUsual =
            static_cast<double>((n / row.nBurst + 1) * row.nBurst) / row.dRate + dDelay;
        const double dArrival = row.arrive(dMeasured, dUsual, row.dRate);
        if (dArrival < 0)
            continue;
        if (auto gap = clock.Push(dArrival))
            gaps.push_back(*gap);
        edf.AddRow(dArrival);
        // Once settled, a delivered sample's time is its measuring time, give or take the
        // adapter's least delay and a sample; but while the data after a jump is still being
        // judged.
        const double dResumed = row.dLostAt + row.dLost;
        const bool bJudging = row.dLost > 0 && dMeasured >= dResumed &&
                              dMeasured < dResumed + SampleClock::CONFIRM_S + 0.1;
        if (dMeasured > row.dSettled) {
            dMaxRateError = std::max(dMaxRateError, std::abs(clock.Rate() / row.dRate - 1));
            if (clock.HasRate() && !bJudging)
                dMaxError = std::max(
                    dMaxError, std::abs(clock.Time(nDelivered) - dMeasured - row.dStillLate));
        }
        ++nDelivered;
    }
    EXPECT_TRUE(clock.HasRate());
    EXPECT_NEAR(clock.Rate(), row.dRate, row.dRate * 0.002);
    EXPECT_LT(dMaxRateError, 0.005);
    EXPECT_NEAR(edf.Finish().dRate / clock.Rate(), 1.0, 0.005);
    EXPECT_LT(dMaxError, row.nBurst / row.dRate + row.dJitter + 2.0 / row.dRate);
    if (row.dLost > 0) {
        ASSERT_EQ(gaps.size(), 1u);
        EXPECT_NEAR(gaps[0].dSeconds, row.dLost, 2.0 / row.dRate + row.dJitter);
    } else {
        EXPECT_TRUE(gaps.empty()) << gaps.size() << " gaps, the first " << gaps[0].dSeconds
                                  << " s at " << gaps[0].nIndex;
    }
}

double AsUsual(double, double dUsual, double) {
    return dUsual;
}

const ClockRow CLOCK_ROWS[] = {
    {"steady_250", 250, 1, 0.0, AsUsual},
    {"usb_bursts_of_16_with_latency", 250, 16, 0.016, AsUsual},
    {"fast_1000_in_bursts_of_64", 1000, 64, 0.02, AsUsual},
    {"slow_125", 125, 4, 0.004, AsUsual},
    {"stall_then_burst_of_old_data", 250, 4, 0.004,
     [](double dMeasured, double dUsual, double) {
         return dMeasured >= 20.0 && dMeasured < 23.0 ? 23.001 : dUsual;
     }},
    {"six_seconds_never_measured", 250, 4, 0.004,
     [](double dMeasured, double dUsual, double) {
         return dMeasured >= 20.0 && dMeasured < 26.0 ? -1.0 : dUsual;
     },
     6.0, 20.0},
    // The sensor ran a second before the port opened: that second comes out 1 ms a row until
    // it meets the data as measured.
    {"a_second_of_backlog_read_out_at_the_start", 250, 4, 0.004,
     [](double dMeasured, double dUsual, double dRate) {
         return std::max(dUsual, 1.0 + 0.001 * dMeasured * dRate);
     },
     0, 0, 12.0},
    // As a file shows it: the first second's 250 rows 1 ms apart, the rest at the sensor's pace
    // after them, a quarter of a second late for good.
    {"the_first_250_rows_1_ms_apart_then_the_sensors_pace", 250, 1, 0.0,
     [](double dMeasured, double, double dRate) {
         const double n = dMeasured * dRate;
         return n < 250 ? 1.0 + 0.001 * n : 1.25 + (n - 250) / dRate;
     },
     0, 0, 12.0, 0.25},
    {"the_first_250_rows_1_ms_apart_the_rest_on_time", 250, 1, 0.0,
     [](double dMeasured, double dUsual, double dRate) {
         return dMeasured * dRate < 250 ? 0.001 * dMeasured * dRate : dUsual;
     },
     0, 0, 12.0},
    // Five seconds arriving at 400 a second: the adapter had held the data back by 3 s and
    // lets it go.
    {"five_seconds_arriving_at_400_a_second", 250, 4, 0.004,
     [](double dMeasured, double dUsual, double dRate) {
         if (dMeasured < 15.0)
             return dUsual + 3.0;
         const double dFast = 18.0 + (dMeasured - 15.0) * dRate / 400.0;
         return dFast < 23.0 ? dFast : dUsual;
     },
     0, 0, 23.0 + 12.0},
    {"a_stall_then_five_seconds_at_400_a_second", 250, 4, 0.004,
     [](double dMeasured, double dUsual, double dRate) {
         if (dMeasured < 15.0)
             return dUsual;
         return std::max(dUsual, 18.0 + (dMeasured - 15.0) * dRate / 400.0);
     }},
    // Held a second before the port opened, and read out only 1.2 times faster than measured:
    // the first seconds' pace is the reader's, not the sensor's.
    {"a_backlog_read_out_slowly_at_the_start", 250, 4, 0.004,
     [](double dMeasured, double dUsual, double dRate) {
         return std::max(dUsual, 1.0 + dMeasured * dRate / 300.0);
     },
     0, 0, 6.0 + 12.0},
    // A reader that falls behind from the start, 200 a second, and catches up at 3 s.
    {"a_reader_behind_at_the_start_then_caught_up", 250, 4, 0.004,
     [](double dMeasured, double dUsual, double dRate) {
         const double dBehind = dMeasured * dRate / 200.0;
         return dBehind < 3.0 ? std::max(dUsual, dBehind) : std::max(dUsual, 3.0);
     },
     0, 0, 3.0 + 12.0},
    // A loaded machine: every two seconds the reader sleeps 300 ms and then takes it all.
    {"a_busy_reader_asleep_300_ms_every_2_s", 250, 4, 0.004,
     [](double, double dUsual, double) {
         const double dPhase = std::fmod(dUsual, 2.0);
         return dPhase < 0.3 ? dUsual - dPhase + 0.3 : dUsual;
     }},
};

INSTANTIATE_TEST_SUITE_P(Rows, Clock, ::testing::ValuesIn(CLOCK_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Clock, FixedRateIsTakenAsGiven) {
    SampleClock clock(200.0);
    for (int n = 0; n < 100; ++n) clock.Push(static_cast<double>(n / 10) * 0.05 + 1.0);
    EXPECT_TRUE(clock.HasRate());
    EXPECT_EQ(clock.Rate(), 200.0);
    EXPECT_STREQ(clock.Method(), "fixed");
    EXPECT_NEAR(clock.Time(50), clock.Time(0) + 0.25, 1e-9);
}

TEST(Clock, NoRateBeforeTheWindowFills) {
    SampleClock clock;
    EXPECT_EQ(clock.Rate(), 0.0);
    for (int n = 0; n < 250 * 5; ++n) clock.Push(n / 250.0);
    EXPECT_FALSE(clock.HasRate());
    EXPECT_NEAR(clock.Rate(), 250.0, 1.0);
    EXPECT_STREQ(clock.Method(), "measured");
}

}  // namespace
