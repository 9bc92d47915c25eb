#include "ReportCharts.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "ReportText.h"

namespace {

constexpr QColor CURVE_COLOR{20, 30, 130};
constexpr QColor MARK_COLOR{200, 60, 0};
constexpr QColor NOTE_COLOR{90, 90, 90};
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

double ValueAt(const std::vector<double>& values, double dIndex) {
    const double x = std::clamp(dIndex, 0.0, double(values.size() - 1));
    const auto k = static_cast<std::size_t>(x);
    if (k + 1 >= values.size())
        return values[k];
    return values[k] + (x - double(k)) * (values[k + 1] - values[k]);
}

// Where the averaged beat crosses dLevel going out from its peak, left and right, in samples.
std::optional<std::pair<double, double>> Crossings(const std::vector<double>& v, double dPeak,
                                                   double dLevel) {
    auto k = static_cast<std::size_t>(std::lround(dPeak));
    std::size_t l = k, r = k;
    while (l > 0 && v[l - 1] >= dLevel) --l;
    while (r + 1 < v.size() && v[r + 1] >= dLevel) ++r;
    if (l == 0 || r + 1 >= v.size())
        return std::nullopt;
    const double dLeft = double(l) - (v[l] - dLevel) / (v[l] - v[l - 1]);
    const double dRight = double(r) + (v[r] - dLevel) / (v[r] - v[r + 1]);
    return std::make_pair(dLeft, dRight);
}

// A labelled span below the baseline: from x0 to x1 at height y, in data units.
void Span(PageCanvas& canvas, const PlotMap& map, double x0, double x1, double y,
          const QString& label) {
    const QPointF a = map.PointMm(x0, y), b = map.PointMm(x1, y);
    canvas.Line(a, b, MARK_COLOR, 0.2);
    canvas.Line(a + QPointF(0, -0.8), a + QPointF(0, 0.8), MARK_COLOR, 0.2);
    canvas.Line(b + QPointF(0, -0.8), b + QPointF(0, 0.8), MARK_COLOR, 0.2);
    canvas.Text(QRectF((a.x() + b.x()) / 2 - 5, a.y() - 3.2, 10, 3), label, LABEL_POINTS,
                Qt::AlignCenter, false, MARK_COLOR);
}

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

void PaintFiducials(PageCanvas& canvas, const PlotMap& map, const AverageBeat& avg) {
    const double dRate = avg.dSampleRate;
    const double dEnd = double(avg.values.size() - 1) / dRate;
    const double h1 = avg.points.dPeak ? ValueAt(avg.values, *avg.points.dPeak) : 0;
    const std::pair<const std::optional<double>&, const char*> heights[] = {
        {avg.points.dPeak, "h1"},
        {avg.points.dTidal, "h3"},
        {avg.points.dNotch, "h4"},
        {avg.points.dDicrotic, "h5"}};
    for (const auto& [point, label] : heights)
        if (point)
            MarkHeight(canvas, map, *point / dRate, ValueAt(avg.values, *point),
                       QString::fromLatin1(label));
    // The times go under the lowest point of the beat, which may lie below its baseline.
    const double dUnder = std::min(0.0, *std::min_element(avg.values.begin(), avg.values.end()));
    if (avg.points.dPeak)
        Span(canvas, map, 0, *avg.points.dPeak / dRate, dUnder - 0.10 * h1, QStringLiteral("t1"));
    if (avg.points.dNotch) {
        const double y = dUnder - 0.22 * h1;
        Span(canvas, map, 0, *avg.points.dNotch / dRate, y, QStringLiteral("t4"));
        Span(canvas, map, *avg.points.dNotch / dRate, dEnd, y, QStringLiteral("t5"));
    }
    if (avg.points.dPeak && avg.params[PARAM_W]) {
        const double dLevel = W_FRACTION * h1;
        if (const auto c = Crossings(avg.values, *avg.points.dPeak, dLevel))
            Span(canvas, map, c->first / dRate, c->second / dRate, dLevel, QStringLiteral("w"));
    }
}

}  // namespace

