// The report from inputs that are not what it hopes for: no pulse still gives a report that
// says so, a recording cut short is used with a warning, and a file it cannot read or
// write ends with one line naming it and no PDF, whole or partial, left behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "QStringPrinter.h"
#include "ReportFixture.h"

namespace {

void WriteText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text), text.size());
}

// 20 s of a sensor pressed on nothing: a level line.
void WriteFlatRecording(const QString& path) {
    QByteArray text =
        "# program Korvell 1.0.0.1\n# port COM1 /dev/ttyS0\n# start 2026-03-14T09:26:53+08:00\n"
        "time_s,pressure,sample\n";
    for (int i = 0; i < 20 * 250; ++i)
        text += QByteArray::number(i * 0.004, 'f', 3) + ",800,1000\n";
    WriteText(path, text);
}

// 30 s of pulse whose writer was killed in the middle of a row.
void WriteCutRecording(const QString& path) {
    WriteSimRecording(path.toStdString(), SimPulseSettings{}, 30);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("30.000,81");
}

TEST(PulseReportBadInput, ReportsWhatItCanAndNamesWhatItCannot) {
    const struct {
        const char* name;
        std::function<void(const QString& dir)> make;  // the inputs, in dir
        QStringList args;                              // "DIR" stands for dir
        int nExitCode;
        QString pdf;        // the report that must exist afterwards; empty: none at all
        QString errSays;    // in the program's lines on standard error
        QString textSays;   // in the report
        QString textLacks;  // not in the report
    } rows[] = {
        {"no pulse: a level line",
         [](const QString& dir) { WriteFlatRecording(dir + "/flat.csv"); },
         {"--report", "DIR/flat.csv"},
         0,
         "flat.pdf",
         "0 beats",
         "未检测到脉搏",
         "含义"},
        {"a half last row",
         [](const QString& dir) { WriteCutRecording(dir + "/cut.csv"); },
         {"--report", "DIR/cut.csv", "-o", "DIR/cut-report.pdf"},
         0,
         "cut-report.pdf",
         "warning: line",
         "Korvell 脉图报告",
         ""},
        {"an output folder that does not exist",
         [](const QString& dir) { WriteFlatRecording(dir + "/flat.csv"); },
         {"--report", "DIR/flat.csv", "-o", "DIR/none/out.pdf"},
         1,
         "",
         "none/out.pdf",
         "",
         ""},
        {"an output that is a folder",
         [](const QString& dir) {
             WriteFlatRecording(dir + "/flat.csv");
             QDir(dir).mkdir("out.pdf");
         },
         {"--report", "DIR/flat.csv", "-o", "DIR/out.pdf"},
         1,
         "",
         "out.pdf",
         "",
         ""},
        {"not a recording",
         [](const QString& dir) { WriteText(dir + "/notes.csv", "shopping list\nmilk\n"); },
         {"--report", "DIR/notes.csv"},
         1,
         "",
         "notes.csv",
         "",
         ""},
        {"a recording with no measurements",
         [](const QString& dir) {
             WriteText(dir + "/empty.csv", "# program Korvell 1.0.0.1\ntime_s,pressure,sample\n");
         },
         {"--report", "DIR/empty.csv"},
         1,
         "",
         "empty.csv",
         "",
         ""},
        {"a recording that is not there",
         [](const QString&) {},
         {"--report", "DIR/gone.csv"},
         1,
         "",
         "gone.csv",
         "",
         ""},
        {"--report without a recording", [](const QString&) {}, {"--report"}, 2, "", "", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        row.make(dir.path());
        const QStringList before =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QStringList args = row.args;
        args.replaceInStrings(QStringLiteral("DIR"), dir.path());
        const ToolRun run = RunKorvell(args);
        EXPECT_EQ(run.nExitCode, row.nExitCode) << run.err.toStdString();

        const QStringList lines = KorvellLines(run.err);
        if (row.nExitCode == 1) {
            EXPECT_EQ(lines.size(), 1) << run.err.toStdString();
        }
        if (!row.errSays.isEmpty()) {
            EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(row.errSays))
                << run.err.toStdString();
        }

        // Nothing but the report, when there is one, joins the inputs: no temporary file.
        QStringList expected = before;
        if (!row.pdf.isEmpty())
            expected << row.pdf;
        expected.sort();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), expected);
        if (row.pdf.isEmpty())
            continue;
        const QString text = PdfText(dir.filePath(row.pdf));
        EXPECT_TRUE(text.contains(row.textSays)) << text.toStdString();
        if (!row.textLacks.isEmpty()) {
            EXPECT_FALSE(text.contains(row.textLacks)) << text.toStdString();
        }
    }
}

}  // namespace
