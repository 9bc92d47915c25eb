// The recording options of the command line: --record with and without a folder, and
// --export-edf run as the program, with no display, on good and unusable files.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "CommandLine.h"

namespace {

// The folder is empty both without --record and with --record alone, so bRecord is what tells the
// two apart. The last case makes sure that an option following --record is not taken as its
// folder.
TEST(RecordOptions, RecordTakesAnOptionalFolder) {
    const struct {
        const char* name;
        QStringList args;
        bool bRecord;
        const char* folder;
    } cases[] = {
        {"absent", {"korvell"}, false, ""},
        {"default folder", {"korvell", "--record"}, true, ""},
        {"folder", {"korvell", "--record", "/data/pulse"}, true, "/data/pulse"},
        {"folder with =", {"korvell", "--record=/data/pulse"}, true, "/data/pulse"},
        {"next option is no folder", {"korvell", "--record", "--lang", "en"}, true, ""},
    };
    for (const auto& c : cases) {
        const CommandLineResult result = ParseCommandLine(c.args);
        EXPECT_EQ(result.nExitCode, -1) << c.name;
        EXPECT_EQ(result.options.bRecord, c.bRecord) << c.name;
        EXPECT_EQ(result.options.strRecordFolder, QString::fromUtf8(c.folder)) << c.name;
    }
}

constexpr char HEADER[] =
    "# program Korvell 1.0.0.1\n# port COM1 /dev/ttyS0\n# start 2026-12-14T09:45:12+00:00\n"
    "time_s,pressure,sample\n";

// Each case writes a file, runs the real program on it, and checks the exit code, a fragment of
// the message and whether an .edf appeared.
TEST(ExportEdf, ConvertsWithoutADisplayAndRefusesWhatItCannotUse) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray text;
        int nStatus;
        const char* message;  // in standard error
    } cases[] = {
        {"recording", QByteArray(HEADER) + "0.000,1,2\n# 0.001 stop\n0.010,3,4\n", 0,
         "2 measurements"},
        {"half last row", QByteArray(HEADER) + "0.000,1,2\n0.010,3,4\n0.020,5", 0,
         "warning: line 7: half last row skipped"},
        {"not a recording", "name,age\nx,1\n", 1, "not a Korvell recording"},
        {"truncated", "# program Korvell 1.0.0.1\n# po", 1, "no column line"},
        {"one measurement", QByteArray(HEADER) + "0.000,1,2\n", 1, "fewer than two"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString csv = dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".csv"));
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text);
        // Closing flushes the buffered text, which the child process must find on disk.
        file.close();
        QProcess korvell;
        // A platform that cannot start here: the conversion must not need one.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        korvell.setProcessEnvironment(env);
        korvell.start(QStringLiteral(KORVELL_PROGRAM), {QStringLiteral("--export-edf"), csv});
        ASSERT_TRUE(korvell.waitForFinished(10000));
        const QString err = QString::fromUtf8(korvell.readAllStandardError());
        // An exit code means something only after a normal exit, so a crash is caught here first.
        EXPECT_EQ(korvell.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(korvell.exitCode(), c.nStatus) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.message))) << err.toStdString();
        const QString edf = dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".edf"));
        // The output is expected beside the input under the same base name, and a refused file
        // must leave none behind.
        EXPECT_EQ(QFile::exists(edf), c.nStatus == 0);
    }
}

}  // namespace
