// korvell --analyse FILE.csv as a user runs it: the beats file beside the recording, read back
// by a plain parser, the summary, and one line and status 1 for what is not a recording.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include "QStringPrinter.h"

namespace {

constexpr int RUN_WAIT_MS = 60000;

// nExitCode keeps -1 when the program did not finish in time and becomes -2 when it crashed.
// Neither equals a status the tests expect, so both fail the check on the exit code.
struct ProgramRun {
    int nExitCode = -1;
    QString out;
    QString err;
};

// Runs the built program to its end and collects both output streams. It blocks for up to
// RUN_WAIT_MS and returns empty texts if that wait fails.
ProgramRun Analyse(const QStringList& args) {
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With both display variables gone, the analysis has to work without a window system, whatever
    // desktop the tests run on.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    proc.setProcessEnvironment(env);
    proc.start(QStringLiteral(KORVELL_PROGRAM), args);
    ProgramRun run;
    if (!proc.waitForFinished(RUN_WAIT_MS)) {
        proc.kill();
        // The killed process is waited for, so that proc is not destroyed while its child still
        // runs.
        proc.waitForFinished();
        return run;
    }
    // exitCode() means something only after a normal exit, so a crash gets a value of its own.
    run.nExitCode = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -2;
    run.out = QString::fromLocal8Bit(proc.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(proc.readAllStandardError());
    return run;
}

// A recording as Korvell writes one, its pulse the real arterial pressure of the test data
// scaled to the sensor's raw units, handed over in eights as an adapter does.
QString WriteRecording(const QString& strDir, const QString& strName, bool bCutShort = false) {
    QFile in(QStringLiteral(KORVELL_PULSE_DATA "/abp-3975656_0013.csv"));
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed open is
    // recorded and the function goes on.
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    const QString strPath = strDir + "/" + strName;
    QFile out(strPath);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    // Declared after out and so destroyed before it: the buffered text is flushed into a file that
    // is still open, before the caller runs the program on it.
    QTextStream text(&out);
    text << "# program Korvell 1.0.0.1\n# port COM1 /dev/ttyS0\n# start 2026-12-15T10:00:00+08:00\n"
            "time_s,pressure,sample\n";
    // Skips the source's column line.
    in.readLine();
    long n = 0;
    while (!in.atEnd()) {
        const QList<QByteArray> fields = in.readLine().trimmed().split(',');
        if (fields.size() != 2)
            continue;
        // A source value of 40 gives 400 and 120 gives 2800. Values below about 26.7 would turn
        // negative and are held at 0; the upper limit is the largest 16-bit number.
        const double raw = std::clamp(400.0 + (fields[1].toDouble() - 40.0) * 30.0, 0.0, 65535.0);
        // The integer division gives eight rows in a row the same time, that of the last of them:
        // rows 0 to 7 get 7/125 = 0.056 s, rows 8 to 15 get 0.120 s.
        const double dArrival = static_cast<double>((n / 8) * 8 + 7) / 125.0;
        text << QString::number(dArrival, 'f', 3) << ",1200," << static_cast<int>(raw) << "\n";
        ++n;
    }
    // Leaves a last row that breaks off inside its time field, with no commas and no line end.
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
    EXPECT_EQ(columns.value(26), "flags") << "today's columns stay in their places";
    EXPECT_EQ(columns.value(columns.size() - 1), "level");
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
        // Drops ".csv", so rec.csv leads to rec-beats.csv.
        const QString beats = csv.chopped(4) + "-beats.csv";
        const QList<QMap<QString, QString>> rows = ReadBeats(beats);
        int nAccepted = 0;
        for (const auto& row : rows) {
            // An empty flags field marks an accepted beat.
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
        // The summary must state the same number as was counted from the file.
        EXPECT_TRUE(run.out.contains(QStringLiteral("%1 accepted").arg(nAccepted))) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains("mean rate: ")) << run.out.toStdString();
        // WriteRecording puts 1200 in every pressure field, so there is no change to find a best
        // pressure from.
        EXPECT_TRUE(run.out.contains("best pressure: -- (too little pressure change)")) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains("sample rate: ")) << run.out.toStdString();
    }
}

