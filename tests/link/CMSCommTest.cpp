// The serial control against a real pseudo-terminal: settings, bytes, events, errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "CMSComm.h"
#include "PseudoTerminal.h"
#include "PtyLineState.h"
#include "SensorLine.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;

constexpr short PTY_PORT = 7;
constexpr short MISSING_PORT = 8;
constexpr int WAIT_MS = 3000;

class CMSCommTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_pty.IsOpen());
        qputenv("KORVELL_COM7", QByteArray::fromStdString(m_pty.SlavePath()));
        qputenv("KORVELL_COM8", "/dev/korvell-no-such-device");
    }
    void TearDown() override {
        qunsetenv("KORVELL_COM7");
        qunsetenv("KORVELL_COM8");
    }

    // The main window's line set-up, with other line settings where a case asks for them.
    static void Open(CMSComm& comm,
                     const QString& settings = QString::fromLatin1(SENSOR_LINE_SETTINGS)) {
        ConfigureSensorLine(comm, PTY_PORT);
        comm.SetSettings(settings);
        comm.SetPortOpen(true);
    }

    static Bytes AllByteValues() {
        Bytes bytes(256);
        for (int i = 0; i < 256; ++i)
            bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(255 - i);
        return bytes;
    }

    PseudoTerminal m_pty;
};

TEST_F(CMSCommTest, LineSettingsReachTheDevice) {
    const struct {
        const char* pszSettings;
        PtyLineState expected;
    } CASES[] = {
        // A pseudo-terminal forces 8 data bits without parity; rates and stop bits it keeps.
        {"256000,n,8,1", {256000, 8, 'n', 1}},
        {"9600,N,8,2", {9600, 8, 'n', 2}},
        {" 115200 , n , 8 , 1 ", {115200, 8, 'n', 1}},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.pszSettings);
        CMSComm comm;
        ASSERT_NO_THROW(Open(comm, QString::fromLatin1(c.pszSettings)));
        ASSERT_TRUE(comm.GetPortOpen());
        PtyLineState state;
        ASSERT_TRUE(ReadPtyLineState(m_pty.MasterFd(), state));
        EXPECT_EQ(state.nBaud, c.expected.nBaud);
        EXPECT_EQ(state.nDataBits, c.expected.nDataBits);
        EXPECT_EQ(state.chParity, c.expected.chParity);
        EXPECT_EQ(state.nStopBits, c.expected.nStopBits);
    }
}

TEST_F(CMSCommTest, SettingsPutWhileOpenApplyAtOnce) {
    CMSComm comm;
    Open(comm);
    comm.SetSettings(QStringLiteral("57600,n,8,1"));
    PtyLineState state;
    ASSERT_TRUE(ReadPtyLineState(m_pty.MasterFd(), state));
    EXPECT_EQ(state.nBaud, 57600u);
}

TEST_F(CMSCommTest, AllByteValuesPassBothWays) {
    CMSComm comm;
    Open(comm);
    QSignalSpy events(&comm, &CMSComm::OnComm);
    const Bytes bytes = AllByteValues();

    comm.SetOutput(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(m_pty.Read(bytes.size(), 2s), bytes);

    ASSERT_TRUE(m_pty.Write(bytes));
    EXPECT_TRUE(QTest::qWaitFor([&] { return comm.GetInBufferCount() == 256; }, WAIT_MS));
    ASSERT_GE(events.count(), 1);
    EXPECT_EQ(comm.GetCommEvent(), COMM_EV_RECEIVE);
    Bytes received(300);
    ASSERT_EQ(comm.GetInput(received.data(), 300), 256);
    received.resize(256);
    EXPECT_EQ(received, bytes);
    EXPECT_EQ(comm.GetInBufferCount(), 0);
}

// The descriptor this process has open on the device at path: the port's own, found the way
// the system lists it, so a test can see what waits in the line before the port takes it.
int OwnDescriptorOf(const std::string& path) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == path)
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}

// Waits, without running the event loop, until the line holds nBytes the port has not taken.
bool LineHolds(int fd, int nBytes) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
    int nWaiting = 0;
    while (::ioctl(fd, FIONREAD, &nWaiting) == 0 && nWaiting < nBytes) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return nWaiting == nBytes;
}

