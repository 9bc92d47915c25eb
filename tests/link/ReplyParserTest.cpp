// The receive step and parse loop, fed through a fake control: one table of byte streams.
#include <gtest/gtest.h>

#include <string>

#include "FakeComm.h"
#include "ReplyBytes.h"
#include "ReplyParser.h"

namespace {

class RecordingSink : public ReplySink {
public:
    void OnMeasurement(const unsigned char* payload, int length) override {
        ASSERT_EQ(length, 4);
        const unsigned nPressure = payload[0] | payload[1] << 8;
        const unsigned nSample = payload[2] | payload[3] << 8;
        Append("M" + std::to_string(nPressure) + "/" + std::to_string(nSample));
    }
    void UpdateControls() override { Append("U"); }

    std::string m_strLog;

private:
    void Append(const std::string& entry) {
        if (!m_strLog.empty())
            m_strLog += ' ';
        m_strLog += entry;
    }
};

struct ParseCase {
    const char* pszName;
    std::vector<Bytes> batches;  // one receive event each
    std::string strLog;          // sink calls expected, in order
    bool bObservingAfter = false;
    bool bPendingCleared = true;
    int nFillAfter = 0;  // bytes left in the ring for the next event
    bool bObservingBefore = false;
    int nLead = 0;  // noise parsed away first, so the case starts this far in
    short nCommEvent = COMM_EV_RECEIVE;
    int nLeftInControl = 0;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.pszName;
}

// n data replies with distinct values, all in one batch, and the sink log they give.
Bytes ManyDataReplies(int count) {
    Bytes stream;
    for (int i = 0; i < count; ++i) {
        const Bytes reply = DataReply(static_cast<unsigned>(i * 7), static_cast<unsigned>(i));
        stream.insert(stream.end(), reply.begin(), reply.end());
    }
    return stream;
}

std::string ManyDataRepliesLog(int count) {
    std::string strLog = "U";
    for (int i = 0; i < count; ++i)
        strLog += " M" + std::to_string(i * 7) + "/" + std::to_string(i);
    return strLog;
}

const Bytes EXAMPLE = {0xF0, 0x1F, 0x05, 0x32, 0x10, 0x27, 0x00, 0x02, 0x39};
const Bytes EXAMPLE_BAD_SUM = {0xF0, 0x1F, 0x05, 0x32, 0x10, 0x27, 0x00, 0x02, 0x38};
constexpr int BIG_BATCH_REPLIES = 4000;  // 36,000 bytes: beyond the ring and a short count

std::vector<ParseCase> Cases() {
    const Bytes reply = DataReply(300, 40000);
    return {
        {"ExampleReplyGives10000And512", {EXAMPLE}, "U M10000/512", true},
        {"BadChecksumClearsPendingAndStartsObservingButDeliversNothing",
         {EXAMPLE_BAD_SUM},
         "U",
         true},
        {"EightBytesOfDataReplyConsumeNothing",
         {Bytes(reply.begin(), reply.begin() + 8)},
         "",
         false,
         false,
         8},
        {"DataReplySplitOverTwoEventsDeliveredOnce",
         {Bytes(reply.begin(), reply.begin() + 8), Bytes(reply.begin() + 8, reply.end())},
         "U M300/40000",
         true},
        {"DataReplyWrappingBetweenHeaderAndData",
         {reply},
         "U M300/40000",
         true,
         true,
         0,
         false,
         RX_RING_SIZE - 4},
        {"DataReplyWrappingAfterSyncByte",
         {reply},
         "U M300/40000",
         true,
         true,
         0,
         false,
         RX_RING_SIZE - 1},
        {"DataReplyWrappingBeforeChecksum",
         {reply},
         "U M300/40000",
         true,
         true,
         0,
         false,
         RX_RING_SIZE - 8},
        {"GarbageBeforeFrameSkipped",
         {Join({{0x00, 0x1F, 0xF0, 0x55, 0x32, 0xFF}, reply})},
         "U M300/40000",
         true},
        {"LoneSyncByteSkipped", {Join({{0xF0}, ShortReply(CMD_STOP)})}, "U", false, true, 0, true},
        {"CalibrateCodeIsNoReplyAndKeepsPending", {ShortReply(CMD_CALIBRATE)}, "", false, false, 3},
        {"Code0x30FailsFrameTest", {ShortReply(0x30)}, "", false, false, 3},
        {"Code0x3BFailsFrameTest", {ShortReply(0x3B)}, "", false, false, 3},
        {"ZeroReplyThenDataRepliesInOneBatch",
         {Join({ShortReply(CMD_ZERO), DataReply(1, 2), DataReply(3, 4), DataReply(5, 6)})},
         "U U M1/2 M3/4 M5/6",
         true,
         true,
         0,
         true},
        {"StopReplyEndsObservation", {ShortReply(CMD_STOP)}, "U", false, true, 0, true},
        {"StopReplyWhenNotObservingStillUpdatesControls", {ShortReply(CMD_STOP)}, "U"},
        {"InfoAndDateRepliesClearPendingOnly",
         {Join({InfoReply(CMD_INFO), InfoReply(CMD_DATE)})},
         "",
         true,
         true,
         0,
         true},
        {"InfoReplyCutShortWaits", {Bytes{0xF0, 0x1F, 0, CMD_INFO, 1, 2, 3}}, "", false, false, 7},
        {"BatchLargerThanFreeSpaceAllDelivered",
         {ManyDataReplies(BIG_BATCH_REPLIES)},
         ManyDataRepliesLog(BIG_BATCH_REPLIES),
         true},
        {"OtherCommEventReadsNothing",
         {reply},
         "",
         false,
         false,
         0,
         false,
         0,
         COMM_EV_DEVICE_LOST,
         9},
    };
}

class ReplyParserTest : public testing::TestWithParam<ParseCase> {
protected:
    void SetUp() override { m_rx.Allocate(RX_RING_SIZE); }

