// korvell --report FILE.csv [-o OUT.pdf]: the PDF pulse report of a recording, without a
// display.
#pragma once

#include <QString>

#include "CommandLine.h"

// Analyses the recording, writes the report and says so on standard error. Returns the exit
// status: 0 written, 1 the recording cannot be used or the report cannot be written.
int RunReport(const CommandLine& options, const char* pszProgram);

// "rec.csv" -> "rec.pdf"; any other name gets ".pdf" added.
QString ReportPathFor(const QString& strCsvPath);
