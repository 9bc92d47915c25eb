// The simulator answers each command as the sensor does, and logs every command frame.
#include <gtest/gtest.h>

#include "ReplyBytes.h"
#include "SimProcess.h"

namespace {

using namespace std::chrono_literals;

// Only the start and the length of a reply are fixed here; the bytes after the start are not
// compared.
struct AnswerCase {
    const char* name;
    std::vector<unsigned char> command;
    std::vector<unsigned char> replyStart;  // the reply's first bytes
    std::size_t nReplyLength;
};

// One simulator answers the whole table in turn, so every reply must come whole and alone.
TEST(SimAnswers, EachCommandGetsTheSensorsReply) {
    // The last case puts a stray byte and a broken-off frame start before a good command. After F0
    // 2F the second F0 is not a valid third byte, yet it must be taken as a new start, or the
    // command behind it would be lost.
    const AnswerCase cases[] = {
        {"information", CommandFrame('1'), {0xF0, 0x1F, 0x05, 0x31}, INFO_REPLY_LENGTH},
        {"date", CommandFrame(':'), {0xF0, 0x1F, 0x05, 0x3A}, INFO_REPLY_LENGTH},
        {"zero", CommandFrame('4'), {0xF0, 0x1F, 0x01, 0x34}, SHORT_REPLY_LENGTH},
        {"stop while not streaming",
         CommandFrame('3'),
         {0xF0, 0x1F, 0x01, 0x33},
         SHORT_REPLY_LENGTH},
        {"noise before the frame",
         {0x00, 0xF0, 0x2F, 0xF0, 0x2F, 0x01, 0x31},
         {0xF0, 0x1F, 0x05, 0x31},
         INFO_REPLY_LENGTH},
    };
    SimProcess sim(SIM_DEFAULTS);
    ASSERT_TRUE(sim.IsOpen());
    std::size_t nExpected = 0;
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sim.Send(c.command));
        // The simulator is kept for all cases, so the count of replies grows by one with each and
        // the newest is the last in the list.
        nExpected += 1;
        ASSERT_TRUE(sim.ReadUntil([&] { return sim.Scanner().Replies().size() >= nExpected; }, 2s));
        const ScannedReply& r = sim.Scanner().Replies().back();
        // Fatal and placed before the comparison, which reads as many bytes of the reply as
        // replyStart has.
        ASSERT_EQ(r.bytes.size(), c.nReplyLength);
        EXPECT_TRUE(std::equal(c.replyStart.begin(), c.replyStart.end(), r.bytes.begin()));
        // Both counts cover everything since the start: a stray byte between replies stays visible
        // in the first, an unfinished extra frame in the second.
        EXPECT_EQ(sim.Scanner().SkippedBytes(), 0u);
        EXPECT_EQ(sim.Scanner().Waiting(), 0u);
    }
}

TEST(SimAnswers, CalibrationIsNotAnswered) {
    SimProcess sim(SIM_DEFAULTS);
    ASSERT_TRUE(sim.IsOpen());
    // 200 is 0xC8, the last byte of the log line looked for below.
    ASSERT_TRUE(sim.Send(CalibrateFrame(200)));
    // The information reply after it shows the calibration was taken and passed over.
    ASSERT_TRUE(sim.Send(CommandFrame('1')));
    ASSERT_TRUE(sim.ReadUntil([&] { return sim.Scanner().Count('1') == 1; }, 2s));
    // Eight bytes are the information reply alone. The count runs from the start, so an answer to
    // the calibration would have raised it.
    EXPECT_EQ(sim.BytesRead(), 8u);
    EXPECT_NE(sim.Stderr().find("F0 2F 02 35 C8\n"), std::string::npos);
}

TEST(SimAnswers, EveryCommandFrameIsLoggedInHexAndStrayBytesAreNot) {
    SimProcess sim(SIM_DEFAULTS);
    ASSERT_TRUE(sim.IsOpen());
    ASSERT_TRUE(sim.Send({0x12, 0xF0, 0x2F, 0x01, 0x36}));  // no command: dropped
    ASSERT_TRUE(sim.Send(CommandFrame('2')));
    ASSERT_TRUE(sim.Send(CalibrateFrame(7)));
    ASSERT_TRUE(sim.Send(CommandFrame('3')));
    // The stop command was sent last, so its reply shows that the commands before it have been
    // dealt with. Data replies may come in between and do not matter here.
    ASSERT_TRUE(sim.ReadUntil([&] { return sim.Scanner().Count('3') == 1; }, 2s));
    ASSERT_EQ(sim.Stop(SIGTERM), 0);
    const std::string log = sim.Stderr();
    // A match at position 0 means the log begins with these lines, so nothing may be logged for
    // the stray bytes sent first.
    EXPECT_EQ(log.rfind("F0 2F 01 32\nF0 2F 02 35 07\nF0 2F 01 33\n", 0), 0u) << log;
    // The five are 0x12 and the four bytes of the frame with the unknown code 0x36.
    EXPECT_EQ(sim.Counters()["command_bytes_dropped"], 5);
    EXPECT_EQ(sim.Counters()["commands_received"], 3);
}

TEST(SimAnswers, IgnoredCommandsGetNoReply) {
    // Of the three commands sent below, the first two are to be passed over and the third
    // answered.
    SimProcess sim({"--ignore", "2"});
    ASSERT_TRUE(sim.IsOpen());
    ASSERT_TRUE(sim.Send(CommandFrame('2')));
    ASSERT_TRUE(sim.Send(CommandFrame(':')));
    ASSERT_TRUE(sim.Send(CommandFrame('1')));
    ASSERT_TRUE(sim.ReadUntil([&] { return sim.Scanner().Count('1') == 1; }, 2s));
    // The start command would have brought a stream of 9-byte replies and the date command 8 bytes
    // more; a total of 8 leaves room only for the information reply.
    EXPECT_EQ(sim.BytesRead(), 8u) << "the ignored start and date command were answered";
    const std::string log = sim.Stderr();
    EXPECT_NE(log.find("F0 2F 01 32 (ignored)\nF0 2F 01 3A (ignored)\nF0 2F 01 31\n"),
              std::string::npos)
        << log;
}

}  // namespace
