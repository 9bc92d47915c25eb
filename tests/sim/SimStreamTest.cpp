// The data stream: its rate against the clock and the line, the values it carries, and the
// faults injected into it.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>

#include "ReplyBytes.h"
#include "SimProcess.h"

namespace {

using namespace std::chrono_literals;
using Clock = SimProcess::Clock;

constexpr auto MEASURE = 2s;

struct Rate {
    double dRepliesPerSecond;
    double dBytesPerSecond;
};

// Starts the stream and counts what arrives over the measuring time, from the first read to
// the last: counts, so scheduling jitter on single frames does not matter.
Rate MeasureStream(SimProcess& sim) {
    EXPECT_TRUE(sim.Send(CommandFrame('2')));
    EXPECT_TRUE(sim.ReadUntil([&] { return sim.Scanner().Count('2') > 0; }, 2s));
    const auto t0 = sim.LastRead();
    const std::size_t n0 = sim.Scanner().Count('2');
    const std::size_t b0 = sim.BytesRead();
    sim.ReadUntil([&] { return Clock::now() - t0 >= MEASURE; }, MEASURE + 1s);
    const double seconds = std::chrono::duration<double>(sim.LastRead() - t0).count();
    return {static_cast<double>(sim.Scanner().Count('2') - n0) / seconds,
            static_cast<double>(sim.BytesRead() - b0) / seconds};
}

struct RateCase {
    const char* name;
    std::vector<std::string> args;
    double dExpected;
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.name;
}

class SimRate : public testing::TestWithParam<RateCase> {};

TEST_P(SimRate, DataRepliesComeAtTheRequestedRateWithGoodChecksums) {
    SimProcess sim(GetParam().args);
    ASSERT_TRUE(sim.IsOpen());
    const Rate rate = MeasureStream(sim);
    EXPECT_NEAR(rate.dRepliesPerSecond, GetParam().dExpected, GetParam().dExpected * 0.05);
    EXPECT_EQ(sim.Scanner().DataReplies(false), 0u);
    EXPECT_EQ(sim.Scanner().SkippedBytes(), 0u);
    // Samples fill most of the 300 to 3000 the sensor is specified for.
    std::uint16_t lo = 65535, hi = 0;
    for (const ScannedReply& r : sim.Scanner().Replies()) {
        lo = std::min(lo, r.wSample);
        hi = std::max(hi, r.wSample);
    }
    EXPECT_GE(lo, 300);
    EXPECT_LE(hi, 3000);
    EXPECT_GT(hi - lo, 2000);
}

INSTANTIATE_TEST_SUITE_P(Rates, SimRate,
                         testing::Values(RateCase{"default", {}, 250},
                                         RateCase{"fast_in_few_writes",
                                                  {"--rate", "1000", "--writes-per-second", "20"},
                                                  1000}),
                         [](const testing::TestParamInfo<RateCase>& info) {
                             return info.param.name;
                         });

TEST(SimStream, RateBeyondTheLineIsCappedAndSaidSo) {
    SimProcess sim({"--rate", "5000"});
    ASSERT_TRUE(sim.IsOpen());
    const Rate rate = MeasureStream(sim);
    // One write's worth of bytes may fall either side of the measuring window: 1 %.
    EXPECT_LE(rate.dBytesPerSecond, LINE_BYTES_PER_SECOND * 1.01);
    EXPECT_NEAR(rate.dRepliesPerSecond, LINE_RATE_REPLIES, LINE_RATE_REPLIES * 0.05);
    EXPECT_NE(sim.Stderr().find("capped at 2844"), std::string::npos) << sim.Stderr();
}

// A misbehaving adapter: data replies back to back far beyond the line, at the byte rate asked
// or as fast as the reader takes them, every one of them whole and valid.
TEST(SimStream, FloodOutrunsTheLine) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        double dMinBytesPerSecond;
        double dMaxBytesPerSecond;
    } rows[] = {
        {"at a given rate", {"--flood=256000"}, 256000 * 0.95, 256000 * 1.05},
        {"unpaced", {"--flood"}, 10 * 25600, 1e12},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SimProcess sim(row.args);
        ASSERT_TRUE(sim.IsOpen());
        const Rate rate = MeasureStream(sim);
        EXPECT_GE(rate.dBytesPerSecond, row.dMinBytesPerSecond);
        EXPECT_LE(rate.dBytesPerSecond, row.dMaxBytesPerSecond);
        EXPECT_NEAR(rate.dRepliesPerSecond * 9, rate.dBytesPerSecond, rate.dBytesPerSecond * 0.01);
        EXPECT_EQ(sim.Scanner().DataReplies(false), 0u);
        EXPECT_EQ(sim.Scanner().SkippedBytes(), 0u);
        EXPECT_EQ(sim.Stderr().find("capped"), std::string::npos) << sim.Stderr();
    }
}