// A recording of a pulse of our own at 250 a second: a beat every 0.8 s, a little uneven,
// every 8th of them early (at 65 %) and smaller, with the pause that makes up for it; each
// beat's decline eases into a tidal shoulder before its notch.
QString WriteEctopicRecording(const QString& strPath, double dSeconds) {
    std::vector<std::pair<double, double>> onsets;  // (time, amplitude)
    double t = 1.0;
    for (int i = 0; t < dSeconds + 2; ++i) {
        const double dNormal = 0.8 + 0.015 * std::sin(i * 1.7);
        const bool bBefore = i % 8 == 6, bEarly = i % 8 == 7;
        onsets.emplace_back(t, bEarly ? 0.6 : 1.0);
        t += bBefore ? 0.65 * dNormal : bEarly ? 1.35 * dNormal : dNormal;
    }
    QFile out(strPath);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    QTextStream text(&out);
    text << "# program Korvell 1.0.0.1\n# port COM1 /dev/ttyS0\n# start 2026-12-15T10:00:00+08:00\n"
            "time_s,pressure,sample\n";
    for (long n = 0; n < static_cast<long>(dSeconds * 250); ++n) {
        const double x = n / 250.0;
        double v = 1000 + ((n * 7) % 5) - 2;
        for (const auto& [dOnset, dAmplitude] : onsets) {
            const double u = x - dOnset;
            if (u < 0 || u > 3)
                continue;
            v += dAmplitude * (u < 0.1 ? 1000 * std::sin(u / 0.1 * M_PI / 2)
                                       : 1000 * std::exp(-(u - 0.1) / 0.15) +
                                             120 * std::exp(-std::pow((u - 0.36) / 0.04, 2))) +
                 dAmplitude * 200 * std::exp(-std::pow((u - 0.2) / 0.035, 2));
        }
        text << QString::number(static_cast<double>((n / 4) * 4 + 3) / 250.0, 'f', 3) << ",1200,"
             << static_cast<int>(v) << "\n";
    }
    return strPath;
}

// The summary's lines a reader parses: the rhythm, premature beats and pauses, then one line
// per parameter.
TEST(AnalyseCommand, SummaryGivesPrematureBeatsAndTheParameters) {
    QTemporaryDir dir;
    const ProgramRun run =
        Analyse({"--analyse", WriteEctopicRecording(dir.path() + "/ectopic.csv", 120)});
    ASSERT_EQ(run.nExitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    QMap<QString, QString> values;
    for (const QString& line : lines) {
        const qsizetype colon = line.indexOf(": ");
        if (colon > 0)
            values[line.left(colon)] = line.mid(colon + 2);
    }
    const QRegularExpression events(QStringLiteral("^(\\d+) \\(([0-9.]+) per minute\\)$"));
    const QRegularExpressionMatch premature = events.match(values.value("premature beats"));
    ASSERT_TRUE(premature.hasMatch()) << run.out.toStdString();
    // 18 early beats in two minutes, about 9 a minute; none of their pauses is one of its own.
    EXPECT_NEAR(premature.captured(1).toInt(), 18, 2) << run.out.toStdString();
    EXPECT_NEAR(premature.captured(2).toDouble(), 9.4, 1.0) << run.out.toStdString();
    EXPECT_EQ(values.value("pauses"), "0 (0.0 per minute)") << run.out.toStdString();
    // Each early beat with its pause is one irregular event: about one beat in eight.
    EXPECT_NEAR(values.value("irregular").section(' ', 0, 0).toDouble(), 12.5, 3.0);
    // The normal beats vary by 15 ms; the early ones leave SDNN alone.
    EXPECT_LT(values.value("SDNN").section(' ', 0, 0).toDouble(), 25.0) << run.out.toStdString();
    const QRegularExpression param(
        QStringLiteral("^-?[0-9.]+ ± [0-9.]+( s)? \\((\\d+) beats\\)$"));
    for (const char* name : {"h1", "h3", "h4", "h5", "h3/h1", "h4/h1", "h5/h1", "t", "t1", "t4",
                             "t5", "w", "w/t", "t1/t"}) {
        const QRegularExpressionMatch match = param.match(values.value(name));
        EXPECT_TRUE(match.hasMatch()) << name << ": " << values.value(name).toStdString();
    }
    EXPECT_GE(param.match(values.value("h1")).captured(2).toInt(), 100);
    // The lines a reader found before keep their order: the first line, the rhythm, the best
    // pressure, the sample rate, the beats file.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines[0].endsWith(" accepted"));
    const auto at = [&](const char* start) {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(start))
                return i;
        return qsizetype{-1};
    };
    EXPECT_LT(0, at("mean rate: "));
    EXPECT_LT(at("mean rate: "), at("best pressure: "));
    EXPECT_LT(at("best pressure: "), at("sample rate: "));
    EXPECT_LT(at("sample rate: "), at("beats file: "));
}

// A recording with no pulse in it says so, with no rate, rhythm or parameters.
TEST(AnalyseCommand, NoPulseFoundIsSaid) {
    QTemporaryDir dir;
    const QString strPath = dir.path() + "/flat.csv";
    QFile out(strPath);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    QTextStream text(&out);
    text << "# program Korvell 1.0.0.1\ntime_s,pressure,sample\n";
    // Noise about a level, as a sensor lying on the table gives.
    for (long n = 0; n < 250 * 60; ++n)
        text << QString::number(n / 250.0, 'f', 3) << ",0," << 1500 + (n * 7919) % 801 - 400 << "\n";
    out.close();
    const ProgramRun run = Analyse({"--analyse", strPath});
    ASSERT_EQ(run.nExitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(" 0 accepted\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("\nno pulse found\n")) << run.out.toStdString();
    for (const char* line : {"mean rate:", "SDNN:", "irregular:", "premature beats:", "h1:"})
        EXPECT_FALSE(run.out.contains(line)) << line << "\n" << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("sample rate: ")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("beats file: ")) << run.out.toStdString();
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
    // Closing writes out the buffered text before another process reads the file.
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
        // The run without a file name ends with status 2, and the form of its message is left
        // open.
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