// A hold keeps what arrives in the line, however many writes bring it, and hands it over in
// one event once its time is up, never sooner; a read ends it at once. The bytes are written
// and found in the line while the event loop stands still, so how slowly a loaded machine
// writes them changes nothing: only the hold decides when the loop may deliver them.
TEST_F(CMSCommTest, HeldReceiveEventsComeAsOneWhenTheHoldEnds) {
    constexpr auto HOLD = 300ms;
    CMSComm comm;
    Open(comm);
    const int fd = OwnDescriptorOf(m_pty.SlavePath());
    ASSERT_GE(fd, 0);
    QSignalSpy events(&comm, &CMSComm::OnComm);
    Bytes received(64);
    ASSERT_TRUE(m_pty.Write({1}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.count() == 1; }, WAIT_MS));
    ASSERT_EQ(comm.GetInput(received.data(), 64), 1);

    QElapsedTimer clock;
    clock.start();
    comm.HoldReceiveFor(HOLD);
    for (unsigned char b = 2; b <= 6; ++b) ASSERT_TRUE(m_pty.Write({b}));
    ASSERT_TRUE(LineHolds(fd, 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.count() > 1; }, WAIT_MS));
    // QTimer never fires early; a little room for the clocks' own rounding.
    EXPECT_GE(clock.elapsed(), HOLD.count() - 5) << "the event came while the hold held";
    ASSERT_EQ(comm.GetInput(received.data(), 64), 5);
    EXPECT_EQ(Bytes(received.begin(), received.begin() + 5), (Bytes{2, 3, 4, 5, 6}));
    EXPECT_EQ(events.count(), 2) << "five writes, one event";

    comm.HoldReceiveFor(1h);
    ASSERT_TRUE(m_pty.Write({7}));
    ASSERT_TRUE(LineHolds(fd, 1));
    EXPECT_EQ(comm.GetInput(received.data(), 64), 0);  // nothing read yet: the read ends the hold
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.count() > 2; }, WAIT_MS));
    EXPECT_EQ(comm.GetInput(received.data(), 64), 1);
}

TEST_F(CMSCommTest, RThresholdZeroRaisesNoEvent) {
    CMSComm comm;
    Open(comm);
    comm.SetRThreshold(0);
    QSignalSpy events(&comm, &CMSComm::OnComm);
    ASSERT_TRUE(m_pty.Write({1, 2, 3}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return comm.GetInBufferCount() == 3; }, WAIT_MS));
    EXPECT_EQ(events.count(), 0);
}

TEST_F(CMSCommTest, InBufferCountClampedToShort) {
    CMSComm comm;
    Open(comm);
    const Bytes bytes(40000, 0x5A);
    std::thread writer([&] { m_pty.Write(bytes); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return comm.GetInBufferCount() == 32767; }, WAIT_MS));
    writer.join();
    Bytes received(bytes.size());
    int nTotal = 0;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            nTotal += comm.GetInput(received.data() + nTotal, 40000 - nTotal);
            return nTotal == 40000;
        },
        WAIT_MS));
    EXPECT_EQ(received, bytes);
}

TEST_F(CMSCommTest, FailingPropertyCallsThrowReadableErrors) {
    CMSComm open;
    Open(open);
    const struct {
        const char* pszName;
        std::function<void()> call;
        const char* pszExpected;
    } CASES[] = {
        {"missing device",
         [] {
             CMSComm comm;
             comm.SetCommPort(MISSING_PORT);
             comm.SetPortOpen(true);
         },
         "COM8 (/dev/korvell-no-such-device)：找不到设备"},
        {"busy port",
         [] {
             CMSComm comm;
             comm.SetCommPort(PTY_PORT);
             comm.SetPortOpen(true);
         },
         "被占用"},
        {"port number changed while open", [&] { open.SetCommPort(1); }, "串口打开时不能更改"},
        {"receive buffer changed while open", [&] { open.SetInBufferSize(100); },
         "串口打开时不能更改"},
        {"port number zero", [] { CMSComm().SetCommPort(0); }, "端口号 0 无效"},
        {"output while closed",
         [] {
             const unsigned char byte = 0;
             CMSComm().SetOutput(&byte, 1);
         },
         "串口未打开"},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.pszName);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const CommError& error) {
            EXPECT_NE(std::string(error.what()).find(c.pszExpected), std::string::npos)
                << error.what();
        }
    }
    EXPECT_TRUE(open.GetPortOpen()) << "a refused change leaves the open port alone";
}

