// The built program ended from outside while it observes: by each signal that asks a process
// to end, and by its display going away. Each time the sensor must hear the stop frame and the
// port's lock file must go. Without any display it must say so and leave with status 1.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "DialogBuilder.h"
#include "DialogTemplates.h"
#include "PortLock.h"
#include "SimProcess.h"
#include "VirtualDisplay.h"
#include "WaitFor.h"
#include "resource.h"

namespace {

constexpr int WAIT_MS = 15000;
const char START_HEX[] = "F0 2F 01 32";
const char STOP_HEX[] = "F0 2F 01 33";

// Where a control of the main window is, in its pixels: from the template the window is built
// from, so the click follows the layout.
QPoint ControlCentre(int nID) {
    const DlgTemplate& tmpl = GetMainTemplate();
    for (int i = 0; i < tmpl.itemCount; ++i) {
        const DlgItemTemplate& item = tmpl.items[i];
        if (item.nID == nID)
            return MapDialogRect(item.x, item.y, item.cx, item.cy).center();
    }
    ADD_FAILURE() << "no control " << nID << " in the main window's template";
    return {};
}

bool RunTool(const QString& program, const QStringList& args, const QString& display,
             QByteArray* out = nullptr) {
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    proc.setProcessEnvironment(env);
    proc.start(program, args);
    if (!proc.waitForFinished(WAIT_MS))
        return false;
    if (out != nullptr)
        *out = proc.readAllStandardOutput();
    return proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
}

// Korvell on a virtual display, observing the simulator: the state each row starts from.
class QuitTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!VirtualDisplay::Installed() ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "Xvfb or xdotool missing (scripts/install-deps.sh installs them)";
        ASSERT_TRUE(m_tmp.isValid());
    }
    void TearDown() override {
        if (m_korvell.state() != QProcess::NotRunning) {
            m_korvell.kill();
            m_korvell.waitForFinished(WAIT_MS);
        }
        m_display.Stop();
        m_sim.Stop();
    }

    void StartObserving() {
        m_strDisplay = m_display.Start(WAIT_MS);
        ASSERT_FALSE(m_strDisplay.isEmpty())
            << "Xvfb did not start: " << m_display.Log().toStdString();

        // Each start has files of its own: the wait below must not find the last row's replies.
        ASSERT_TRUE(m_sim.Start(std::vector<std::string>{})) << m_sim.Stderr();
        const QString timestamps = QString::fromStdString(m_sim.TimestampsPath());
        const QString strPty = QString::fromStdString(m_sim.Path());
        m_strLock = PortLockPath(strPty);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("DISPLAY"), m_strDisplay);
        env.insert(QStringLiteral("KORVELL_COM1"), strPty);
        m_korvell.setProcessEnvironment(env);
        m_korvell.start(QStringLiteral(KORVELL_PROGRAM), QStringList());
        ASSERT_TRUE(m_korvell.waitForStarted(WAIT_MS));

        // The program's own top-level window (a child of the root window, shown): found by its
        // process, not by a title that other windows may share.
        QByteArray wid;
        ASSERT_EVENTUALLY(RunTool(QStringLiteral("xdotool"),
                                  {QStringLiteral("search"), QStringLiteral("--maxdepth"),
                                   QStringLiteral("1"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--pid"), QString::number(m_korvell.processId())},
                                  m_strDisplay, &wid),
                          WAIT_MS)
            << "standard error: " << m_korvell.readAllStandardError().toStdString()
            << "\nXvfb: " << m_display.Log().toStdString();
        m_strWindow = QString::fromLatin1(wid.split('\n').first());

        // One click each, however long the program takes to act on it: a second click on the
        // open button would close the port again.
        ASSERT_TRUE(Click(ControlCentre(IDC_OPEN_PORT)));
        ASSERT_EVENTUALLY(QFile::exists(m_strLock), WAIT_MS);
        ASSERT_TRUE(Click(ControlCentre(IDC_START)));
        ASSERT_EVENTUALLY(m_sim.CountReceived(START_HEX) > 0, WAIT_MS);
        // A fifth of a second of data replies: the first of them has set the observing flag,
        // and the stop frame will not fall within the 100 ms the sensor needs between commands.
        ASSERT_EVENTUALLY(ReplyLines(timestamps) >= 50, WAIT_MS);
        ASSERT_EQ(m_sim.CountReceived(STOP_HEX), 0);
    }

    bool Click(const QPoint& at) {
        return RunTool(QStringLiteral("xdotool"),
                       {QStringLiteral("mousemove"), QStringLiteral("--window"), m_strWindow,
                        QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                        QStringLiteral("1")},
                       m_strDisplay);
    }

    static int ReplyLines(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) : 0;
    }

    QTemporaryDir m_tmp;
    VirtualDisplay m_display;
    QProcess m_korvell;
    SimProcess m_sim;
    QString m_strDisplay;
    QString m_strWindow;
    QString m_strLock;
};

TEST_F(QuitTest, EveryWayOfBeingEndedStopsTheSensorAndFreesThePort) {
    const struct {
        const char* name;
        int nSignal;  // 0: the display goes away instead
        int nExitCode;
    } rows[] = {
        {"SIGTERM (logout, kill, a service manager)", SIGTERM, 0},
        {"SIGINT (Ctrl+C in its terminal)", SIGINT, 0},
        {"SIGHUP (its terminal closed)", SIGHUP, 0},
        // The toolkit ends the process itself then, with its own status.
        {"the display goes away", 0, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(StartObserving());
        if (row.nSignal != 0)
            ::kill(static_cast<pid_t>(m_korvell.processId()), row.nSignal);
        else
            m_display.Kill();
        ASSERT_TRUE(m_korvell.waitForFinished(WAIT_MS));
        EXPECT_EQ(m_korvell.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_korvell.exitCode(), row.nExitCode)
            << m_korvell.readAllStandardError().toStdString();
        EXPECT_EVENTUALLY(m_sim.CountReceived(STOP_HEX) == 1, WAIT_MS)
            << m_sim.Stderr() << m_korvell.readAllStandardError().toStdString();
        EXPECT_FALSE(QFile::exists(m_strLock)) << m_strLock.toStdString();
        TearDown();
    }
}

TEST(NoDisplayTest, SaysHowToRunItAndLeavesWithStatusOne) {
    QProcess korvell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    korvell.setProcessEnvironment(env);
    korvell.start(QStringLiteral(KORVELL_PROGRAM), QStringList());
    ASSERT_TRUE(korvell.waitForFinished(WAIT_MS));
    EXPECT_EQ(korvell.exitStatus(), QProcess::NormalExit) << "no abort";
    EXPECT_EQ(korvell.exitCode(), 1);
    const QString err = QString::fromUtf8(korvell.readAllStandardError());
    EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("DISPLAY")) && err.contains(QLatin1String("xvfb-run")))
        << err.toStdString();
    EXPECT_TRUE(korvell.readAllStandardOutput().isEmpty());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
