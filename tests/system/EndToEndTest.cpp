// The whole program in one process against the sensor simulator on a pseudo-terminal: the main
// window offscreen, driven by clicks, reading a real stream; and the line pulled from under it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

#include "CKorvellDlg.h"
#include "DialogBuilder.h"
#include "MessageBox.h"
#include "SimProcess.h"
#include "Tick.h"
#include "WaitFor.h"
#include "resource.h"

namespace {

constexpr int WAIT_MS = 10000;
// The simulator drops its line a few seconds after it starts; the rest is for a busy machine.
constexpr int DROP_WAIT_MS = 15000;

const char START_HEX[] = "F0 2F 01 32";
const char STOP_HEX[] = "F0 2F 01 33";
const char ZERO_HEX[] = "F0 2F 01 34";

// What the screen shows of widget w: the window's own backing store, not a fresh paint, so a
// value that never reached the screen is not found here.
QImage OnScreen(QWidget* w) {
    QWidget* top = w->window();
    const QRect rc(w->mapTo(top, QPoint(0, 0)), w->size());
    return top->screen()
        ->grabWindow(top->winId(), rc.x(), rc.y(), rc.width(), rc.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

int CountWhite(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == qRgb(255, 255, 255);
    return n;
}

// How many times the event loop wakes within a stretch of wall time while it waits for events.
// A descriptor left watched after its device hung up is ready at once at every turn, and so is a
// timer re-armed without pause: either wakes it thousands of times, even when a busy machine
// gives it a small share of a core. The window's own timers wake it a few times. A busy machine
// can only make either count smaller.
int Wakeups(std::chrono::milliseconds period) {
    bool bDone = false;
    QTimer::singleShot(period, [&] { bDone = true; });
    int nWakeups = 0;
    while (!bDone) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ++nWakeups;
    }
    return nWakeups;
}

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxInterceptor([this](const MessageBoxCall& call) { m_boxes.push_back(call); });
        ASSERT_TRUE(m_tmp.isValid());
    }
    void TearDown() override {
        // The window goes first: it may still hand the sensor a stop frame.
        m_dlg.reset();
        m_sim.Stop();
        SetMessageBoxInterceptor({});
        qunsetenv("KORVELL_COM1");
    }

    // Starts the simulator and points COM1 at the given name (default: the line it prints).
    void StartSim(const std::vector<std::string>& args, const std::string& com1 = {}) {
        ASSERT_TRUE(m_sim.Start(args)) << m_sim.Stderr();
        qputenv("KORVELL_COM1", QByteArray::fromStdString(com1.empty() ? m_sim.Path() : com1));
    }
    void CreateWindow() {
        m_dlg = std::make_unique<CKorvellDlg>();
        m_dlg->CreateAndInit();
        m_dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    }

    template <class T = QWidget>
    T* Item(int nID) const {
        return qobject_cast<T*>(GetDlgItem(m_dlg.get(), nID));
    }
    QString Text(int nID) const {
        if (auto* button = Item<QPushButton>(nID))
            return button->text();
        return Item<QLabel>(nID)->text();
    }
    // A click as the user makes it. Commands closer than the pacing interval are dropped by
    // design, so a command click first waits until the previous frame is old enough.
    void Click(int nID) {
        ASSERT_EVENTUALLY(GetTickCount() - m_dlg->GetPending().dwSentTick > COMMAND_SPACING_MS,
                          WAIT_MS);
        QTest::mouseClick(Item(nID), Qt::LeftButton);
    }
    void OpenAndStart() {
        ASSERT_NO_FATAL_FAILURE(Click(IDC_OPEN_PORT));
        ASSERT_EQ(Text(IDC_OPEN_PORT), "关闭串口");
        ASSERT_NO_FATAL_FAILURE(Click(IDC_START));
        ASSERT_EVENTUALLY(m_dlg->IsObserving(), WAIT_MS);
    }

    QTemporaryDir m_tmp;
    SimProcess m_sim;
    std::unique_ptr<CKorvellDlg> m_dlg;
    std::vector<MessageBoxCall> m_boxes;
};

