// Starting, ending and dropping the line: what a test harness and a person rely on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "PseudoTerminal.h"
#include "ReplyBytes.h"
#include "SimProcess.h"

namespace {

using namespace std::chrono_literals;

struct SignalCase {
    const char* name;
    int nSignal;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class SimSignal : public testing::TestWithParam<SignalCase> {};

// Stopped mid-stream, it still exits cleanly and leaves its counters, a whole frame last.
TEST_P(SimSignal, EndsWithStatusZeroAndCounters) {
    SimProcess sim({"--split"});
    ASSERT_TRUE(sim.IsOpen());
    ASSERT_TRUE(sim.Send(CommandFrame('2')));
    ASSERT_TRUE(sim.ReadUntil([&] { return sim.Scanner().Count('2') >= 20; }, 2s));
    EXPECT_EQ(sim.Stop(GetParam().nSignal), 0);
    EXPECT_NE(sim.Stderr().find("replies sent"), std::string::npos) << sim.Stderr();
    auto stats = sim.Counters();
    EXPECT_GE(stats["valid_replies_sent"], 20);
    EXPECT_EQ(stats["valid_replies_sent"], stats["data_replies_sent"]);
    EXPECT_EQ(stats["bytes_written"], 9 * stats["data_replies_sent"]);
}

INSTANTIATE_TEST_SUITE_P(Signals, SimSignal,
                         testing::Values(SignalCase{"SIGTERM", SIGTERM},
                                         SignalCase{"SIGINT", SIGINT}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                             return info.param.name;
                         });

TEST(SimLifecycle, CommandLineIsChecked) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        int nStatus;
        const char* text;  // in standard output on success, standard error otherwise
    } cases[] = {
        {"help", {"--help"}, 0, "--drop-after S"},
        {"unknown option", {"--baud", "9600"}, 2, "unknown option"},
        {"rate not a number", {"--rate", "fast"}, 2, "--rate"},
        {"zero rate", {"--rate", "0"}, 2, "--rate"},
        {"probability above one", {"--noise", "1.5"}, 2, "--noise"},
        {"two devices", {"/dev/null", "/dev/zero"}, 2, "more than one device"},
        {"link with a device", {"--link", "/tmp/x", "/dev/null"}, 2, "--link"},
        {"missing device", {"/nonexistent/tty"}, 1, "/nonexistent/tty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out, err;
        EXPECT_EQ(SimProcess::RunToEnd(c.args, out, err), c.nStatus);
        EXPECT_NE((c.nStatus == 0 ? out : err).find(c.text), std::string::npos) << out << err;
    }
}

// An unplugged sensor: the reader sees the line hang up, the simulator exits 0, and its
// stable name goes with it, ready for the next simulator to bring it back.
TEST(SimLifecycle, DroppedLineHangsUpTheReader) {
    char dir[] = "/tmp/korvell-sim-link-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string link = std::string(dir) + "/sensor";
    SimProcess sim({"--drop-after", "0.5", "--link", link});
    ASSERT_TRUE(sim.IsOpen());
    char target[256] = {};
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(sim.Path(), target);

    ASSERT_TRUE(sim.Send(CommandFrame('2')));
    sim.ReadUntil([&] { return sim.HungUp(); }, 3s);
    EXPECT_TRUE(sim.HungUp());
    EXPECT_GT(sim.Scanner().Count('2'), 0u);
    ASSERT_TRUE(sim.WaitExit(3s));
    EXPECT_EQ(sim.ExitStatus(), 0);
    struct stat st {};
    EXPECT_NE(lstat(link.c_str(), &st), 0) << "the link outlived the line";
    rmdir(dir);
}

// On a line it is given, the simulator answers as on its own, and a line that goes away ends
// it with an error rather than a spin.
TEST(SimLifecycle, PlaysOnAGivenDeviceUntilItIsLost) {
    PseudoTerminal far;
    ASSERT_TRUE(far.IsOpen());
    SimProcess sim({"--device", far.SlavePath()}, false);
    ASSERT_TRUE(sim.Started());
    EXPECT_EQ(sim.Path(), far.SlavePath());
    ASSERT_TRUE(far.Write(CommandFrame('1')));
    const std::vector<unsigned char> reply = far.Read(8, 2000ms);
    ASSERT_EQ(reply.size(), 8u);
    EXPECT_EQ(reply[3], '1');

    far.CloseMaster();
    ASSERT_TRUE(sim.WaitExit(3s));
    EXPECT_EQ(sim.ExitStatus(), 1);
    EXPECT_NE(sim.Stderr().find("the line was lost"), std::string::npos) << sim.Stderr();
    EXPECT_EQ(sim.Counters()["replies_sent"], 1);
}

}  // namespace
