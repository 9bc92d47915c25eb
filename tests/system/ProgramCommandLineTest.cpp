// The built program's command line: with no display at all, --help and --version print and
// end and a wrong command line ends with status 2 before any window is tried; in a real window
// under Xvfb, the language follows the user's UI language and --lang.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>

#include "KorvellVersion.h"
#include "QStringPrinter.h"
#include "VirtualDisplay.h"

namespace {

// Starts the built programs as child processes and compares what they print, the status they end
// with and the title of the window they show with tables of expected values. The command-line
// tests go through one helper that strips the display variables, runs a program to its end and
// hands back its status and output. The language test instead keeps one Xvfb server up for all its
// rows, starts the program on it with a controlled locale, and reads the title from outside with
// xdotool. Each row's program must be gone before the next starts, because the window search goes
// by title and not by process.
constexpr int RUN_WAIT_MS = 30000;

// The status stays -1 when the program did not start or finish in time, and is -2 when it crashed.
// Neither equals a status the tests expect, 0 or 2, so such a run fails the comparison.
struct ProgramRun {
    int nExitCode = -1;
    QString out;
    QString err;
};

// Runs program with args where no display exists: no X, no Wayland, no platform chosen.
ProgramRun RunWithoutDisplay(const QString& program, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(var));
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.start(program, args);
    ProgramRun run;
    // False also when the program could not be started. The second wait reaps the killed child
    // before proc is destroyed.
    if (!proc.waitForFinished(RUN_WAIT_MS)) {
        proc.kill();
        proc.waitForFinished();
        run.err = "did not end";
        return run;
    }
    // An exit code means something only after a normal exit, so a crash gets a value of its own.
    run.nExitCode = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -2;
    run.out = QString::fromLocal8Bit(proc.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(proc.readAllStandardError());
    return run;
}

TEST(ProgramCommandLine, HelpVersionAndWrongOptionsNeedNoDisplay) {
    const struct {
        const char* name;
        QStringList args;
        int nExitCode;
        QString outStart;  // standard output starts with it
        QString errStart;  // standard error starts with it
    } rows[] = {
        {"--version", {"--version"}, 0, "korvell " KORVELL_VERSION "\n", ""},
        {"--help", {"--help"}, 0, "Usage: ", ""},
        {"an unknown option", {"--bogus"}, 2, "", "korvell: Unknown option 'bogus'.\nUsage: "},
        {"--port without its device",
         {"--port"},
         2,
         "",
         "korvell: Missing value after '--port'.\nUsage: "},
        {"a wrong language", {"--lang", "fr"}, 2, "", "korvell: --lang must be zh or en"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ProgramRun run = RunWithoutDisplay(QStringLiteral(KORVELL_PROGRAM), row.args);
        EXPECT_EQ(run.nExitCode, row.nExitCode) << run.err.toStdString();
        // Every string starts with the empty string, so an empty expectation needs its own check
        // that the stream stayed silent.
        if (row.outStart.isEmpty())
            EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        else
            EXPECT_TRUE(run.out.startsWith(row.outStart)) << run.out.toStdString();
        if (row.errStart.isEmpty())
            EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        else
            EXPECT_TRUE(run.err.startsWith(row.errStart)) << run.err.toStdString();
    }
}

TEST(ProgramCommandLine, HelpNamesEveryOption) {
    const ProgramRun run = RunWithoutDisplay(QStringLiteral(KORVELL_PROGRAM), {"--help"});
    for (const char* option : {"--help", "--version", "--port <DEVICE>", "--lang <zh|en>"})
        EXPECT_TRUE(run.out.contains(option)) << option;
}

TEST(ProgramCommandLine, SimulatorShowsTheSameVersion) {
    const ProgramRun run = RunWithoutDisplay(QStringLiteral(KORVELL_SENSOR_SIM), {"--version"});
    EXPECT_EQ(run.nExitCode, 0);
    // The whole output is compared, so anything printed beside the version line fails.
    EXPECT_EQ(run.out, "korvell-sensor-sim " KORVELL_VERSION "\n");
}

// The title of the first visible window named like the main window, polled until it shows or
// the program has ended.
QString WaitForWindowTitle(const QString& display, QProcess& korvell) {
    // The display goes into the environment of xdotool alone; the test process keeps its own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    const QDeadlineTimer deadline(RUN_WAIT_MS);
    while (!deadline.hasExpired() && korvell.state() == QProcess::Running) {
        QProcess search;
        search.setProcessEnvironment(env);
        // The pattern is the part both titles share, so the search finds the window in either
        // language and the caller's comparison tells which one it is.
        search.start(QStringLiteral("xdotool"),
                     {"search", "--onlyvisible", "--name", "SV-4405", "getwindowname"});
        search.waitForFinished(RUN_WAIT_MS);
        // No output means no match yet. The title is read as UTF-8 because it may be Chinese, and
        // trimmed of its line end.
        const QString title = QString::fromUtf8(search.readAllStandardOutput()).trimmed();
        if (!title.isEmpty())
            return title;
        korvell.waitForFinished(100);  // the pause between searches, cut short by an exit
    }
    // A null string matches no expected title, so a timeout or an early exit fails the caller's
    // comparison.
    return QString();
}

TEST(ProgramLanguage, WindowFollowsTheUserLanguageAndLang) {
    if (!VirtualDisplay::Installed() || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "Xvfb or xdotool missing (scripts/install-deps.sh installs them)";
    VirtualDisplay xvfb;
    const QString display = xvfb.Start(RUN_WAIT_MS);
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start: " << xvfb.Log().toStdString();

    const QString english = QStringLiteral("SV-4405 Pulse Sensor");
    const QString chinese = QStringLiteral("SV-4405脉搏传感器");
    // English is expected only from an English locale or --lang en; German, C and an unset locale
    // all give Chinese. LC_ALL outranks LANG, so en_GB over zh_CN gives English.
    const struct {
        const char* name;
        QStringList env;  // on top of a clean locale environment
        QStringList args;
        QString title;
    } rows[] = {
        {"LANG=en_US.UTF-8", {"LANG=en_US.UTF-8"}, {}, english},
        {"LANG=zh_CN.UTF-8", {"LANG=zh_CN.UTF-8"}, {}, chinese},
        {"LANG=de_DE.UTF-8", {"LANG=de_DE.UTF-8"}, {}, chinese},
        {"LANG=C.UTF-8", {"LANG=C.UTF-8"}, {}, chinese},
        {"LANG unset", {}, {}, chinese},
        {"LANG=C.UTF-8 with LANGUAGE=en_US", {"LANG=C.UTF-8", "LANGUAGE=en_US"}, {}, chinese},
        {"LC_ALL=en_GB.UTF-8 over LANG=zh_CN.UTF-8",
         {"LANG=zh_CN.UTF-8", "LC_ALL=en_GB.UTF-8"},
         {},
         english},
        {"--lang en over LANG=zh_CN.UTF-8", {"LANG=zh_CN.UTF-8"}, {"--lang", "en"}, english},
        {"--lang zh over LANG=en_US.UTF-8", {"LANG=en_US.UTF-8"}, {"--lang", "zh"}, chinese},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Inherited locale settings would decide rows that leave them out, such as "LANG unset".
        // An inherited platform choice could keep the window off the Xvfb display.
        for (const char* var :
             {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(var));
        // Split at the first equals sign: "LANG=en_US.UTF-8" sets LANG to en_US.UTF-8, and any
        // later equals sign stays in the value.
        for (const QString& assignment : row.env)
            env.insert(assignment.section('=', 0, 0), assignment.section('=', 1));
        env.insert(QStringLiteral("DISPLAY"), display);
        QProcess korvell;
        korvell.setProcessEnvironment(env);
        korvell.start(QStringLiteral(KORVELL_PROGRAM), row.args);
        ASSERT_TRUE(korvell.waitForStarted(RUN_WAIT_MS));
        // On a failure, "running" means the title was wrong or never came, and "ended" that the
        // program left by itself.
        EXPECT_EQ(WaitForWindowTitle(display, korvell), row.title)
            << (korvell.state() == QProcess::Running ? "running" : "ended")
            << ", standard error: " << korvell.readAllStandardError().toStdString()
            << "\nXvfb: " << xvfb.Log().toStdString();
        // Asked to end first and killed only if it does not, so that its window cannot answer the
        // next row's search.
        korvell.terminate();
        if (!korvell.waitForFinished(RUN_WAIT_MS)) {
            korvell.kill();
            korvell.waitForFinished(RUN_WAIT_MS);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A core application is enough: the windows belong to the child programs, so this process
    // needs no display itself.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