void PaintAverageBeat(PageCanvas& canvas, const ReportInput& input, const ReportFigures& figures,
                      const QRectF& areaMm) {
    const QRectF body = canvas.Section(
        areaMm,
        input.average && figures.HasAverages()
            ? PulseReportText::tr("平均脉搏波（最近 %1 次有效脉搏）").arg(input.average->nBeats)
            : PulseReportText::tr("平均脉搏波"));
    if (!figures.HasAverages() || !input.average || input.average->values.size() < 2 ||
        input.average->dSampleRate <= 0) {
        Note(canvas, body,
             PulseReportText::tr("有效脉搏不足 %1 次（%2 次），不给出平均脉搏波和参数。")
                 .arg(REPORT_LEAST_BEATS)
                 .arg(figures.nAccepted));
        return;
    }
    const AverageBeat& avg = *input.average;
    const auto [lo, hi] = std::minmax_element(avg.values.begin(), avg.values.end());
    const double dTop = std::max(*hi, 1.0);
    PlotMap map;
    map.frameMm = body.adjusted(12, 1, -4, -5);
    map.dX0 = 0;
    map.dX1 = double(avg.values.size() - 1) / avg.dSampleRate;
    map.dY0 = std::min(*lo, 0.0) - 0.3 * dTop;
    map.dY1 = 1.12 * dTop;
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
    PaintFiducials(canvas, map, avg);
    canvas.Text(QRectF(map.frameMm.right() + 0.5, map.frameMm.bottom() + 0.5, 4, 3.5),
                QStringLiteral("s"), LABEL_POINTS, Qt::AlignLeft | Qt::AlignTop);
}

void PaintRhythm(PageCanvas& canvas, const ReportInput& input, const ReportFigures& figures,
                 const QRectF& areaMm) {
    const QRectF body = canvas.Section(areaMm, PulseReportText::tr("脉率与节律"));
    const RhythmSummary& r = figures.rhythm;
    const auto ms = [](const std::optional<double>& s) {
        return s ? std::optional<double>(*s * 1000) : std::nullopt;
    };
    const QString lines[] = {
        PulseReportText::tr("平均脉率 %1 次/分，范围 %2 – %3 次/分")
            .arg(FormatValue(r.dMeanRate, 1), FormatValue(figures.dRateLow, 1),
                 FormatValue(figures.dRateHigh, 1)),
        PulseReportText::tr("SDNN %1 ms，RMSSD %2 ms")
            .arg(FormatValue(ms(r.dSdnn), 1), FormatValue(ms(r.dRmssd), 1)),
        PulseReportText::tr("节律不齐 %1 %（%2 / %3 次）")
            .arg(FormatValue(
                r.dIrregularShare ? std::optional<double>(*r.dIrregularShare * 100) : std::nullopt,
                1))
            .arg(r.nIrregular)
            .arg(r.nAll)};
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
    if (!curve.bSwept || !curve.dBestPressure) {
        Note(canvas, body, PulseReportText::tr("压力变化不足"));
        return;
    }
    std::vector<QPointF> points;
    double dTop = 1;
    for (const PressurePoint& point : curve.points) {
        points.emplace_back(point.dPressure, point.dH1);
        dTop = std::max(dTop, point.dHigh);
    }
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
    DrawCurve(canvas, map, points, CURVE_COLOR, 0.3);
    QPainter& p = canvas.Painter();
    p.setPen(Qt::NoPen);
    p.setBrush(CURVE_COLOR);
    for (const QPointF& pt : points)
        p.drawEllipse(canvas.Mm(map.PointMm(pt.x(), pt.y())), canvas.Mm(0.6), canvas.Mm(0.6));
    const double x = map.XMm(*curve.dBestPressure);
    canvas.Line({x, map.frameMm.top()}, {x, map.frameMm.bottom()}, MARK_COLOR, 0.25, Qt::DashLine);
    canvas.Text(QRectF(body.left(), body.top(), body.width(), 4),
                PulseReportText::tr("最佳压力 %1")
                    .arg(QString::number(*curve.dBestPressure, 'f', 0)),
                BODY_POINTS, Qt::AlignLeft | Qt::AlignVCenter, false, MARK_COLOR);
    canvas.Text(QRectF(map.frameMm.left(), map.frameMm.bottom() + 4, map.frameMm.width(), 3.5),
                PulseReportText::tr("压力（原始值）；纵轴：h1 中位数"), LABEL_POINTS,
                Qt::AlignHCenter | Qt::AlignTop, false, NOTE_COLOR);
}
