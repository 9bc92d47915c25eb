// korvell --analyse FILE.csv as a user runs it: the beats file beside the recording, read back
// by a plain parser, the summary, and one line and status 1 for what is not a recording.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include "QStringPrinter.h"

namespace {

constexpr int RUN_WAIT_MS = 60000;

struct ProgramRun {
    int nExitCode = -1;
    QString out;
    QString err;
};

ProgramRun Analyse(const QStringList& args) {
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    proc.setProcessEnvironment(env);
    proc.start(QStringLiteral(KORVELL_PROGRAM), args);
    ProgramRun run;
    if (!proc.waitForFinished(RUN_WAIT_MS)) {
        proc.kill();
        proc.waitForFinished();
        return run;
    }
    run.nExitCode = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -2;
    run.out = QString::fromLocal8Bit(proc.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(proc.readAllStandardError());
    return run;
}

// A recording as Korvell writes one, its pulse the real arterial pressure of the test data
// scaled to the sensor's raw units, handed over in eights as an adapter does.
QString WriteRecording(const QString& strDir, const QString& strName, bool bCutShort = false) {
    QFile in(QStringLiteral(KORVELL_PULSE_DATA "/abp-3975656_0013.csv"));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    const QString strPath = strDir + "/" + strName;
    QFile out(strPath);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    QTextStream text(&out);
    text << "# program Korvell 1.0.0.1\n# port COM1 /dev/ttyS0\n# start 2026-12-15T10:00:00+08:00\n"
            "time_s,pressure,sample\n";
    in.readLine();
    long n = 0;
    while (!in.atEnd()) {
        const QList<QByteArray> fields = in.readLine().trimmed().split(',');
        if (fields.size() != 2)
            continue;
        const double raw = std::clamp(400.0 + (fields[1].toDouble() - 40.0) * 30.0, 0.0, 65535.0);
        const double dArrival = static_cast<double>((n / 8) * 8 + 7) / 125.0;
        text << QString::number(dArrival, 'f', 3) << ",1200," << static_cast<int>(raw) << "\n";
        ++n;
    }
    if (bCutShort)
        text << "145.1";
    return strPath;
}

// The beats file's rows as a plain CSV reader sees them: column name to text.
QList<QMap<QString, QString>> ReadBeats(const QString& strPath) {
    QFile file(strPath);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << strPath.toStdString();
    QStringList columns;
    QList<QMap<QString, QString>> rows;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith('#') || line.isEmpty())
            continue;
        const QStringList fields = line.split(',');
        if (columns.isEmpty()) {
            columns = fields;
            continue;
        }
        EXPECT_EQ(fields.size(), columns.size()) << line.toStdString();
        QMap<QString, QString> row;
        for (int i = 0; i < columns.size() && i < fields.size(); ++i) row[columns[i]] = fields[i];
        rows << row;
    }
    EXPECT_EQ(columns.value(0), "beat");
    EXPECT_EQ(columns.value(26), "flags");
    return rows;
}

TEST(AnalyseCommand, WritesTheBeatsAndASummary) {
    QTemporaryDir dir;
    for (const bool bCutShort : {false, true}) {
        SCOPED_TRACE(bCutShort ? "cut short" : "whole");
        const QString csv = WriteRecording(dir.path(), bCutShort ? "cut.csv" : "rec.csv", bCutShort);
        const ProgramRun run = Analyse({"--analyse", csv});
        ASSERT_EQ(run.nExitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.err.contains("warning"), bCutShort) << run.err.toStdString();
        const QString beats = csv.chopped(4) + "-beats.csv";
        const QList<QMap<QString, QString>> rows = ReadBeats(beats);
        int nAccepted = 0;
        for (const auto& row : rows) {
            if (!row["flags"].isEmpty())
                continue;
            ++nAccepted;
            // An accepted beat has its rate-making interval and its height; its onset lies on
            // the recording's own time axis.
            EXPECT_FALSE(row["h1"].isEmpty());
            EXPECT_GT(row["onset_s"].toDouble(), 20.0);
            EXPECT_LT(row["end_s"].toDouble(), 135.0);
        }
        EXPECT_GE(nAccepted, 100);
        EXPECT_TRUE(run.out.contains(QStringLiteral("%1 accepted").arg(nAccepted))) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains("mean rate: ")) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains("best pressure: -- (too little pressure change)")) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains("sample rate: ")) << run.out.toStdString();
    }
}

TEST(AnalyseCommand, FixedRateIsStatedInTheBeatsFile) {
    QTemporaryDir dir;
    const QString csv = WriteRecording(dir.path(), "rec.csv");
    ASSERT_EQ(Analyse({"--analyse", csv, "--sample-rate", "125"}).nExitCode, 0);
    QFile beats(dir.path() + "/rec-beats.csv");
    ASSERT_TRUE(beats.open(QIODevice::ReadOnly));
    EXPECT_TRUE(beats.readAll().contains("# sample_rate 125.000 Hz fixed"));
}

TEST(AnalyseCommand, WhatIsNotARecordingEndsWithOneLine) {
    QTemporaryDir dir;
    QFile text(dir.path() + "/notes.csv");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("shopping list\nmilk,eggs\n");
    text.close();
    QFile header(dir.path() + "/empty.csv");
    ASSERT_TRUE(header.open(QIODevice::WriteOnly));
    header.write("# program Korvell 1.0.0.1\ntime_s,pressure,sample\n");
    header.close();
    const struct {
        const char* name;
        QStringList args;
        int nExitCode;
    } rows[] = {
        {"a text file", {"--analyse", dir.path() + "/notes.csv"}, 1},
        {"a recording without measurements", {"--analyse", dir.path() + "/empty.csv"}, 1},
        {"no such file", {"--analyse", dir.path() + "/missing.csv"}, 1},
        {"a folder", {"--analyse", dir.path()}, 1},
        {"no file named", {"--analyse"}, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ProgramRun run = Analyse(row.args);
        EXPECT_EQ(run.nExitCode, row.nExitCode) << run.err.toStdString();
        if (row.nExitCode == 1) {
            EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
            EXPECT_TRUE(run.err.startsWith("korvell: ")) << run.err.toStdString();
        }
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    // Nothing left behind for a file that is not a recording.
    EXPECT_FALSE(QFile::exists(dir.path() + "/notes-beats.csv"));
}

}  // namespace
