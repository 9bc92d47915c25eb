// The report's text parts: the header every page has, the footer, the parameter table and the
// quality counts.
#pragma once

#include <QRectF>

#include "ReportFigures.h"
#include "ReportInput.h"
#include "ReportPlot.h"

void PaintHeader(PageCanvas& canvas, const ReportInput& input);
void PaintFooter(PageCanvas& canvas, const ReportInput& input, int nPage, int nPages);
void PaintParamTable(PageCanvas& canvas, const ReportFigures& figures, const QRectF& areaMm);
void PaintQuality(PageCanvas& canvas, const ReportInput& input, const ReportFigures& figures,
                  const QRectF& areaMm);

// "2024-05-01 14:03:22 (UTC+08:00)" from the recording's ISO 8601 start; as given when it is
// not one.
QString FormatStart(const QString& strIso);
