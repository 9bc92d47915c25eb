// The report's small plots: the averaged beat with its fiducial points, the rate over the
// whole observation, and the pressure-amplitude curve.
#pragma once

#include <QRectF>

#include "ReportFigures.h"
#include "ReportInput.h"
#include "ReportPlot.h"

void PaintAverageBeat(PageCanvas& canvas, const ReportInput& input, const ReportFigures& figures,
                      const QRectF& areaMm);
// The rate text and, below it, the rate of each accepted beat across the whole observation.
void PaintRhythm(PageCanvas& canvas, const ReportInput& input, const ReportFigures& figures,
                 const QRectF& areaMm);
void PaintPressure(PageCanvas& canvas, const ReportFigures& figures, const QRectF& areaMm);
