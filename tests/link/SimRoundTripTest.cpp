// The link against the sensor simulator over a pseudo-terminal: replies parsed, commands
// answered, an unanswered command retransmitted.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "CMSComm.h"
#include "CommandFrames.h"
#include "FakeTick.h"
#include "Protocol.h"
#include "ReplyParser.h"
#include "SensorLine.h"
#include "SimProcess.h"

namespace {

// Runs the real control against a simulator process. SetUp starts the simulator, points the port
// at its terminal and connects OnComm to ReceiveReplies, which updates the state and the counting
// sink. The test moves a fake clock for command spacing and retries, while qWaitFor waits in real
// time for the simulator's side.
constexpr short SIM_PORT = 9;
constexpr int WAIT_MS = 5000;

class CountingSink : public ReplySink {
public:
    void OnMeasurement(const unsigned char*, int length) override {
        if (length == 4)
            ++m_nMeasurements;
    }
    void UpdateControls() override { ++m_nUpdates; }

    int m_nMeasurements = 0;
    int m_nUpdates = 0;
};

// The main window's share of the link: the ring, the record, the flag and the handler.
class SimRoundTripTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sim.Start({"--rate", "500"}));
        // Has to be set before the port is opened, and its number must match SIM_PORT.
        qputenv("KORVELL_COM9", QByteArray::fromStdString(m_sim.Path()));

        QObject::connect(&m_comm, &CMSComm::OnComm,
                         [this] { ReceiveReplies(m_comm, m_state, m_sink); });
        ConfigureSensorLine(m_comm, SIM_PORT);
        m_comm.SetPortOpen(true);
    }

    void TearDown() override {
        m_comm.SetPortOpen(false);
        m_sim.Stop();
        qunsetenv("KORVELL_COM9");
    }

    bool Send(unsigned char code, unsigned char value = 0) {
        return SendCommand(m_comm, m_pending, code, DEVICE_ADDRESS, value);
    }

    SimProcess m_sim;
    CMSComm m_comm;
    ReceiveState m_state;
    // Both references bind into m_state, so they must be declared after it.
    PendingCommand& m_pending = m_state.m_pending;
    bool& m_bObserving = m_state.m_bObserving;
    CountingSink m_sink;
};

TEST_F(SimRoundTripTest, StartStreamsStopEndsUnansweredCalibrateSentThreeTimes) {
    FakeTick tick;
    ASSERT_TRUE(Send(CMD_START));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_sink.m_nMeasurements >= 100; }, WAIT_MS));
    EXPECT_TRUE(m_bObserving);
    // A hundred measurements but one update: only the first reply changes the observing state.
    EXPECT_EQ(m_sink.m_nUpdates, 1);
    EXPECT_EQ(m_pending.byCode, 0) << "data replies clear the start command";

    tick.Advance(COMMAND_SPACING_MS);
    ASSERT_TRUE(Send(CMD_STOP));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_bObserving; }, WAIT_MS));
    EXPECT_EQ(m_pending.byCode, 0);
    EXPECT_EQ(m_pending.nSendCount, 0);

    tick.Advance(COMMAND_SPACING_MS);
    ASSERT_TRUE(Send(CMD_CALIBRATE, 200));
    // 60 steps of 50 ms pass on the fake clock without sleeping.
    for (int i = 0; i < 60; ++i) {  // three seconds of the 50 ms timer
        tick.Advance(50);
        RetryPending(m_comm, m_pending);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return m_sim.CountReceived("F0 2F 02 35 C8") >= 3; }, WAIT_MS));
    // The exact counts are taken only after the simulator has stopped, so a fourth frame arriving
    // late would not be missed.
    m_comm.SetPortOpen(false);
    m_sim.Stop();
    ASSERT_FALSE(m_sim.IsRunning());
    EXPECT_EQ(m_sim.CountReceived("F0 2F 02 35 C8"), 3);
    // Start and stop were answered, so neither was sent again.
    EXPECT_EQ(m_sim.CountReceived("F0 2F 01 32"), 1);
    EXPECT_EQ(m_sim.CountReceived("F0 2F 01 33"), 1);
}

}  // namespace
