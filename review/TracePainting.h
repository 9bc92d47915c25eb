// What the review's trace, pressure strip and overview paint alike: a channel's envelope over
// the viewport from the sample summary, and the time and amplitude axes.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

#include "SampleSummary.h"
#include "TakeClock.h"
#include "TraceViewport.h"

class QPainter;

// A value's pixel row in rect, lo at its bottom and hi at its top.
int RowOf(const QRect& rect, double dLow, double dHigh, double dValue);

// The channel over rect: at most one vertical line a pixel column while a column holds a
// sample or more, a line through the samples when zoomed closer.
void PaintChannel(QPainter& painter, const QRect& rect, const TraceViewport& view,
                  const std::vector<std::uint16_t>& samples, const SampleSummary& summary,
                  double dLow, double dHigh, const QColor& color);

// The least and greatest sample shown, with a little room above and below.
void ShownRange(const TraceViewport& view, const SampleSummary& summary, double& dLow,
                double& dHigh);

// Ticks under rect: each "mm:ss" over its seconds on the recording's axis.
void PaintTimeAxis(QPainter& painter, const QRect& plot, int nBottom, const TraceViewport& view,
                   const TakeClock& clock);
// Ticks left of rect: raw units.
void PaintValueAxis(QPainter& painter, const QRect& plot, double dLow, double dHigh);

// "01:23" or "01:23.45" at finer steps.
QString ClockText(double dSeconds, double dStep);
