// The status line's blink and hold, driven tick by tick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandFrames.h"
#include "FakeComm.h"
#include "FakeTick.h"
#include "Protocol.h"
#include "ReplyBytes.h"
#include "ReplyParser.h"
#include "StatusLine.h"

namespace {

// Records what the state machine does to its label, one entry per operation.
class RecordingLabel : public StatusLabel {
public:
    void SetText(const std::string& text) override {
        m_strText = text;
        m_log.push_back("text:" + text);
    }
    void Show(bool bShow) override {
        m_bVisible = bShow;
        m_log.push_back(bShow ? "show" : "hide");
    }

    std::string m_strText;
    bool m_bVisible = true;
    std::vector<std::string> m_log;
};

constexpr DWORD TICK = 50;

}  // namespace

TEST(StatusLine, StartBlinksFiveTimesThenShowsTheFinalTextAfterTheHold) {
    RecordingLabel label;
    StatusLine line;
    DWORD now = 0xFFFFFF00;  // the hold runs across the counter's wrap
    line.SetStatus(label, "开始采集数据......", 5, "监测过程中......");
    EXPECT_EQ(label.m_strText, "开始采集数据......");

    for (int i = 0; i < 5; ++i) line.Step(label, now += TICK);
    const std::vector<std::string> blinks = {
        "text:开始采集数据......", "show", "hide", "show", "hide", "show"};
    EXPECT_EQ(label.m_log, blinks);
    EXPECT_EQ(line.m_nBlink, -1);
    const DWORD holdStart = now;

    // 1500 ms after the last step is not yet more than the hold.
    line.Step(label, holdStart + 1500);
    EXPECT_EQ(label.m_strText, "开始采集数据......");
    line.Step(label, holdStart + 1501);
    EXPECT_EQ(label.m_strText, "监测过程中......");
    EXPECT_EQ(line.m_nBlink, 0);
    EXPECT_TRUE(label.m_bVisible);
}

TEST(StatusLine, StopDuringBlinkingOrHoldDropsTheFinalTextAndKeepsVisibility) {
    for (int stepsBeforeStop : {2, 5}) {
        SCOPED_TRACE(stepsBeforeStop);
        RecordingLabel label;
        StatusLine line;
        DWORD now = 1000;
        line.SetStatus(label, "开始采集数据......", 5, "监测过程中......");
        for (int i = 0; i < stepsBeforeStop; ++i) line.Step(label, now += TICK);
        const bool visibleAtStop = label.m_bVisible;

        line.SetStatus(label, "监测过程被终止!", 0, nullptr);
        EXPECT_TRUE(line.m_strFinalStatus.empty());
        for (int i = 0; i < 60; ++i) line.Step(label, now += TICK);
        EXPECT_EQ(label.m_strText, "监测过程被终止!");
        EXPECT_EQ(label.m_bVisible, visibleAtStop);
        EXPECT_EQ(line.m_nBlink, 0);
    }
}

TEST(StatusLine, EvenCountStartsHiddenAndMissingFinalTextRepeatsTheText) {
    RecordingLabel label;
    StatusLine line;
    line.SetStatus(label, "x", 2, nullptr);
    EXPECT_EQ(line.m_strFinalStatus, "x");
    line.Step(label, 100);
    EXPECT_FALSE(label.m_bVisible);
    line.Step(label, 150);
    EXPECT_TRUE(label.m_bVisible);
}

namespace {

class NullSink : public ReplySink {
public:
    void OnMeasurement(const unsigned char*, int) override {}
    void UpdateControls() override {}
};

}  // namespace

// The start button's status line against a sensor that answers at some point or never: the
// timer's steps in the main window's order (retransmission, then the status line), with the
// real command record and receive step.
TEST(StatusLine, StartEndsWithSilentSensorTextOnlyWhenNothingAnswered) {
    const struct {
        const char* name;
        int nReplyAtTick;  // tick at which the sensor's reply arrives; -1: never
        Bytes reply;
        std::string strFinal;
        std::size_t nStartsWritten;
    } rows[] = {
        {"silent sensor", -1, {}, "传感器无响应!", 3},
        {"data reply at once", 2, DataReply(1000, 2000), "监测过程中......", 1},
        {"data reply after the last retry", 25, DataReply(1000, 2000), "监测过程中......", 3},
        {"an info reply is an answer too", 12, InfoReply(CMD_INFO), "监测过程中......", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeTick tick;
        FakeComm comm;
        ReceiveState state;
        PendingCommand& pending = state.m_pending;
        NullSink sink;
        RecordingLabel label;
        StatusLine line;

        ASSERT_TRUE(SendCommand(comm, pending, CMD_START, DEVICE_ADDRESS, 0));
        line.SetStatus(label, "开始采集数据......", 5, "监测过程中......");
        line.SetUnansweredStatus("传感器无响应!");
        for (int i = 1; i <= 60; ++i) {
            tick.Advance(TICK);
            if (i == row.nReplyAtTick) {
                comm.Arrive(row.reply);
                ReceiveReplies(comm, state, sink);
            }
            RetryPending(comm, pending);
            line.Step(label, tick.Now(), IsUnanswered(pending, CMD_START));
        }
        EXPECT_EQ(label.m_strText, row.strFinal);
        EXPECT_EQ(comm.m_written.size(), row.nStartsWritten);
        EXPECT_EQ(line.m_nBlink, 0);
    }
}

// Any other status (stop, a later start) drops the silent-sensor text: it belongs to one start.
TEST(StatusLine, SilentTextIsForgottenByTheNextStatus) {
    RecordingLabel label;
    StatusLine line;
    line.SetStatus(label, "开始采集数据......", 5, "监测过程中......");
    line.SetUnansweredStatus("传感器无响应!");
    line.SetStatus(label, "x", 1, "y");
    for (DWORD now = 50; now <= 2000; now += TICK) line.Step(label, now, true);
    EXPECT_EQ(label.m_strText, "y");
}
