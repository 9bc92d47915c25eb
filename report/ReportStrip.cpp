#include "ReportStrip.h"

#include <algorithm>
#include <cmath>

#include "PulseWords.h"
#include "ReportLayout.h"
#include "ReportText.h"

namespace {

constexpr QColor ACCEPTED_COLOR{0, 140, 60};
constexpr QColor FLAGGED_COLOR{210, 0, 0};
constexpr double TRACE_WIDTH_MM = 0.3;
constexpr double TICK_MM = 2.5;        // an onset's tick, up from the frame's bottom
constexpr double DOT_RADIUS_MM = 0.6;  // an onset's dot on the trace
constexpr double FLAG_TEXT_MM = 30;    // room for a flagged beat's reasons
constexpr double GRID_SECONDS = 1.0;   // major time lines; minor ones a fifth of that

double SampleAt(const ReportInput& input, double dIndex) {
    const auto n = static_cast<double>(input.samples.size());
    // Onsets may fall between samples, so the value is interpolated: index 10.25 between 400 and
    // 404 gives 401. Needs at least one sample, since the upper limit would be -1 without any;
    // PaintStrip returns before that.
    const double x = std::clamp(dIndex, 0.0, n - 1);
    const auto k = static_cast<std::size_t>(x);
    // The last sample has no right-hand neighbour to interpolate with.
    if (k + 1 >= input.samples.size())
        return input.samples[k];
    return input.samples[k] + (x - double(k)) * (double(input.samples[k + 1]) - input.samples[k]);
}

void PaintOnsets(PageCanvas& canvas, const ReportInput& input, const StripSpan& span,
                 const PlotMap& map) {
    const double dRate = input.dSampleRate;
    QPainter& p = canvas.Painter();
    for (const PulseBeat& b : input.beats) {
        if (!span.Holds(b.dOnsetSample))
            continue;
        const QColor color = b.IsAccepted() ? ACCEPTED_COLOR : FLAGGED_COLOR;
        const double x = map.XMm((b.dOnsetSample - double(span.nFirst)) / dRate);
        const double dBottom = map.frameMm.bottom();
        canvas.Line({x, dBottom}, {x, dBottom - TICK_MM}, color, 0.35);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        const double y = map.YMm(SampleAt(input, b.dOnsetSample));
        p.drawEllipse(canvas.Mm(QPointF(x, y)), canvas.Mm(DOT_RADIUS_MM), canvas.Mm(DOT_RADIUS_MM));
        if (b.IsAccepted())
            continue;
        // The reason reads to the right of its tick, or to the left near the strip's end.
        const bool bLeft = x + FLAG_TEXT_MM > map.frameMm.right();
        canvas.Text(QRectF(bLeft ? x - 0.6 - FLAG_TEXT_MM : x + 0.6, dBottom - TICK_MM - 3.2,
                           FLAG_TEXT_MM, 3),
                    FlagWords(b.nFlags, QStringLiteral(", ")), 5.5,
                    (bLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, false, color);
    }
}

}  // namespace

PlotMap StripMap(const ReportInput& input, const StripSpan& span, const QRectF& areaMm) {
    const StripRange range = StripValues(input, span);
    PlotMap map;
    map.frameMm = ReportLayout::StripFrame(areaMm);
    map.dX0 = 0;
    // The axis keeps its full length even for a shorter span, so a second is equally wide in
    // strips of equal area and a short trace leaves the right part blank.
    map.dX1 = STRIP_SECONDS;
    map.dY0 = range.dLow;
    map.dY1 = range.dHigh;
    return map;
}

void PaintStrip(PageCanvas& canvas, const ReportInput& input, const StripSpan& span,
                const QRectF& areaMm, const QString& title) {
    const QRectF body = canvas.Section(areaMm, title);
    if (span.nCount <= 0) {
        canvas.Text(body, NoPulseText(), 8, Qt::AlignCenter, false, QColor(90, 90, 90));
        return;
    }
    const PlotMap map = StripMap(input, span, areaMm);
    const StripRange range = StripValues(input, span);
    DrawGrid(canvas, map, GRID_SECONDS, range.dStep);
    DrawFrame(canvas, map);
    DrawXLabels(canvas, map, GRID_SECONDS, [](double x) {
        return x >= STRIP_SECONDS - 1e-9 ? QStringLiteral("%1 s").arg(x) : QString::number(x);
    });
    DrawYLabels(canvas, map, range.dStep, [](double y) { return QString::number(y, 'f', 0); });
    if (input.dSampleRate <= 0)
        return;
    std::vector<QPointF> trace;
    trace.reserve(static_cast<std::size_t>(span.nCount));
    for (std::int64_t i = 0; i < span.nCount; ++i)
        trace.emplace_back(double(i) / input.dSampleRate,
                           input.samples[static_cast<std::size_t>(span.nFirst + i)]);
    DrawCurve(canvas, map, trace, STRIP_TRACE_COLOR, TRACE_WIDTH_MM);
    PaintOnsets(canvas, input, span, map);
}
