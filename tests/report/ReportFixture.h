// What the report tests share: a recording made from the simulator's pulse model, the built
// program run on it, poppler's tools run on what it wrote, and the analysis run in-process
// for what the page should show.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

#include "ReportInput.h"
#include "SimPulse.h"

struct ToolRun {
    int nExitCode = -1;  // -2: it did not end normally
    QString out;
    QString err;
};

// Runs program with args and no display at all.
ToolRun RunTool(const QString& program, const QStringList& args);
// The built korvell with args.
ToolRun RunKorvell(const QStringList& args);
// The lines the program itself wrote on standard error (the toolkit's own warnings aside).
QStringList KorvellLines(const QString& err);

// A recording of dSeconds of the model's pulse, at its sample rate, as Korvell writes one.
void WriteSimRecording(const std::string& strPath, const SimPulseSettings& settings,
                       double dSeconds);

// The analysis --report runs, over the recording at strPath.
ReportInput AnalyseCsv(const std::string& strPath);

// pdftotext's reading of a PDF; empty when it failed.
QString PdfText(const QString& strPdf);
