#include "ReportCharts.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <optional>

#include "BeatMarks.h"
#include "PulseWords.h"
#include "ReportText.h"

namespace {

constexpr QColor CURVE_COLOR{20, 30, 130};
constexpr QColor MARK_COLOR{200, 60, 0};
constexpr QColor NOTE_COLOR{90, 90, 90};
constexpr QColor BAND_COLOR{205, 212, 240};
constexpr double BODY_POINTS = 8;
constexpr double LABEL_POINTS = 6.5;
// A rate plot's line breaks where no accepted beat came for this long.
constexpr double RATE_BREAK_S = 10;
constexpr double RATE_LEAST_SPAN = 10;  // a minute: a steady rate still gets a readable scale

GridStyle LightGrid() {
    GridStyle style;
    style.major = QColor(215, 215, 215);
    style.nMinorPerMajor = 0;
    return style;
}

void Note(PageCanvas& canvas, const QRectF& areaMm, const QString& text) {
    canvas.Text(areaMm, text, BODY_POINTS, Qt::AlignCenter | Qt::TextWordWrap, false, NOTE_COLOR);
}

// A labelled span: from x0 to x1 at height y, in data units.
void Span(PageCanvas& canvas, const PlotMap& map, double x0, double x1, double y,
          const QString& label) {
    const QPointF a = map.PointMm(x0, y), b = map.PointMm(x1, y);
    canvas.Line(a, b, MARK_COLOR, 0.2);
    // End ticks and label offsets are in millimetres, so they keep their size whatever the plot's
    // scale. Y grows downwards on the page, so the label sits above the line.
    canvas.Line(a + QPointF(0, -0.8), a + QPointF(0, 0.8), MARK_COLOR, 0.2);
    canvas.Line(b + QPointF(0, -0.8), b + QPointF(0, 0.8), MARK_COLOR, 0.2);
    canvas.Text(QRectF((a.x() + b.x()) / 2 - 5, a.y() - 3.2, 10, 3), label, LABEL_POINTS,
                Qt::AlignCenter, false, MARK_COLOR);
}

// Drops a dashed line from the point to the baseline at 0, so its length is the height the label
// names. x and y are in data units, while the dot and label are sized in millimetres.
void MarkHeight(PageCanvas& canvas, const PlotMap& map, double x, double y, const QString& label) {
    canvas.Line(map.PointMm(x, 0), map.PointMm(x, y), MARK_COLOR, 0.15, Qt::DashLine);
    const QPointF at = map.PointMm(x, y);
    QPainter& p = canvas.Painter();
    p.setPen(Qt::NoPen);
    p.setBrush(MARK_COLOR);
    p.drawEllipse(canvas.Mm(at), canvas.Mm(0.6), canvas.Mm(0.6));
    canvas.Text(QRectF(at.x() - 5, at.y() - 3.6, 10, 3), label, LABEL_POINTS, Qt::AlignCenter,
                false, MARK_COLOR);
}

void PaintMarks(PageCanvas& canvas, const PlotMap& map, const BeatMarks& marks) {
    for (const HeightMark& height : marks.heights)
        MarkHeight(canvas, map, height.dTime, height.dValue, QString::fromLatin1(height.pszLabel));
    for (const SpanMark& span : marks.spans)
        Span(canvas, map, span.dFrom, span.dTo, span.dLevel, QString::fromLatin1(span.pszLabel));
    if (marks.noNotchAt) {
        const QPointF at = map.PointMm(marks.noNotchAt->first, marks.noNotchAt->second);
        // Above and to the right of the decline, which falls away beneath it.
        const double dLeft = std::min(at.x() + 0.8, map.frameMm.right() - 18);
        canvas.Text(QRectF(dLeft, at.y() - 3.6, 18, 3), NoNotchText(), LABEL_POINTS,
                    Qt::AlignLeft | Qt::AlignVCenter, false, MARK_COLOR);
    }
}

}  // namespace

