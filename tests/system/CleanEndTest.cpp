// The ends the built program meets outside its window: a display that is named but not there,
// a second request to end while the first is handled, and the platform ending the process
// under an observation that is being recorded.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <utility>
#include <vector>

#include "PortLock.h"
#include "SimProcess.h"
#include "WaitFor.h"

namespace {

constexpr int WAIT_MS = 15000;
const char STOP_HEX[] = "F0 2F 01 33";
const char* const DISPLAY_VARIABLES[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

using Variables = std::vector<std::pair<const char*, QString>>;

// The test's environment without any display, with the variables given.
QProcessEnvironment EnvironmentWith(const Variables& variables) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : DISPLAY_VARIABLES) env.remove(QString::fromLatin1(name));
    for (const auto& [name, value] : variables) env.insert(QString::fromLatin1(name), value);
    return env;
}

// A display number no X server listens on here.
QString UnusedDisplay() {
    int n = 99;
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) ++n;
    return QStringLiteral(":%1").arg(n);
}

struct Ended {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int nCode = -1;
    QString err;
};

Ended RunToEnd(const Variables& variables) {
    QProcess korvell;
    korvell.setProcessEnvironment(EnvironmentWith(variables));
    korvell.start(QStringLiteral(KORVELL_PROGRAM), QStringList());
    if (!korvell.waitForFinished(WAIT_MS)) {
        korvell.kill();
        korvell.waitForFinished();
        return {QProcess::CrashExit, -1, QStringLiteral("did not end")};
    }
    return {korvell.exitStatus(), korvell.exitCode(),
            QString::fromLocal8Bit(korvell.readAllStandardError())};
}

