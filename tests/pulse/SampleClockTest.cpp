// The sample rate and each sample's time from arrival times alone: bursts, stalls and gaps.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "SampleClock.h"

namespace {

struct ClockRow {
    const char* name;
    double dRate;
    int nBurst;          // samples handed over together
    double dJitter;      // seconds of extra delay, at random, per handover
    double dStallAt;     // seconds; a stall holds the data back until dStallAt + dStall
    double dStall;
    double dLostAt;      // seconds; samples of dLost seconds from here never arrive
    double dLost;
};

class Clock : public ::testing::TestWithParam<ClockRow> {};

TEST_P(Clock, MeasuresTheRateAndTellsGapsFromBursts) {
    const ClockRow& row = GetParam();
    SampleClock clock;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> jitter(0.0, row.dJitter);
    double dDelay = 0;
    std::vector<ClockGap> gaps;
    std::int64_t nDelivered = 0;
    double dMaxError = 0;
    const auto nSamples = static_cast<std::int64_t>(40.0 * row.dRate);
    for (std::int64_t n = 0; n < nSamples; ++n) {
        const double dMeasured = static_cast<double>(n) / row.dRate;
        if (dMeasured >= row.dLostAt && dMeasured < row.dLostAt + row.dLost)
            continue;
        if (n % row.nBurst == 0)
            dDelay = jitter(rng);
        double dArrival = static_cast<double>((n / row.nBurst + 1) * row.nBurst) / row.dRate + dDelay;
        if (dMeasured >= row.dStallAt && dMeasured < row.dStallAt + row.dStall)
            dArrival = row.dStallAt + row.dStall + 0.001;
        if (auto gap = clock.Push(dArrival))
            gaps.push_back(*gap);
        // Once measured, a delivered sample's time is its measuring time, give or take the
        // adapter's least delay and a sample; but while the data after a jump is still being
        // judged.
        const bool bJudging = dMeasured >= row.dLostAt + row.dLost &&
                              dMeasured < row.dLostAt + row.dLost + 0.2;
        if (dMeasured > 15.0 && clock.HasRate() && !bJudging)
            dMaxError = std::max(dMaxError, std::abs(clock.Time(nDelivered) - dMeasured));
        ++nDelivered;
    }
    EXPECT_TRUE(clock.HasRate());
    EXPECT_NEAR(clock.Rate(), row.dRate, row.dRate * 0.002);
    EXPECT_LT(dMaxError, row.nBurst / row.dRate + row.dJitter + 2.0 / row.dRate);
    if (row.dLost > 0) {
        ASSERT_EQ(gaps.size(), 1u);
        EXPECT_NEAR(gaps[0].dSeconds, row.dLost, 2.0 / row.dRate + row.dJitter);
    } else {
        EXPECT_TRUE(gaps.empty()) << gaps[0].dSeconds << " s at " << gaps[0].nIndex;
    }
}

const ClockRow CLOCK_ROWS[] = {
    {"steady_250", 250, 1, 0.0, 1e9, 0, 1e9, 0},
    {"usb_bursts_of_16_with_latency", 250, 16, 0.016, 1e9, 0, 1e9, 0},
    {"fast_1000_in_bursts_of_64", 1000, 64, 0.02, 1e9, 0, 1e9, 0},
    {"slow_125", 125, 4, 0.004, 1e9, 0, 1e9, 0},
    {"stall_then_burst_of_old_data", 250, 4, 0.004, 20.0, 3.0, 1e9, 0},
    {"six_seconds_never_measured", 250, 4, 0.004, 1e9, 0, 20.0, 6.0},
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