    // Runs one receive event with these bytes waiting in the control.
    void Receive(const Bytes& bytes, short nCommEvent = COMM_EV_RECEIVE) {
        m_comm.m_nCommEvent = nCommEvent;
        m_comm.Arrive(bytes);
        ReceiveReplies(m_comm, m_rx, m_pending, m_bObserving, m_sink);
    }

    FakeComm m_comm;
    ReceiveRing m_rx;
    PendingCommand m_pending{2, CMD_START, DEVICE_ADDRESS, 0, 1234};
    bool m_bObserving = false;
    RecordingSink m_sink;
};

TEST_P(ReplyParserTest, Stream) {
    const ParseCase& c = GetParam();
    if (c.nLead > 0) {
        Receive(Bytes(static_cast<std::size_t>(c.nLead), 0x00));
        ASSERT_EQ(m_sink.m_strLog, "");
    }
    m_bObserving = c.bObservingBefore;
    for (const Bytes& batch : c.batches) Receive(batch, c.nCommEvent);

    EXPECT_EQ(m_sink.m_strLog, c.strLog);
    EXPECT_EQ(m_bObserving, c.bObservingAfter);
    EXPECT_EQ(m_pending.nSendCount, c.bPendingCleared ? 0 : 2);
    EXPECT_EQ(m_pending.byCode, c.bPendingCleared ? 0 : CMD_START);
    EXPECT_EQ(m_pending.byAddress, DEVICE_ADDRESS) << "clearing touches count and code only";
    EXPECT_EQ(m_pending.dwSentTick, 1234u);
    EXPECT_EQ(m_rx.Fill(), c.nFillAfter);
    EXPECT_EQ(static_cast<int>(m_comm.m_waiting.size()), c.nLeftInControl);
    EXPECT_EQ(m_comm.m_nInputLen, c.nLeftInControl > 0 ? -1 : 0);
    EXPECT_LT(m_comm.m_nLargestRead, RX_RING_SIZE) << "a read never exceeds the ring";
}

INSTANTIATE_TEST_SUITE_P(Replies, ReplyParserTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ParseCase>& info) {
                             return std::string(info.param.pszName);
                         });

TEST(ReceiveRingTest, FreeRunStopsAtBufferEndAndBeforeReader) {
    ReceiveRing rx;
    rx.Allocate(16);
    EXPECT_EQ(rx.ContiguousFree(), 15) << "last slot kept empty while the reader is at the start";
    rx.AdvanceWrite(10);
    rx.AdvanceRead(6);
    EXPECT_EQ(rx.Fill(), 4);
    EXPECT_EQ(rx.FreeSpace(), 11);
    EXPECT_EQ(rx.ContiguousFree(), 6) << "up to the end of the buffer";
    rx.AdvanceWrite(6);
    EXPECT_EQ(rx.m_pWrite, rx.m_pData) << "write wraps to the first byte";
    EXPECT_EQ(rx.ContiguousFree(), 5) << "up to one short of the reader";
    EXPECT_EQ(rx.Next(rx.m_pData + 15), rx.m_pData);
}

}  // namespace
