/*
 * Runs programs as child processes and makes the recordings that report tests feed them. Every run
 * goes through one function that captures exit code and both output streams, so a PDF's text is
 * fetched the same way as the program's own messages.
 */
#include "ReportFixture.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "CsvRecordReader.h"
#include "CsvRecordWriter.h"
#include "ReportCollector.h"

namespace {

constexpr int RUN_WAIT_MS = 60000;

}  // namespace

ToolRun RunTool(const QString& program, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these the child finds no display and no preset Qt platform, whatever the desktop
    // running the tests has set.
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(var));
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.start(program, args);
    ToolRun run;
    // Also false when the program could not be started; the error string then tells which, and the
    // exit code keeps its initial value.
    if (!proc.waitForFinished(RUN_WAIT_MS)) {
        proc.kill();
        proc.waitForFinished();
        run.err = program + QStringLiteral(" did not end: ") + proc.errorString();
        return run;
    }
    // A crash has no meaningful exit code, so -2 keeps it apart from the codes 0, 1 and 2 that
    // tests expect.
    run.nExitCode = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -2;
    run.out = QString::fromUtf8(proc.readAllStandardOutput());
    run.err = QString::fromUtf8(proc.readAllStandardError());
    return run;
}

ToolRun RunKorvell(const QStringList& args) {
    return RunTool(QStringLiteral(KORVELL_PROGRAM), args);
}

QStringList KorvellLines(const QString& err) {
    QStringList lines;
    for (const QString& line : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1String("korvell:")))
            lines << line;
    return lines;
}

void WriteSimRecording(const std::string& strPath, const SimPulseSettings& settings,
                       double dSeconds) {
    CsvRecordWriter writer;
    ASSERT_TRUE(
        writer.Open(strPath, {"Korvell 1.0.0.1", "COM3 /dev/ttyUSB0", "2026-03-14T09:26:53+08:00"}))
        << writer.Error();
    SimPulse sim(settings);
    // A fraction of a sample is dropped: 30 s at 250 Hz gives 7500 rows, the last at 29.996 s.
    const auto nSamples = static_cast<long>(dSeconds * settings.dSampleRate);
    for (long i = 0; i < nSamples; ++i) {
        const SimSample s = sim.Next();
        ASSERT_TRUE(
            writer.WriteRow(static_cast<double>(i) / settings.dSampleRate, s.wPressure, s.wSample));
    }
    ASSERT_TRUE(writer.Close()) << writer.Error();
}

ReportInput AnalyseCsv(const std::string& strPath) {
    const RecordingReport report = ReportOfRecording(strPath, PulseConfig{});
    // A failed analysis marks the test failed but still returns its input.
    EXPECT_TRUE(report.analysis.bOk) << report.analysis.strError;
    return report.input;
}

QString PdfText(const QString& strPdf) {
    // The "-" sends the text to standard output, so no file appears beside the PDF.
    const ToolRun run = RunTool(QStringLiteral("pdftotext"), {strPdf, QStringLiteral("-")});
    EXPECT_EQ(run.nExitCode, 0) << run.err.toStdString();
    return run.nExitCode == 0 ? run.out : QString();
}