TEST(SimStream, StopReplyEndsTheStream) {
    SimProcess sim(SIM_DEFAULTS);
    ASSERT_TRUE(sim.IsOpen());
    ASSERT_TRUE(sim.Send(CommandFrame('2')));
    ASSERT_TRUE(sim.ReadUntil([&] { return sim.Scanner().Count('2') >= 10; }, 2s));
    ASSERT_TRUE(sim.Send(CommandFrame('3')));
    ASSERT_TRUE(sim.ReadUntil([&] { return sim.Scanner().Count('3') == 1; }, 2s));
    EXPECT_EQ(sim.Scanner().Replies().back().bytes,
              (std::vector<unsigned char>{0xF0, 0x1F, 0x01, 0x33}));
    EXPECT_TRUE(sim.StaysQuiet(300ms));
}

// The record of what was sent names exactly the valid replies that arrived, in order.
void ExpectRecordNamesWhatArrived(const SimProcess& sim) {
    const auto sent = sim.SentLog();
    std::vector<const ScannedReply*> valid;
    for (const ScannedReply& r : sim.Scanner().Replies()) {
        if (r.IsMeasurement())
            valid.push_back(&r);
    }
    ASSERT_EQ(sent.size(), valid.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].nPressure, valid[i]->wPressure);
        EXPECT_EQ(sent[i].nSample, valid[i]->wSample);
        if (i > 0) {
            EXPECT_GE(sent[i].nNs, sent[i - 1].nNs);
        }
    }
}

// Pressure of the data replies that follow the last reply of the given code.
std::uint16_t PressureAfter(SimProcess& sim, unsigned char code, std::size_t nReplies) {
    std::size_t nFrom = 0;
    const auto& replies = sim.Scanner().Replies();
    for (std::size_t i = 0; i < replies.size(); ++i) {
        if (replies[i].byCode == code)
            nFrom = i + 1;
    }
    EXPECT_TRUE(
        sim.ReadUntil([&] { return sim.Scanner().Replies().size() >= nFrom + nReplies; }, 2s));
    return sim.Scanner().LastMeasurement()->wPressure;
}

TEST(SimStream, ZeroRestartsThePressureFromZero) {
    SimProcess sim(SIM_DEFAULTS);
    ASSERT_TRUE(sim.IsOpen());
    ASSERT_TRUE(sim.Send(CommandFrame('2')));
    ASSERT_TRUE(sim.ReadUntil([&] { return sim.Scanner().Count('2') >= 5; }, 2s));
    const std::uint16_t before = sim.Scanner().LastMeasurement()->wPressure;
    EXPECT_GE(before, 1000);
    EXPECT_LE(before, 1200);

    ASSERT_TRUE(sim.Send(CommandFrame('4')));
    ASSERT_TRUE(sim.ReadUntil([&] { return sim.Scanner().Count('4') == 1; }, 2s));
    EXPECT_LE(PressureAfter(sim, '4', 50), 5);
}

TEST(SimStream, CalibrationScalesThePressure) {
    SimProcess sim(SIM_DEFAULTS);
    ASSERT_TRUE(sim.IsOpen());
    ASSERT_TRUE(sim.Send(CommandFrame('2')));
    ASSERT_TRUE(sim.ReadUntil([&] { return sim.Scanner().Count('2') >= 5; }, 2s));
    const double before = sim.Scanner().LastMeasurement()->wPressure;

    const struct {
        unsigned char byCoefficient;
        double dFactor;
    } cases[] = {{200, 2.0}, {50, 0.5}, {100, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byCoefficient);
        ASSERT_TRUE(sim.Send(CalibrateFrame(c.byCoefficient)));
        // The calibration is followed by an information command, so its effect is measured on
        // data replies that certainly come after it.
        ASSERT_TRUE(sim.Send(CommandFrame('1')));
        const std::size_t nInfo = sim.Scanner().Count('1') + 1;
        ASSERT_TRUE(sim.ReadUntil([&] { return sim.Scanner().Count('1') == nInfo; }, 2s));
        EXPECT_NEAR(PressureAfter(sim, '1', 20), before * c.dFactor, before * c.dFactor * 0.03);
    }
    EXPECT_EQ(sim.Scanner().Count('5'), 0u);
}

