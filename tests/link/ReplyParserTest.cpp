// The receive step and parse loop, fed through a fake control: one table of byte streams.
#include <gtest/gtest.h>

#include <string>

#include "FakeComm.h"
#include "ReplyBytes.h"
#include "ReplyParser.h"

namespace {

// Feeds scripted byte batches through FakeComm into ReceiveReplies and checks what comes out. Each
// ParseCase row becomes one run of the Stream test: its batches arrive one event at a time,
// RecordingSink turns the sink calls into a text log, and the log, the observing flag, the pending
// command and the bytes left over are compared with the row. A separate test drives ReceiveRing
// directly to pin down its wrapping arithmetic.
class RecordingSink : public ReplySink {
public:
    void OnMeasurement(const unsigned char* payload, int length) override {
        // A wrong length leaves this method before Append, so the measurement is also absent from
        // the log.
        ASSERT_EQ(length, 4);
        // Low byte first: 0x10, 0x27 gives 0x2710, which is 10000, and 0x00, 0x02 gives 512.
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

// One row: a name, the receive events' bytes and the sink calls they give; the rest is what
// differs from a plain row, set by name.
struct ParseCase {
    const char* pszName;
    std::vector<Bytes> batches;  // one receive event each
    std::string strLog;          // sink calls expected, in order
    bool bObservingAfter = false;
    bool bPendingCleared = true;
    int nFillAfter = 0;  // bytes left in the ring for the next event
    bool bObservingBefore = false;
    // The noise moves the ring's offsets before the real bytes come. With RX_RING_SIZE - 4, the
    // four header bytes fill the last slots and the data begins at slot 0.
    int nLead = 0;  // noise parsed away first, so the case starts this far in
    short nCommEvent = COMM_EV_RECEIVE;
    // Above 0 it also means the control must not have been touched: Stream then expects
    // SetInputLen never to have been called.
    int nLeftInControl = 0;

    ParseCase ObservingAfter() const { return With(&ParseCase::bObservingAfter, true); }
    ParseCase ObservingBefore() const { return With(&ParseCase::bObservingBefore, true); }
    ParseCase PendingKept() const { return With(&ParseCase::bPendingCleared, false); }
    ParseCase FillAfter(int n) const { return With(&ParseCase::nFillAfter, n); }
    ParseCase StartingAt(int n) const { return With(&ParseCase::nLead, n); }
    ParseCase Event(short n) const { return With(&ParseCase::nCommEvent, n); }
    ParseCase LeftInControl(int n) const { return With(&ParseCase::nLeftInControl, n); }

private:
    template <class T>
    ParseCase With(T ParseCase::*field, T value) const {
        // Works on a copy, so the setters can be chained on a temporary row in any order, each
        // keeping what the earlier ones set.
        ParseCase c = *this;
        c.*field = value;
        return c;
    }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in ParseCase's namespace; a
// failing row is then shown by name.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.pszName;
}

// n data replies with distinct values, all in one batch, and the sink log they give.
Bytes ManyDataReplies(int count) {
    Bytes stream;
    for (int i = 0; i < count; ++i) {
        // With 4000 replies the largest pressure is 3999 * 7 = 27993, which still fits the two
        // payload bytes.
        const Bytes reply = DataReply(static_cast<unsigned>(i * 7), static_cast<unsigned>(i));
        stream.insert(stream.end(), reply.begin(), reply.end());
    }
    return stream;
}

std::string ManyDataRepliesLog(int count) {
    // A single U, however many replies follow: only the first one switches observing on.
    std::string strLog = "U";
    for (int i = 0; i < count; ++i)
        strLog += " M" + std::to_string(i * 7) + "/" + std::to_string(i);
    return strLog;
}

// The last byte is the sum of the four payload bytes: 0x10 + 0x27 + 0x00 + 0x02 = 0x39. The bad
// one below is off by one.
const Bytes EXAMPLE = {0xF0, 0x1F, 0x05, 0x32, 0x10, 0x27, 0x00, 0x02, 0x39};
const Bytes EXAMPLE_BAD_SUM = {0xF0, 0x1F, 0x05, 0x32, 0x10, 0x27, 0x00, 0x02, 0x38};
constexpr int BIG_BATCH_REPLIES = 4000;  // 36,000 bytes: beyond the ring and a short count

std::vector<ParseCase> Cases() {
    // 40000 is above 32767, so a sample put together as a signed 16-bit value would show up as
    // negative in the log.
    const Bytes reply = DataReply(300, 40000);
    return {
        ParseCase{"ExampleReplyGives10000And512", {EXAMPLE}, "U M10000/512"}.ObservingAfter(),
        ParseCase{
            "BadChecksumClearsPendingAndStartsObservingButDeliversNothing", {EXAMPLE_BAD_SUM}, "U"}
            .ObservingAfter(),
        ParseCase{
            "EightBytesOfDataReplyConsumeNothing", {Bytes(reply.begin(), reply.begin() + 8)}, ""}
            .PendingKept()
            .FillAfter(8),
        ParseCase{"DataReplySplitOverTwoEventsDeliveredOnce",
                  {Bytes(reply.begin(), reply.begin() + 8), Bytes(reply.begin() + 8, reply.end())},
                  "U M300/40000"}
            .ObservingAfter(),
        ParseCase{"DataReplyWrappingBetweenHeaderAndData", {reply}, "U M300/40000"}
            .ObservingAfter()
            .StartingAt(RX_RING_SIZE - 4),
        ParseCase{"DataReplyWrappingAfterSyncByte", {reply}, "U M300/40000"}
            .ObservingAfter()
            .StartingAt(RX_RING_SIZE - 1),
        ParseCase{"DataReplyWrappingBeforeChecksum", {reply}, "U M300/40000"}
            .ObservingAfter()
            .StartingAt(RX_RING_SIZE - 8),
        ParseCase{"GarbageBeforeFrameSkipped",
                  {Join({{0x00, 0x1F, 0xF0, 0x55, 0x32, 0xFF}, reply})},
                  "U M300/40000"}
            .ObservingAfter(),
        ParseCase{"LoneSyncByteSkipped", {Join({{0xF0}, ShortReply(CMD_STOP)})}, "U"}
            .ObservingBefore(),
        ParseCase{"CalibrateCodeIsNoReplyAndKeepsPending", {ShortReply(CMD_CALIBRATE)}, ""}
            .PendingKept()
            .FillAfter(3),
        ParseCase{"Code0x30FailsFrameTest", {ShortReply(0x30)}, ""}.PendingKept().FillAfter(3),
        ParseCase{"Code0x3BFailsFrameTest", {ShortReply(0x3B)}, ""}.PendingKept().FillAfter(3),
        ParseCase{"ZeroReplyThenDataRepliesInOneBatch",
                  {Join({ShortReply(CMD_ZERO), DataReply(1, 2), DataReply(3, 4), DataReply(5, 6)})},
                  "U U M1/2 M3/4 M5/6"}
            .ObservingBefore()
            .ObservingAfter(),
        ParseCase{"StopReplyEndsObservation", {ShortReply(CMD_STOP)}, "U"}.ObservingBefore(),
        ParseCase{"StopReplyWhenNotObservingStillUpdatesControls", {ShortReply(CMD_STOP)}, "U"},
        ParseCase{"InfoAndDateRepliesClearPendingOnly",
                  {Join({InfoReply(CMD_INFO), InfoReply(CMD_DATE)})},
                  ""}
            .ObservingBefore()
            .ObservingAfter(),
        ParseCase{"InfoReplyCutShortWaits", {Bytes{0xF0, 0x1F, 0, CMD_INFO, 1, 2, 3}}, ""}
            .PendingKept()
            .FillAfter(7),
        ParseCase{"BatchLargerThanFreeSpaceAllDelivered",
                  {ManyDataReplies(BIG_BATCH_REPLIES)},
                  ManyDataRepliesLog(BIG_BATCH_REPLIES)}
            .ObservingAfter(),
        ParseCase{"OtherCommEventReadsNothing", {reply}, ""}
            .PendingKept()
            .Event(COMM_EV_DEVICE_LOST)
            .LeftInControl(9),
    };
}

class ReplyParserTest : public testing::TestWithParam<ParseCase> {
protected:
    void SetUp() override {
        // Count, code and tick start out non-zero, so the checks can tell a cleared field from one
        // left alone.
        m_state.m_pending = PendingCommand{2, CMD_START, DEVICE_ADDRESS, 0, 1234};
    }

    // Runs one receive event with these bytes waiting in the control.
    void Receive(const Bytes& bytes, short nCommEvent = COMM_EV_RECEIVE) {
        m_comm.m_nCommEvent = nCommEvent;
        m_comm.Arrive(bytes);
        ReceiveReplies(m_comm, m_state, m_sink);
    }

    FakeComm m_comm;
    ReceiveState m_state;
    RecordingSink m_sink;
};

TEST_P(ReplyParserTest, Stream) {
    const ParseCase& c = GetParam();
    if (c.nLead > 0) {
        // Always sent as a receive event, whatever the row's own event is, since the noise has to
        // pass through the ring.
        Receive(Bytes(static_cast<std::size_t>(c.nLead), 0x00));
        ASSERT_EQ(m_sink.m_strLog, "");
    }
    // Set after the noise, so the row's own batches are the first to meet this flag.
    m_state.m_bObserving = c.bObservingBefore;
    for (const Bytes& batch : c.batches) Receive(batch, c.nCommEvent);

    EXPECT_EQ(m_sink.m_strLog, c.strLog);
    EXPECT_EQ(m_state.m_bObserving, c.bObservingAfter);
    EXPECT_EQ(m_state.m_pending.nSendCount, c.bPendingCleared ? 0 : 2);
    EXPECT_EQ(m_state.m_pending.byCode, c.bPendingCleared ? 0 : CMD_START);
    EXPECT_EQ(m_state.m_pending.byAddress, DEVICE_ADDRESS)
        << "clearing touches count and code only";
    EXPECT_EQ(m_state.m_pending.dwSentTick, 1234u);
    EXPECT_EQ(m_state.m_rx.Fill(), c.nFillAfter);
    EXPECT_EQ(static_cast<int>(m_comm.m_waiting.size()), c.nLeftInControl);
    // 0 shows that the receive step set the input length before reading; -1 is the fake's initial
    // value, kept when the event is ignored.
    EXPECT_EQ(m_comm.m_nInputLen, c.nLeftInControl > 0 ? -1 : 0);
    EXPECT_LT(m_comm.m_nLargestRead, RX_RING_SIZE) << "a read never exceeds the ring";
}

INSTANTIATE_TEST_SUITE_P(Replies, ReplyParserTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ParseCase>& info) {
                             // Becomes part of the test's name, so row names must be unique and
                             // hold only letters, digits and underscores.
                             return std::string(info.param.pszName);
                         });

// Traced with 16 slots: writer at 10 and reader at 6 leave 16 - 4 - 1 = 11 free, of which only
// slots 10 to 15 lie in one piece. Six more bytes bring the writer to 0, where slots 0 to 4 are
// free; slot 5 stays empty, or a full ring would look like an empty one.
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
    EXPECT_EQ(rx.WriteOffset(), 0) << "write wraps to the first byte";
    EXPECT_EQ(rx.ContiguousFree(), 5) << "up to one short of the reader";
    rx.ResetTo(15);
    rx.AdvanceRead(1);
    EXPECT_EQ(rx.ReadOffset(), 0);
}

}  // namespace
