// A strip of the waveform on a report page: STRIP_SECONDS of samples on a light grid, the
// onsets marked, the time and amplitude scales labelled.
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

#include "ReportFigures.h"
#include "ReportInput.h"
#include "ReportPlot.h"

// The trace's colour: dark blue, apart from the grid's pinks and the marks' green and red.
constexpr QColor STRIP_TRACE_COLOR{20, 30, 130};

// The strip's plot within its area: seconds from the strip's first sample across, the raw
// samples up.
PlotMap StripMap(const ReportInput& input, const StripSpan& span, const QRectF& areaMm);

// A span of no samples (no stretch shows a pulse) says no pulse was found.
void PaintStrip(PageCanvas& canvas, const ReportInput& input, const StripSpan& span,
                const QRectF& areaMm, const QString& title);