TEST_F(EndToEndTest, ObservationShowsPressureAndTraceUntilStopped) {
    ASSERT_NO_FATAL_FAILURE(StartSim({}));
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    QWidget* field = Item(IDC_PRESSURE);
    CWaveView& view = m_dlg->GetWaveView();
    const QImage readoutBefore = OnScreen(field);
    ASSERT_EQ(CountWhite(OnScreen(&view)), 0);

    ASSERT_NO_FATAL_FAILURE(OpenAndStart());
    EXPECT_GE(m_sim.CountReceived(START_HEX), 1);

    // The simulator's pressure stands far from zero; the readout and the trace follow it.
    ASSERT_EVENTUALLY(m_dlg->GetPressure() > 500, WAIT_MS);
    ASSERT_EVENTUALLY(OnScreen(field) != readoutBefore, WAIT_MS);
    EXPECT_GT(CountWhite(OnScreen(field)), 50);
    ASSERT_EVENTUALLY(CountWhite(OnScreen(&view)) > 200, WAIT_MS);

    // Zero: the sensor starts its pressure afresh from nothing and keeps streaming.
    const QImage readoutStreaming = OnScreen(field);
    ASSERT_NO_FATAL_FAILURE(Click(IDC_ZERO));
    ASSERT_EVENTUALLY(m_sim.CountReceived(ZERO_HEX) >= 1, WAIT_MS);
    ASSERT_EVENTUALLY(m_dlg->GetPressure() < 100, WAIT_MS);
    ASSERT_EVENTUALLY(OnScreen(field) != readoutStreaming, WAIT_MS);
    ASSERT_EVENTUALLY(m_dlg->IsObserving(), WAIT_MS);

    // Stop: the sensor's stop reply ends the observation.
    ASSERT_NO_FATAL_FAILURE(Click(IDC_STOP));
    EXPECT_EQ(Text(IDC_STATUS), "监测过程被终止!");
    ASSERT_EVENTUALLY(!m_dlg->IsObserving(), WAIT_MS);
    EXPECT_GE(m_sim.CountReceived(STOP_HEX), 1);
    EXPECT_EQ(m_dlg->GetPending().byCode, 0) << "the stop reply clears the pending command";
    EXPECT_TRUE(m_boxes.empty());
}

// The status line's hold ends by saying whether the sensor answered the start at all.
TEST_F(EndToEndTest, StatusAfterStartSaysWhetherTheSensorAnswered) {
    const struct {
        const char* name;
        std::vector<std::string> simArgs;
        const char* finalText;
    } rows[] = {
        {"the sensor ignores every start sent", {"--ignore", "3"}, "传感器无响应!"},
        {"the sensor answers", {}, "监测过程中......"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_dlg.reset();
        m_sim.Stop();
        ASSERT_NO_FATAL_FAILURE(StartSim(row.simArgs));
        ASSERT_NO_FATAL_FAILURE(CreateWindow());
        ASSERT_NO_FATAL_FAILURE(Click(IDC_OPEN_PORT));
        ASSERT_NO_FATAL_FAILURE(Click(IDC_START));
        EXPECT_EQ(Text(IDC_STATUS), "开始采集数据......");
        ASSERT_EVENTUALLY(Text(IDC_STATUS) == row.finalText, WAIT_MS);
        EXPECT_EQ(m_dlg->GetStatusLine().m_nBlink, 0);
    }
    EXPECT_TRUE(m_boxes.empty());
}

// The line goes away under a running observation: the window says so on its status line,
// offers to open again and stays idle; putting the sensor back resumes.
TEST_F(EndToEndTest, LostLineResetsThePortQuietlyAndIdles) {
    const struct {
        const char* name;
        std::vector<std::string> simArgs;
        std::function<void(SimProcess&)> pull;  // null: the simulator drops by itself
    } rows[] = {
        {"the sensor drops the line", {"--drop-after", "3"}, {}},
        {"the simulator is killed", {}, [](SimProcess& sim) { sim.Kill(); }},
    };
    // A stable name, as a USB adapter keeps its device name when it is plugged back in.
    const std::string link = m_tmp.filePath(QStringLiteral("ttySV4405")).toStdString();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_dlg.reset();
        m_sim.Stop();
        m_boxes.clear();
        std::vector<std::string> simArgs = row.simArgs;
        simArgs.insert(simArgs.end(), {"--link", link});
        ASSERT_NO_FATAL_FAILURE(StartSim(simArgs, link));
        ASSERT_NO_FATAL_FAILURE(CreateWindow());
        ASSERT_NO_FATAL_FAILURE(OpenAndStart());

        if (row.pull)
            row.pull(m_sim);
        ASSERT_EVENTUALLY(Text(IDC_OPEN_PORT) == "打开串口", DROP_WAIT_MS);
        EXPECT_EQ(Text(IDC_STATUS), "串口连接已断开!");
        EXPECT_FALSE(m_dlg->IsObserving());
        EXPECT_FALSE(m_dlg->GetComm().GetPortOpen());
        EXPECT_FALSE(Item(IDC_START)->isEnabled());
        EXPECT_TRUE(m_boxes.empty()) << "a lost line is no error to click away";

        // A line left watched after it hung up wakes the loop at every turn; a closed one
        // leaves it asleep but for the window's own timers.
        EXPECT_LT(Wakeups(std::chrono::milliseconds(500)), 100);

        // Plugged back in under the same name: open and start work as the first time.
        m_sim.Stop();
        ASSERT_NO_FATAL_FAILURE(StartSim({"--link", link}, link));
        ASSERT_NO_FATAL_FAILURE(OpenAndStart());
        EXPECT_TRUE(m_boxes.empty());
    }
}

}  // namespace