TEST_F(CMSCommTest, SettingsTextChecked) {
    for (const char* pszSettings : {"9600,E,7,2", "115200,o,5,1.5", "4800,m,6,1", "1200,s,8,2"}) {
        SCOPED_TRACE(pszSettings);
        CMSComm comm;
        EXPECT_NO_THROW(comm.SetSettings(QString::fromLatin1(pszSettings)));
    }
    for (const char* pszSettings : {"", "256000,n,8", "256000,n,8,1,1", "fast,n,8,1", "0,n,8,1",
                                    "-9600,n,8,1", "256000,x,8,1", "256000,no,8,1", "256000,n,4,1",
                                    "256000,n,9,1", "256000,n,8,3", "256000,n,8,1.0"}) {
        SCOPED_TRACE(pszSettings);
        CMSComm comm;
        EXPECT_THROW(comm.SetSettings(QString::fromLatin1(pszSettings)), CommError);
    }
}

// The cable is pulled while the line is idle, or found pulled by a command being written.
TEST_F(CMSCommTest, UnplugClosesPortAndRaisesDeviceLostOnce) {
    for (const bool bSending : {false, true}) {
        SCOPED_TRACE(bSending ? "found by a write" : "found by the reader");
        PseudoTerminal pty;
        qputenv("KORVELL_COM7", QByteArray::fromStdString(pty.SlavePath()));
        CMSComm comm;
        Open(comm);
        QSignalSpy events(&comm, &CMSComm::OnComm);
        bool bOpenInHandler = true;
        QObject::connect(&comm, &CMSComm::OnComm, [&] { bOpenInHandler = comm.GetPortOpen(); });

        pty.CloseMaster();
        if (bSending) {
            const unsigned char STOP[] = {0xF0, 0x2F, 0x01, 0x33};
            EXPECT_THROW(comm.SetOutput(STOP, 4), CommError) << "a lost frame is no success";
            EXPECT_EQ(events.count(), 0) << "not raised inside the property call";
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return events.count() >= 1; }, WAIT_MS));
        EXPECT_EQ(comm.GetCommEvent(), COMM_EV_DEVICE_LOST);
        EXPECT_FALSE(bOpenInHandler) << "the port is already closed when the owner hears of it";
        EXPECT_FALSE(comm.GetPortOpen());
        EXPECT_FALSE(QTest::qWaitFor([&] { return events.count() > 1; }, 300))
            << "an error loop raises the event again";
    }
}

// A notice of data that is gone by the time the port reads it (another reader of the same line
// took it first, as a nested event loop can) is no loss of the device: the port stays open and
// goes on receiving. The rival watches the line with a notifier made before the port opens: the
// event loop hands out the notices of one wakeup in the order they were made, so the rival's
// reader empties the line before the port reads, every time and whatever the machine's load.
TEST_F(CMSCommTest, ReadFindingNothingAfterTheNoticeKeepsThePortOpen) {
    constexpr int WRITES = 20;
    const Bytes chunk(512, 0x5A);
    const int fdRival = ::open(m_pty.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fdRival, 0);
    std::size_t nRivalBytes = 0;
    auto rival = std::make_unique<QSocketNotifier>(fdRival, QSocketNotifier::Read);
    QObject::connect(rival.get(), &QSocketNotifier::activated, [&] {
        unsigned char buf[4096];
        ssize_t n;
        while ((n = ::read(fdRival, buf, sizeof buf)) > 0) nRivalBytes += static_cast<std::size_t>(n);
    });

    CMSComm comm;
    Open(comm);
    std::size_t nReceived = 0;
    bool bLost = false;
    QObject::connect(&comm, &CMSComm::OnComm, [&] {
        bLost |= comm.GetCommEvent() == COMM_EV_DEVICE_LOST;
        unsigned char buf[4096];
        while (comm.GetInBufferCount() > 0) nReceived += comm.GetInput(buf, sizeof buf);
    });
    // One write at a time, each taken before the next: each is a notice the port meets with
    // nothing left to read.
    for (int i = 1; i <= WRITES; ++i) {
        m_pty.Write(chunk);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return nRivalBytes + nReceived >= i * chunk.size(); }, WAIT_MS));
    }
    EXPECT_EQ(nReceived, 0U) << "the port read before its rival: its notices found data";
    EXPECT_TRUE(comm.GetPortOpen());
    EXPECT_FALSE(bLost);

    // Still receiving, now alone on the line.
    rival.reset();
    ::close(fdRival);
    m_pty.Write(Bytes(100, 0x11));
    EXPECT_TRUE(QTest::qWaitFor([&] { return nReceived >= 100; }, WAIT_MS));
    EXPECT_TRUE(comm.GetPortOpen());
    EXPECT_FALSE(bLost);
}

