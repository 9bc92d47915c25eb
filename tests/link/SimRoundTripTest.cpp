// The link against the sensor simulator over a pseudo-terminal: replies parsed, commands
// answered, an unanswered command retransmitted.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include "CMSComm.h"
#include "CommandFrames.h"
#include "FakeTick.h"
#include "Protocol.h"
#include "ReplyParser.h"

namespace {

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
        m_sim.start(QStringLiteral(KORVELL_SIM_PATH),
                    {QStringLiteral("--rate"), QStringLiteral("500")});
        ASSERT_TRUE(m_sim.waitForStarted(WAIT_MS)) << m_sim.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_sim.canReadLine(); }, WAIT_MS));
        const QByteArray path = m_sim.readLine().trimmed();
        qputenv("KORVELL_COM9", path);

        m_rx.Allocate(RX_RING_SIZE);
        QObject::connect(&m_comm, &CMSComm::OnComm,
                         [this] { ReceiveReplies(m_comm, m_rx, m_pending, m_bObserving, m_sink); });
        m_comm.SetCommPort(SIM_PORT);
        m_comm.SetInBufferSize(RX_RING_SIZE);
        m_comm.SetInputMode(1);
        m_comm.SetSettings(QStringLiteral("256000,n,8,1"));
        m_comm.SetRThreshold(1);
        m_comm.SetInputLen(0);
        m_comm.SetDTREnable(true);
        m_comm.SetRTSEnable(true);
        m_comm.SetPortOpen(true);
    }

    void TearDown() override {
        m_comm.SetPortOpen(false);
        m_sim.terminate();
        m_sim.waitForFinished(WAIT_MS);
        qunsetenv("KORVELL_COM9");
    }

    bool Send(unsigned char code, unsigned char value = 0) {
        return SendCommand(m_comm, m_pending, code, DEVICE_ADDRESS, value);
    }

    // Lines the simulator logged for frames it received, so far.
    int CountReceived(const QByteArray& frameHex) {
        m_stderr += m_sim.readAllStandardError();
        return static_cast<int>(m_stderr.count(frameHex + '\n'));
    }

    QProcess m_sim;
    CMSComm m_comm;
    ReceiveRing m_rx;
    PendingCommand m_pending;
    bool m_bObserving = false;
    CountingSink m_sink;
    QByteArray m_stderr;
};

TEST_F(SimRoundTripTest, StartStreamsStopEndsUnansweredCalibrateSentThreeTimes) {
    FakeTick tick;
    ASSERT_TRUE(Send(CMD_START));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_sink.m_nMeasurements >= 100; }, WAIT_MS));
    EXPECT_TRUE(m_bObserving);
    EXPECT_EQ(m_sink.m_nUpdates, 1);
    EXPECT_EQ(m_pending.byCode, 0) << "data replies clear the start command";

    tick.Advance(COMMAND_SPACING_MS);
    ASSERT_TRUE(Send(CMD_STOP));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_bObserving; }, WAIT_MS));
    EXPECT_EQ(m_pending.byCode, 0);
    EXPECT_EQ(m_pending.nSendCount, 0);

    tick.Advance(COMMAND_SPACING_MS);
    ASSERT_TRUE(Send(CMD_CALIBRATE, 200));
    for (int i = 0; i < 60; ++i) {  // three seconds of the 50 ms timer
        tick.Advance(50);
        RetryPending(m_comm, m_pending);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return CountReceived("F0 2F 02 35 C8") >= 3; }, WAIT_MS));
    m_comm.SetPortOpen(false);
    m_sim.terminate();
    ASSERT_TRUE(m_sim.waitForFinished(WAIT_MS));
    EXPECT_EQ(CountReceived("F0 2F 02 35 C8"), 3);
    EXPECT_EQ(CountReceived("F0 2F 01 32"), 1);
    EXPECT_EQ(CountReceived("F0 2F 01 33"), 1);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