TEST(UnusableDisplay, SaysWhatNoDisplayAtAllSaysAndLeavesWithStatusOne) {
    const Ended none = RunToEnd({});
    ASSERT_EQ(none.nCode, 1) << none.err.toStdString();
    ASSERT_EQ(none.err.count(u'\n'), 1) << none.err.toStdString();
    const struct {
        const char* name;
        Variables variables;
    } rows[] = {
        {"DISPLAY names no running server", {{"DISPLAY", UnusedDisplay()}}},
        {"Wayland asked for, without its plugin or its compositor",
         {{"QT_QPA_PLATFORM", QStringLiteral("wayland")},
          {"WAYLAND_DISPLAY", QStringLiteral("korvell-no-compositor")}}},
        {"a platform that is not installed",
         {{"QT_QPA_PLATFORM", QStringLiteral("nosuchplatform")}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Ended run = RunToEnd(row.variables);
        EXPECT_EQ(run.status, QProcess::NormalExit) << "no abort";
        EXPECT_EQ(run.nCode, 1);
        EXPECT_EQ(run.err, none.err);
    }
}

// Whether the process has its own handler for nSignal (SigCgt in /proc/PID/status).
bool Catches(qint64 nPid, int nSignal) {
    QFile status(QStringLiteral("/proc/%1/status").arg(nPid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (nSignal - 1)) & 1U;
    }
    return false;
}

// Every thread of the process stopped: a signal sent now waits for SIGCONT.
bool AllThreadsStopped(qint64 nPid) {
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(nPid));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& id : ids) {
        QFile stat(tasks.filePath(id + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype nState = line.lastIndexOf(')') + 2;  // after the command's name
        if (nState < 2 || nState >= line.size() || (line[nState] != 'T' && line[nState] != 't'))
            return false;
    }
    return !ids.isEmpty();
}

// What the toolkit says while it starts is held back in case it fails; when it starts, none of
// it may be lost.
TEST(UnusableDisplay, AStartThatWorksKeepsWhatTheToolkitSaid) {
    QProcess korvell;
    korvell.setProcessEnvironment(EnvironmentWith({{"QT_QPA_PLATFORM", QStringLiteral("offscreen")},
                                                   {"QT_DEBUG_PLUGINS", QStringLiteral("1")}}));
    korvell.start(QStringLiteral(KORVELL_PROGRAM), QStringList());
    ASSERT_TRUE(korvell.waitForStarted(WAIT_MS));
    ASSERT_EVENTUALLY(Catches(korvell.processId(), SIGTERM), WAIT_MS);
    korvell.terminate();
    ASSERT_TRUE(korvell.waitForFinished(WAIT_MS));
    const QString err = QString::fromLocal8Bit(korvell.readAllStandardError());
    EXPECT_TRUE(err.contains(QLatin1String("/plugins/platforms\" ..."))) << err.toStdString();
}

// Sends two requests to end so that the second certainly comes while the first is handled:
// both wait in the stopped program, one for its main thread and one for the process (two of
// one kind for the process would be merged into one).
TEST(SecondSignal, EndsTheProgramAtOnceWhileTheFirstIsHandled) {
    const struct {
        const char* name;
        int nFirst;
        int nSecond;  // 0: none
        bool bAtOnce;
    } rows[] = {
        {"Ctrl+C twice", SIGINT, SIGINT, true},
        {"SIGTERM twice", SIGTERM, SIGTERM, true},
        {"Ctrl+C, then SIGTERM", SIGINT, SIGTERM, true},
        {"one Ctrl+C ends it the clean way", SIGINT, 0, false},
        {"a closing terminal's hang-ups insist on nothing", SIGHUP, SIGHUP, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QProcess korvell;
        korvell.setProcessEnvironment(
            EnvironmentWith({{"QT_QPA_PLATFORM", QStringLiteral("offscreen")}}));
        korvell.start(QStringLiteral(KORVELL_PROGRAM), QStringList());
        ASSERT_TRUE(korvell.waitForStarted(WAIT_MS));
        const qint64 nPid = korvell.processId();
        ASSERT_EVENTUALLY(Catches(nPid, SIGINT) && Catches(nPid, SIGTERM), WAIT_MS);
        ::kill(static_cast<pid_t>(nPid), SIGSTOP);
        ASSERT_EVENTUALLY(AllThreadsStopped(nPid), WAIT_MS);
        ::syscall(SYS_tgkill, static_cast<pid_t>(nPid), static_cast<pid_t>(nPid), row.nFirst);
        if (row.nSecond != 0)
            ::kill(static_cast<pid_t>(nPid), row.nSecond);
        ::kill(static_cast<pid_t>(nPid), SIGCONT);
        ASSERT_TRUE(korvell.waitForFinished(WAIT_MS));
        const std::string err = korvell.readAllStandardError().toStdString();
        if (row.bAtOnce) {
            EXPECT_EQ(korvell.exitStatus(), QProcess::CrashExit) << "ended by the signal; " << err;
        } else {
            EXPECT_EQ(korvell.exitStatus(), QProcess::NormalExit) << err;
            EXPECT_EQ(korvell.exitCode(), 0) << err;
        }
    }
}

QStringList FilesIn(const QString& folder, const char* suffix) {
    return QDir(folder).entryList({QStringLiteral("*.") + QLatin1String(suffix)}, QDir::Files);
}

// The measurement rows of a CSV read plainly: "time,pressure,sample", three numbers; -1 when a
// row is not that or the file does not end with a whole line.
int PlainCsvRows(const QByteArray& text) {
    if (!text.endsWith('\n'))
        return -1;
    int nRows = 0;
    bool bColumns = false;
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (!bColumns) {
            bColumns = line == "time_s,pressure,sample";
            continue;
        }
        const QList<QByteArray> fields = line.split(',');
        bool bTime = false, bPressure = false, bSample = false;
        if (fields.size() != 3)
            return -1;
        fields[0].toDouble(&bTime);
        fields[1].toUInt(&bPressure);
        fields[2].toUInt(&bSample);
        if (!bTime || !bPressure || !bSample)
            return -1;
        ++nRows;
    }
    return nRows;
}

QByteArray LastLine(const QByteArray& text) {
    const QList<QByteArray> lines = text.trimmed().split('\n');
    return lines.isEmpty() ? QByteArray() : lines.last();
}

// Ended by the platform (the display connection lost, a fatal toolkit message), the program
// opens no box and starts no thread: the sensor hears its stop frame, the CSV is closed with
// that stop as its last line, the port is freed, and the EDF+ is left to --export-edf, as said
// on standard error.
TEST(PlatformEnd, StopsTheSensorClosesTheRecordingAndTheLine) {
    const struct {
        const char* name;
        QByteArray input;  // what the child is told to do
        QProcess::ExitStatus status;
        int nCode;  // for a normal exit
    } rows[] = {
        {"the display connection breaks (exit)", "exit\n", QProcess::NormalExit, 1},
        {"a fatal toolkit message (abort)", "fatal\n", QProcess::CrashExit, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        SimProcess sim;
        ASSERT_TRUE(sim.Start({"--rate", "1000"})) << sim.Stderr();
        const QString strPty = QString::fromStdString(sim.Path());

        QProcess child;
        child.setProcessEnvironment(EnvironmentWith(
            {{"QT_QPA_PLATFORM", QStringLiteral("offscreen")}, {"KORVELL_COM1", strPty}}));
        child.start(QStringLiteral(KORVELL_RECORD_CHILD), {folder.path()});
        ASSERT_TRUE(child.waitForStarted(WAIT_MS));
        // The recording's CSV, not the beats file beside it.
        const auto csvPath = [&] {
            for (const QString& name : FilesIn(folder.path(), "csv")) {
                if (!name.endsWith(QLatin1String("-beats.csv")))
                    return QDir(folder.path()).filePath(name);
            }
            return QString();
        };
        // Rows reach the disk within a second of their arrival.
        ASSERT_EVENTUALLY(!csvPath().isEmpty() && QFileInfo(csvPath()).size() > 4000, WAIT_MS)
            << child.readAllStandardError().toStdString();

        child.write(row.input);
        ASSERT_TRUE(child.waitForFinished(WAIT_MS)) << "a box or a wait at the end";
        const QString err = QString::fromLocal8Bit(child.readAllStandardError());
        EXPECT_EQ(child.exitStatus(), row.status) << err.toStdString();
        if (row.status == QProcess::NormalExit) {
            EXPECT_EQ(child.exitCode(), row.nCode) << err.toStdString();
        }

        EXPECT_EVENTUALLY(sim.CountReceived(STOP_HEX) == 1, WAIT_MS) << sim.Stderr();
        EXPECT_FALSE(QFile::exists(PortLockPath(strPty)));
        QFile csv(csvPath());
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        const QByteArray text = csv.readAll();
        EXPECT_GT(PlainCsvRows(text), 0);
        EXPECT_TRUE(LastLine(text).startsWith("# ") && LastLine(text).endsWith(" stop"))
            << LastLine(text).toStdString();
        EXPECT_TRUE(FilesIn(folder.path(), "edf").isEmpty()) << "no thread was left writing one";
        EXPECT_TRUE(err.contains(QStringLiteral("--export-edf ") + csvPath())) << err.toStdString();

        QProcess exporter;
        exporter.start(QStringLiteral(KORVELL_PROGRAM),
                       {QStringLiteral("--export-edf"), csvPath()});
        ASSERT_TRUE(exporter.waitForFinished(WAIT_MS));
        EXPECT_EQ(exporter.exitCode(), 0) << exporter.readAllStandardError().toStdString();
        EXPECT_EQ(FilesIn(folder.path(), "edf").size(), 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
