// The pulse report as a PDF: one A4 page with the strip, the averaged beat, the parameters,
// rate and rhythm, the pressure curve and the quality, and further pages with the stretches
// holding flagged beats.
#pragma once

#include <QString>

#include "ReportInput.h"

// The writer's units: 1200 a inch, fine enough that nothing lands on a coarser grid than print.
constexpr int REPORT_RESOLUTION = 1200;

// Writes the report to pdfPath through a temporary file renamed when complete, so a failure
// never leaves a partial PDF and leaves what stood there before; a directory, a FIFO, a device
// or the recording itself (input.strSource) there is refused. False with the reason in *pError
// (may be null).
bool WritePulseReport(const ReportInput& input, const QString& pdfPath, QString* pError);

// 1 + the further pages the flagged stretches need.
int ReportPageCount(const ReportInput& input);

// A name to offer in a save dialog: the recording's with ".pdf", else one from the start time
// as recordings are named ("korvell-20260314-092653.pdf").
QString SuggestedReportName(const ReportInput& input);
