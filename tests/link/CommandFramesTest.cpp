// Command frames: pacing, the pending record, retransmission and the trace.
#include <gtest/gtest.h>

#include "CommandFrames.h"
#include "DebugCapture.h"
#include "FakeComm.h"
#include "FakeTick.h"
#include "Protocol.h"
#include "ReplyBytes.h"
#include "ReplyParser.h"

namespace {

const Bytes START_FRAME = {0xF0, 0x2F, 0x01, 0x32};
const Bytes STOP_FRAME = {0xF0, 0x2F, 0x01, 0x33};

// Every case drives the real command code against a fake clock, port and debug output, so timing
// is exact and nothing waits in real time.
class CommandFramesTest : public testing::Test {
protected:
    bool Send(unsigned char code, unsigned char value = 0) {
        return SendCommand(m_comm, m_pending, code, DEVICE_ADDRESS, value);
    }
    // Runs the 50 ms timer for the given time, retrying on every tick.
    void RunTimer(DWORD ms) {
        // The clock moves before each check, so the first retry check comes at 50 ms and
        // RunTimer(3000) makes 60 of them.
        for (DWORD t = 0; t < ms; t += 50) {
            m_tick.Advance(50);
            RetryPending(m_comm, m_pending);
        }
    }

    // Starting at 5000 keeps a recorded send tick apart from the 0 of a record that was never
    // sent.
    FakeTick m_tick{5000};
    DebugCapture m_debug;
    FakeComm m_comm;
    ReceiveState m_state;
    // Refers into m_state, so it must be declared after it. Sending, retrying and ReceiveReplies
    // thus all work on one record.
    PendingCommand& m_pending = m_state.m_pending;
};

TEST_F(CommandFramesTest, SecondCommandWithin100msIsDroppedUncounted) {
    ASSERT_TRUE(Send(CMD_START));
    m_tick.Advance(99);
    EXPECT_FALSE(Send(CMD_STOP));
    EXPECT_EQ(m_comm.m_written, std::vector<Bytes>{START_FRAME});
    // The refused STOP must not overwrite the record, or START would lose its retries.
    EXPECT_EQ(m_pending.byCode, CMD_START);
    EXPECT_EQ(m_pending.nSendCount, 1);
    EXPECT_EQ(m_pending.dwSentTick, 5000u);

    m_tick.Advance(1);
    EXPECT_TRUE(Send(CMD_STOP)) << "100 ms is not less than 100 ms";
    EXPECT_EQ(m_comm.m_written.back(), STOP_FRAME);
    // The count carries over from START; a new command does not reset it.
    EXPECT_EQ(m_pending.nSendCount, 2);
}

TEST_F(CommandFramesTest, CalibrateCarriesCoefficientAndIsTraced) {
    ASSERT_TRUE(Send(CMD_CALIBRATE, 200));
    // The value 200 travels as a fifth byte, C8, and the third byte is 02 where frames without a
    // value have 01.
    EXPECT_EQ(m_comm.m_written, (std::vector<Bytes>{{0xF0, 0x2F, 0x02, 0x35, 0xC8}}));
    EXPECT_EQ(m_debug.Text(), "Send Data:F0 2F 02 35 C8 \n");
    EXPECT_EQ(m_pending.byValue, 200);
    EXPECT_EQ(m_pending.byAddress, DEVICE_ADDRESS);
}

TEST_F(CommandFramesTest, ClosedPortOnlyCounts) {
    m_comm.m_bPortOpen = false;
    EXPECT_FALSE(Send(CMD_START));
    EXPECT_EQ(m_pending.nSendCount, 1);
    // Code and tick stay untouched, so no command is left pending for a retry.
    EXPECT_EQ(m_pending.byCode, 0);
    EXPECT_EQ(m_pending.dwSentTick, 0u);
    EXPECT_TRUE(m_comm.m_written.empty());
    EXPECT_EQ(m_debug.Text(), "");
}

TEST_F(CommandFramesTest, UnansweredStartWrittenThreeTimesThenStopOnce) {
    ASSERT_TRUE(Send(CMD_START));
    RunTimer(3000);
    ASSERT_EQ(m_comm.m_written, std::vector<Bytes>(3, START_FRAME));
    // First tick more than 400 ms after each write: 450 ms apart on a 50 ms timer.
    EXPECT_EQ(m_pending.dwSentTick, 5000u + 900);
    EXPECT_EQ(m_pending.nSendCount, 3);

    // START has already used up the count of three and STOP does not reset it, so STOP is written
    // once and never repeated.
    ASSERT_TRUE(Send(CMD_STOP));
    RunTimer(3000);
    EXPECT_EQ(m_comm.m_written.size(), 4u);
    EXPECT_EQ(m_comm.m_written.back(), STOP_FRAME);
}

TEST_F(CommandFramesTest, ReplyBeforeRetransmissionEndsIt) {
    ASSERT_TRUE(Send(CMD_STOP));
    m_tick.Advance(200);
    m_state.m_bObserving = true;
    struct : ReplySink {
        void OnMeasurement(const unsigned char*, int) override {}
        void UpdateControls() override {}
    } sink;
    m_comm.Arrive(ShortReply(CMD_STOP));
    ReceiveReplies(m_comm, m_state, sink);
    // Code 0 marks the record as answered, which is what keeps the later ticks from writing again.
    EXPECT_EQ(m_pending.byCode, 0);
    RunTimer(2000);
    EXPECT_EQ(m_comm.m_written.size(), 1u);
}

TEST_F(CommandFramesTest, ClosedPortRetriesDieOut) {
    ASSERT_TRUE(Send(CMD_START));
    m_comm.m_bPortOpen = false;
    RunTimer(3000);
    EXPECT_EQ(m_comm.m_written.size(), 1u);
    EXPECT_EQ(m_pending.nSendCount, 3) << "each due retry only counts";
    // The tick moves only with a write, so the retry stays due: it counts at 450 ms and again at
    // 500 ms, then ends.
    EXPECT_EQ(m_pending.dwSentTick, 5000u);
}

TEST_F(CommandFramesTest, PacingAndRetryAcrossTickWrap) {
    // 64 ms before the 32-bit tick wraps: 99 ms later it reads 35, and only unsigned subtraction
    // still gives 99.
    m_tick.Set(0xFFFFFFC0u);
    ASSERT_TRUE(Send(CMD_START));
    m_tick.Advance(99);
    EXPECT_FALSE(Send(CMD_STOP)) << "the wrap must not look like a long gap";
    RunTimer(1000);
    EXPECT_EQ(m_comm.m_written.size(), 3u);
    EXPECT_EQ(m_pending.dwSentTick, 0xFFFFFFC0u + 899)
        << "retries at 449 and 899 ms, past the wrap";
}

TEST_F(CommandFramesTest, FailedWriteLeavesCommandRecorded) {
    m_comm.m_bFailOutput = true;
    EXPECT_THROW(Send(CMD_ZERO), std::runtime_error);
    // The record is filled before the write and the trace follows it, so a throwing port leaves
    // the first without the second.
    EXPECT_EQ(m_pending.byCode, CMD_ZERO);
    EXPECT_EQ(m_pending.nSendCount, 1);
    EXPECT_EQ(m_pending.dwSentTick, 5000u);
    EXPECT_EQ(m_debug.Text(), "") << "nothing traced for a frame not written";
}

TEST_F(CommandFramesTest, CodeOutsideTableWritesNothing) {
    EXPECT_FALSE(Send(0x37));
    EXPECT_TRUE(m_comm.m_written.empty());
    // An unknown code is refused before counting, unlike a closed port.
    EXPECT_EQ(m_pending.nSendCount, 0);
}

TEST_F(CommandFramesTest, TraceWrittenInPiecesOf256Characters) {
    // Three characters a byte make 300, enough to pass one 256-character piece.
    Bytes bytes(100);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 3);
    std::string strHex;
    for (unsigned char byte : bytes) {
        static const char DIGITS[] = "0123456789ABCDEF";
        strHex += {DIGITS[byte >> 4], DIGITS[byte & 15], ' '};
    }
    TraceBytes(bytes.data(), static_cast<int>(bytes.size()), nullptr);
    EXPECT_EQ(m_debug.Text(), strHex + "\n");
    EXPECT_EQ(m_debug.Writes(), 3) << "256 characters, the other 44, the line end";
}

}  // namespace