// Noise, bad checksums and split frames: every frame the simulator counts as sent arrives
// whole, every noise byte is skipped by a reader's resync, and nothing else is lost.
TEST(SimStream, FaultsLoseNoValidFrame) {
    SimProcess sim({"--rate", "1000", "--noise", "0.3", "--bad-checksum", "0.1", "--split"});
    ASSERT_TRUE(sim.IsOpen());
    ASSERT_TRUE(sim.Send(CommandFrame('2')));
    ASSERT_TRUE(sim.ReadUntil([&] { return sim.Scanner().Count('2') >= 1000; }, 3s));
    ASSERT_TRUE(sim.Send(CommandFrame('3')));
    ASSERT_TRUE(sim.ReadUntil([&] { return sim.Scanner().Count('3') == 1; }, 2s));
    ASSERT_EQ(sim.Stop(SIGTERM), 0);

    auto stats = sim.Counters();
    const ReplyScanner& scan = sim.Scanner();
    EXPECT_EQ(stats["valid_replies_sent"], static_cast<long long>(scan.DataReplies(true)));
    EXPECT_EQ(stats["bad_checksums"], static_cast<long long>(scan.DataReplies(false)));
    EXPECT_EQ(stats["noise_bytes"], static_cast<long long>(scan.SkippedBytes()));
    EXPECT_EQ(stats["bytes_written"], static_cast<long long>(sim.BytesRead()));
    EXPECT_GT(stats["noise_bytes"], 0);
    EXPECT_GT(stats["bad_checksums"], 0);
    EXPECT_GT(sim.ReadsEndingMidFrame(), 0u) << "no frame was split across writes";
    ExpectRecordNamesWhatArrived(sim);
}

// Held mid-stream, the simulator completes the frame it cut and then writes nothing: its
// record, read while it still runs, names exactly what the reader got, however the signal
// fell between a write and its entry in the record.
TEST(SimStream, HoldCompletesTheFrameAndLeavesTheRecordFinal) {
    SimProcess sim({"--rate", "2844", "--writes-per-second", "1400", "--split"});
    ASSERT_TRUE(sim.IsOpen());
    ASSERT_TRUE(sim.Send(CommandFrame('2')));
    ASSERT_TRUE(sim.ReadUntil([&] { return sim.Scanner().Count('2') >= 300; }, 3s));
    ASSERT_TRUE(sim.Signal(SIGUSR1));
    ASSERT_TRUE(sim.ReadUntil([&] { return sim.Stderr().find("holding") != std::string::npos; },
                              2s));
    bool bQuiet = false;
    for (int i = 0; i < 10 && !bQuiet; ++i) bQuiet = sim.StaysQuiet(300ms);
    ASSERT_TRUE(bQuiet) << "still writing while held";
    EXPECT_TRUE(sim.IsRunning());
    EXPECT_EQ(sim.Scanner().Waiting(), 0u) << "a frame was left cut";
    ExpectRecordNamesWhatArrived(sim);
    // Commands are still read, and still nothing is written.
    ASSERT_TRUE(sim.Send(CommandFrame('1')));
    EXPECT_TRUE(sim.StaysQuiet(300ms));
}

// A reader a second behind: one write of a second's output is more than a pseudo-terminal
// holds. What it does not take waits its turn; no frame is cut or lost on the way.
TEST(SimStream, FullLineLosesNoFrame) {
    SimProcess sim({"--rate", std::to_string(LINE_RATE_REPLIES), "--writes-per-second", "1"});
    ASSERT_TRUE(sim.IsOpen());
    ASSERT_TRUE(sim.Send(CommandFrame('2')));
    int nWaiting = 0;
    const auto deadline = Clock::now() + 3s;
    while (nWaiting < 4095 && Clock::now() < deadline) {
        pollfd pfd{sim.Fd(), POLLIN, 0};
        poll(&pfd, 1, 50);
        ioctl(sim.Fd(), FIONREAD, &nWaiting);
    }
    ASSERT_GE(nWaiting, 4095) << "the second's write never came";
    ASSERT_TRUE(sim.Send(CommandFrame('3')));
    ASSERT_TRUE(sim.ReadUntil([&] { return sim.Scanner().Count('3') == 1; }, 3s));
    ASSERT_EQ(sim.Stop(SIGTERM), 0);

    EXPECT_EQ(sim.Scanner().SkippedBytes(), 0u);
    EXPECT_EQ(sim.Scanner().DataReplies(false), 0u);
    EXPECT_EQ(sim.Counters()["valid_replies_sent"],
              static_cast<long long>(sim.Scanner().DataReplies(true)));
    EXPECT_GT(sim.Scanner().DataReplies(true), 2000u);
}

}  // namespace