void PaintAverageBeat(PageCanvas& canvas, const ReportInput& input, const ReportFigures& figures,
                      const QRectF& areaMm) {
    const std::optional<BeatMarks> marks =
        input.average && figures.HasAverages() ? MarkBeat(*input.average) : std::nullopt;
    const QRectF body = canvas.Section(
        areaMm,
        marks ? PulseReportText::tr("平均脉搏波（最近 %1 次有效脉搏）").arg(input.average->nBeats)
              : PulseReportText::tr("平均脉搏波"));
    if (!figures.HasPulse()) {
        Note(canvas, body, NoPulseText());
        return;
    }
    if (!marks) {
        Note(canvas, body,
             PulseReportText::tr("有效脉搏不足 %1 次（%2 次），不给出平均脉搏波和参数。")
                 .arg(REPORT_LEAST_BEATS)
                 .arg(figures.nAccepted));
        return;
    }
    const AverageBeat& avg = *input.average;
    const double dTop = std::max(*std::max_element(avg.values.begin(), avg.values.end()), 1.0);
    PlotMap map;
    map.frameMm = body.adjusted(12, 1, -4, -5);
    map.dX0 = 0;
    map.dX1 = marks->dEnd;
    map.dY0 = marks->dLow;
    map.dY1 = marks->dHigh;
    const double dYStep = NiceStep(dTop, 4);
    DrawGrid(canvas, map, 0.1, dYStep, LightGrid());
    DrawFrame(canvas, map);
    canvas.Line(map.PointMm(map.dX0, 0), map.PointMm(map.dX1, 0), QColor(120, 120, 120), 0.15);
    DrawXLabels(canvas, map, 0.2, [](double x) { return QString::number(x, 'f', 1); });
    DrawYLabels(canvas, map, dYStep, [](double y) { return QString::number(y, 'f', 0); });
    std::vector<QPointF> curve;
    for (std::size_t i = 0; i < avg.values.size(); ++i)
        curve.emplace_back(double(i) / avg.dSampleRate, avg.values[i]);
    DrawCurve(canvas, map, curve, CURVE_COLOR, 0.35);
    PaintMarks(canvas, map, *marks);
    canvas.Text(QRectF(map.frameMm.right() + 0.5, map.frameMm.bottom() + 0.5, 4, 3.5),
                QStringLiteral("s"), LABEL_POINTS, Qt::AlignLeft | Qt::AlignTop);
}

void PaintRhythm(PageCanvas& canvas, const ReportInput& input, const ReportFigures& figures,
                 const QRectF& areaMm) {
    const QRectF body = canvas.Section(areaMm, PulseReportText::tr("脉率与节律"));
    const RhythmSummary& r = figures.rhythm;
    if (!r.HasPulse()) {
        // No rate, no share and no plot: nothing in them would be the pulse's.
        Note(canvas, body,
             NoPulseText() + QLatin1Char('\n') +
                 PulseReportText::tr("脉搏 %1 次，均未接受").arg(figures.nBeats));
        return;
    }
    const auto ms = [](const std::optional<double>& s) {
        return s ? std::optional<double>(*s * 1000) : std::nullopt;
    };
    const QString lines[] = {
        PulseReportText::tr("平均脉率 %1 次/分，范围 %2 – %3 次/分")
            .arg(FormatValue(r.dMeanRate, 1), FormatValue(figures.dRateLow, 1),
                 FormatValue(figures.dRateHigh, 1)),
        PulseReportText::tr("SDNN %1 ms，RMSSD %2 ms")
            .arg(FormatValue(ms(r.dSdnn), 1), FormatValue(ms(r.dRmssd), 1)),
        // Each event once, a premature beat and its pause together, as the analysis counts.
        PulseReportText::tr("节律不齐 %1 %（%2 次）")
            .arg(FormatValue(
                r.dIrregularShare ? std::optional<double>(*r.dIrregularShare * 100) : std::nullopt,
                1))
            .arg(r.nIrregular),
        RhythmEventsText(r)};
    double y = body.top();
    for (const QString& line : lines) {
        canvas.Text(QRectF(body.left(), y, body.width(), 4.2), line, BODY_POINTS);
        y += 4.4;
    }
    PlotMap map;
    map.frameMm = QRectF(body.left() + 10, y + 2, body.width() - 12, body.bottom() - y - 7);
    std::vector<QPointF> rates;
    const double dStart = input.arrivals.empty() ? 0 : input.arrivals.front();
    for (const PulseBeat& b : input.beats)
        if (b.IsAccepted() && b.dRate)
            rates.emplace_back(b.dOnset - dStart, *b.dRate);
    map.dX0 = 0;
    map.dX1 = std::max(input.dDuration, 1.0);
    const double dLow = figures.dRateLow.value_or(60), dHigh = figures.dRateHigh.value_or(80);
    const double dMid = (dLow + dHigh) / 2, dHalf = std::max(dHigh - dLow, RATE_LEAST_SPAN) / 2;
    const double dYStep = NiceStep(2 * dHalf * 1.2, 3);
    map.dY0 = std::floor((dMid - 1.1 * dHalf) / dYStep) * dYStep;
    map.dY1 = std::ceil((dMid + 1.1 * dHalf) / dYStep) * dYStep;
    const double dXStep = NiceTimeStep(map.dX1, 5);
    DrawGrid(canvas, map, dXStep, dYStep, LightGrid());
    DrawFrame(canvas, map);
    DrawXLabels(canvas, map, dXStep, [](double x) { return FormatClock(x); });
    DrawYLabels(canvas, map, dYStep, [](double y) { return QString::number(y, 'f', 0); });
    DrawCurve(canvas, map, rates, CURVE_COLOR, 0.25, RATE_BREAK_S);
    if (rates.empty())
        Note(canvas, map.frameMm, QStringLiteral("--"));
}