// More than the line takes at once is written; what the device does not take at once must
// still reach it, whether the port stays open or is closed or destroyed straight away (the stop
// frame sent as the window closes). The far end reads as a device would; the port gives a
// closing write the time the line needs for it, which a loaded machine's reader keeps up with.
TEST_F(CMSCommTest, OutputNotTakenAtOnceStillReachesTheDevice) {
    const struct {
        const char* name;
        std::function<void(std::unique_ptr<CMSComm>&, const std::atomic<bool>& bAllRead)> after;
    } CASES[] = {
        {"left open: sent as the device takes it",
         [](std::unique_ptr<CMSComm>& comm, const std::atomic<bool>& bAllRead) {
             EXPECT_TRUE(QTest::qWaitFor([&] { return bAllRead.load(); }, 60000));
             EXPECT_TRUE(comm->GetPortOpen());
         }},
        {"closed at once", [](std::unique_ptr<CMSComm>& comm,
                              const std::atomic<bool>&) { comm->SetPortOpen(false); }},
        {"destroyed at once",
         [](std::unique_ptr<CMSComm>& comm, const std::atomic<bool>&) { comm.reset(); }},
    };
    Bytes bytes(128 * 1024);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        PseudoTerminal pty;
        qputenv("KORVELL_COM7", QByteArray::fromStdString(pty.SlavePath()));
        Bytes received;
        std::atomic<bool> bAllRead{false};
        // Ends as soon as every byte is in; the long limit is for a loaded machine.
        std::thread reader([&] {
            received = pty.Read(bytes.size(), 60s);
            bAllRead = true;
        });
        auto comm = std::make_unique<CMSComm>();
        Open(*comm);
        comm->SetOutput(bytes.data(), static_cast<int>(bytes.size()));
        c.after(comm, bAllRead);
        reader.join();
        EXPECT_EQ(received.size(), bytes.size());
        EXPECT_TRUE(received == bytes);
    }
}

// A device that takes nothing more (its far end stopped reading) keeps a closing port waiting
// for a bounded time only: the window closes. A close that waits for ever never returns, and
// the test fails on its time limit.
TEST_F(CMSCommTest, CloseEndsThoughTheDeviceTakesNothing) {
    CMSComm comm;
    // At this rate the line needs a fraction of a second for what the device leaves unsent.
    Open(comm, QStringLiteral("4000000,n,8,1"));
    const Bytes bytes(128 * 1024, 0xA5);
    comm.SetOutput(bytes.data(), static_cast<int>(bytes.size()));
    QElapsedTimer clock;
    clock.start();
    comm.SetPortOpen(false);
    EXPECT_FALSE(comm.GetPortOpen());
    EXPECT_LT(clock.elapsed(), 30000) << "a close held up far beyond the line's time";
}

TEST(CMSCommPortNameTest, EnvironmentOverridesTheLinuxDefault) {
    qunsetenv("KORVELL_COM3");
    EXPECT_EQ(CMSComm::ResolvePortName(3), QStringLiteral("/dev/ttyS2"));
    EXPECT_EQ(CMSComm::DescribePort(1), QStringLiteral("COM1 (/dev/ttyS0)"));
    qputenv("KORVELL_COM3", "/dev/ttyUSB0");
    EXPECT_EQ(CMSComm::ResolvePortName(3), QStringLiteral("/dev/ttyUSB0"));
    qunsetenv("KORVELL_COM3");
}

}  // namespace
