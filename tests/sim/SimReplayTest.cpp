// --replay: a recording's measurements streamed as data replies, over and over with --loop;
// a file it cannot use ends it at once with one line saying why.
#include <gtest/gtest.h>

#include <fstream>

#include "ReplyBytes.h"
#include "SimProcess.h"

namespace {

using namespace std::chrono_literals;

constexpr char HEADER[] =
    "# program Korvell 1.0.0.1\n# port COM1 /dev/ttyS0\n# start 2026-12-14T09:45:12+00:00\n"
    "time_s,pressure,sample\n";

std::string WriteFixture(const char* name, const std::string& text) {
    const std::string path = ::testing::TempDir() + "/" + name + std::to_string(getpid());
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(SimReplay, FilesItCannotUseEndItWithOneLine) {
    const struct {
        const char* name;
        std::string text;  // empty: no such file
        const char* error;
    } cases[] = {
        {"missing file", "", "cannot open"},
        {"not a recording", "a,b,c\n1,2,3\n", "not a Korvell recording"},
        {"cut in its header", "# program Korvell 1.0.0.1\n# port CO", "no column line"},
        {"no measurements", HEADER, "no measurements"},
        {"bad row", std::string(HEADER) + "0.000,1,2\n0.001,1,70000\n", "line 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            c.text.empty() ? "/nonexistent/r.csv" : WriteFixture("replay-bad", c.text);
        std::string out, err;
        EXPECT_EQ(SimProcess::RunToEnd({"--replay", path}, out, err), 2);
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    }
    std::string out, err;
    EXPECT_EQ(SimProcess::RunToEnd({"--loop"}, out, err), 2);
}

// At --rate, the measurements in their order, starting over after the last; the half row a
// killed writer left is not replayed.
TEST(SimReplay, LoopsTheRecordingAtTheRateGiven) {
    const std::string path =
        WriteFixture("replay-loop", std::string(HEADER) +
                                        "0.000,1,65535\n# 0.001 calibrate 50\n0.002,2,0\n"
                                        "0.004,65535,3\n0.006,4,4");
    SimProcess sim({"--replay", path, "--loop", "--rate", "500"});
    ASSERT_TRUE(sim.Send(CommandFrame('2')));
    ASSERT_TRUE(sim.ReadUntil([&] { return sim.Scanner().DataReplies(true) >= 8; }, 5s));
    EXPECT_NE(sim.Stderr().find("half last row skipped"), std::string::npos) << sim.Stderr();
    const std::uint16_t expected[][2] = {{1, 65535}, {2, 0}, {65535, 3}};
    std::size_t n = 0;
    for (const ScannedReply& r : sim.Scanner().Replies()) {
        if (r.byCode != '2')
            continue;
        EXPECT_EQ(r.wPressure, expected[n % 3][0]) << n;
        EXPECT_EQ(r.wSample, expected[n % 3][1]) << n;
        ++n;
    }
}

}  // namespace