void PaintPressure(PageCanvas& canvas, const ReportFigures& figures, const QRectF& areaMm) {
    const QRectF body = canvas.Section(areaMm, PulseReportText::tr("压力与脉搏幅度"));
    const PressureCurve& curve = figures.pressure;
    if (!figures.HasPulse() || curve.nBeats == 0) {
        Note(canvas, body, NoPulseText());
        return;
    }
    // A steady pressure has no curve and no best pressure: only what to do about it.
    if (!curve.bSwept || curve.points.empty()) {
        Note(canvas, body, SweepHintText(curve));
        return;
    }
    double dTop = 1;
    for (const PressurePoint& point : curve.points) dTop = std::max(dTop, point.dHigh);
    PlotMap map;
    map.frameMm = body.adjusted(12, 4.5, -2, -9);
    map.dX0 = curve.dLow;
    map.dX1 = std::max(curve.dHigh, curve.dLow + 1);
    map.dY0 = 0;
    map.dY1 = dTop * 1.15;
    const double dXStep = NiceStep(map.dX1 - map.dX0, 4), dYStep = NiceStep(map.dY1, 4);
    DrawGrid(canvas, map, dXStep, dYStep, LightGrid());
    DrawFrame(canvas, map);
    DrawXLabels(canvas, map, dXStep, [](double x) { return QString::number(x, 'f', 0); });
    DrawYLabels(canvas, map, dYStep, [](double y) { return QString::number(y, 'f', 0); });
    // The spread: along the low side of the points and back along the high side.
    QPainterPath band;
    std::vector<QPointF> points;
    for (const PressurePoint& point : curve.points) {
        const QPointF at = canvas.Mm(map.PointMm(point.dPressure, point.dLow));
        band.isEmpty() ? band.moveTo(at) : band.lineTo(at);
        points.emplace_back(point.dPressure, point.dH1);
    }
    for (auto it = curve.points.rbegin(); it != curve.points.rend(); ++it)
        band.lineTo(canvas.Mm(map.PointMm(it->dPressure, it->dHigh)));
    band.closeSubpath();
    QPainter& p = canvas.Painter();
    p.save();
    p.setClipRect(canvas.Mm(map.frameMm));
    p.setPen(Qt::NoPen);
    p.setBrush(BAND_COLOR);
    p.drawPath(band);
    p.restore();
    DrawCurve(canvas, map, points, CURVE_COLOR, 0.3);
    if (curve.dBestPressure) {
        const double x = map.XMm(*curve.dBestPressure);
        canvas.Line({x, map.frameMm.top()}, {x, map.frameMm.bottom()}, MARK_COLOR, 0.25,
                    Qt::DashLine);
        canvas.Text(
            QRectF(body.left(), body.top(), body.width(), 4),
            PulseReportText::tr("最佳压力 %1").arg(QString::number(*curve.dBestPressure, 'f', 0)),
            BODY_POINTS, Qt::AlignLeft | Qt::AlignVCenter, false, MARK_COLOR);
    }
    canvas.Text(QRectF(map.frameMm.left(), map.frameMm.bottom() + 4, map.frameMm.width(), 3.5),
                PulseReportText::tr("压力（原始值）；纵轴：h1，带状为其分布"), LABEL_POINTS,
                Qt::AlignHCenter | Qt::AlignTop, false, NOTE_COLOR);
}
