#include "AnalysisPlots.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "AnalysisColors.h"
#include "PlotFrame.h"

namespace {

constexpr QSize PLOT_MIN_SIZE(260, 180);
constexpr int POINT_SIZE = 5;
// Below the baseline: the line showing t1.
constexpr int T1_DROP = 10;

void DrawPoint(QPainter& dc, const QPoint& pt, const QColor& color) {
    dc.fillRect(QRect(pt.x() - POINT_SIZE / 2, pt.y() - POINT_SIZE / 2, POINT_SIZE, POINT_SIZE),
                color);
}

QPen DashedPen(const QColor& color) {
    QPen pen(color, 1, Qt::DashLine);
    pen.setCosmetic(true);
    return pen;
}

// A horizontal span with an end tick each side and its label centred above it.
void DrawSpan(QPainter& dc, int nLeft, int nRight, int y, const QString& strLabel) {
    dc.setPen(PLOT_POINT);
    dc.drawLine(nLeft, y, nRight, y);
    dc.drawLine(nLeft, y - 3, nLeft, y + 3);
    dc.drawLine(nRight, y - 3, nRight, y + 3);
    const int nWidth = dc.fontMetrics().horizontalAdvance(strLabel);
    dc.drawText(QPoint((nLeft + nRight - nWidth) / 2, y - 4), strLabel);
}

// A trace of many more points than columns, as one column's lowest and highest point in the
// order they come: the same pixels, a fraction of the line segments to draw.
QPolygon ColumnEnvelope(const QPolygon& points) {
    QPolygon out;
    out.reserve(std::min<qsizetype>(points.size(), 4 * 2048));
    int i = 0;
    while (i < points.size()) {
        const int x = points[i].x();
        const int nFirst = points[i].y();
        int nLow = nFirst;
        int nHigh = nFirst;
        int nLast = nFirst;
        for (; i < points.size() && points[i].x() == x; ++i) {
            nLast = points[i].y();
            nLow = std::min(nLow, nLast);
            nHigh = std::max(nHigh, nLast);
        }
        for (const int y : {nFirst, nLow, nHigh, nLast})
            if (out.isEmpty() || out.last() != QPoint(x, y))
                out << QPoint(x, y);
    }
    return out;
}

}  // namespace

std::optional<double> ValueAt(const std::vector<double>& values, double dIndex) {
    if (values.empty() || !(dIndex >= 0) || dIndex > static_cast<double>(values.size() - 1))
        return std::nullopt;
    const auto i = static_cast<std::size_t>(dIndex);
    if (i + 1 >= values.size())
        return values[i];
    const double f = dIndex - static_cast<double>(i);
    return values[i] + f * (values[i + 1] - values[i]);
}

std::optional<double> RisingCrossing(const std::vector<double>& values, double dLevel, int nEnd) {
    const int n = std::min(nEnd, static_cast<int>(values.size()) - 1);
    for (int i = 1; i <= n; ++i) {
        const double a = values[static_cast<std::size_t>(i - 1)];
        const double b = values[static_cast<std::size_t>(i)];
        if (a < dLevel && b >= dLevel)
            return (i - 1) + (dLevel - a) / (b - a);
    }
    return std::nullopt;
}

CAverageBeatPlot::CAverageBeatPlot(QWidget* pParent) : QWidget(pParent) {
    setMinimumSize(PLOT_MIN_SIZE);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CAverageBeatPlot::SetBeat(const std::optional<AverageBeat>& beat) {
    m_beat = beat;
    update();
}

void CAverageBeatPlot::paintEvent(QPaintEvent* /*pEvent*/) {
    QPainter dc(this);
    PlotFrame frame(rect(), font());
    const bool bBeat = m_beat && m_beat->values.size() >= 2 && m_beat->dSampleRate > 0;
    if (!bBeat) {
        frame.Draw(dc, tr("平均脉搏波"), QStringLiteral("s"));
        frame.DrawMessage(dc, tr("等待脉搏……"));
        return;
    }
    const AverageBeat& beat = *m_beat;
    const std::vector<double>& values = beat.values;
    const double dRate = beat.dSampleRate;
    const auto [itMin, itMax] = std::minmax_element(values.begin(), values.end());
    const double dLow = std::min(*itMin, 0.0);
    const double dSpan = std::max(*itMax - dLow, 1.0);
    // Room above for the labels, below for t1.
    frame.SetRanges(0, static_cast<double>(values.size() - 1) / dRate, dLow - 0.12 * dSpan,
                    *itMax + 0.12 * dSpan);
    frame.Draw(dc, tr("平均脉搏波（最近 %1 搏）").arg(beat.nBeats), QStringLiteral("s"));
    dc.setClipRect(frame.Area());

    dc.setPen(DashedPen(PLOT_GRID));
    dc.drawLine(frame.Map(0, 0), frame.Map(static_cast<double>(values.size() - 1) / dRate, 0));
    QPolygon trace;
    trace.reserve(static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        trace << frame.Map(static_cast<double>(i) / dRate, values[i]);
    dc.setPen(QPen(PLOT_TRACE, 2));
    dc.drawPolyline(ColumnEnvelope(trace));

    // The heights: a dashed line from the baseline up to each point, labelled.
    const struct {
        const std::optional<double>& dAt;
        const char* pszLabel;
    } heights[] = {{beat.points.dPeak, "h1"},
                   {beat.points.dTidal, "h3"},
                   {beat.points.dNotch, "h4"},
                   {beat.points.dDicrotic, "h5"}};
    for (const auto& height : heights) {
        const std::optional<double> dValue =
            height.dAt ? ValueAt(values, *height.dAt) : std::nullopt;
        if (!dValue)
            continue;
        const QPoint pt = frame.Map(*height.dAt / dRate, *dValue);
        dc.setPen(DashedPen(PLOT_POINT));
        dc.drawLine(QPoint(pt.x(), frame.Y(0)), pt);
        DrawPoint(dc, pt, PLOT_POINT);
        dc.setPen(PLOT_POINT);
        dc.drawText(pt + QPoint(POINT_SIZE, -POINT_SIZE), QString::fromLatin1(height.pszLabel));
    }

    // t1 below the baseline, from the onset to the peak.
    if (beat.points.dPeak)
        DrawSpan(dc, frame.X(0), frame.X(*beat.points.dPeak / dRate), frame.Y(0) + T1_DROP,
                 QStringLiteral("t1"));
    // w across the main wave, W_FRACTION of h1 up.
    const std::optional<double>& dW = beat.params[PARAM_W];
    std::optional<double> dH1 = beat.params[PARAM_H1];
    if (!dH1 && beat.points.dPeak)
        dH1 = ValueAt(values, *beat.points.dPeak);
    if (dW && dH1 && beat.points.dPeak) {
        const double dLevel = W_FRACTION * *dH1;
        const int nPeak = static_cast<int>(std::ceil(*beat.points.dPeak));
        if (const std::optional<double> dRise = RisingCrossing(values, dLevel, nPeak)) {
            const double dStart = *dRise / dRate;
            DrawSpan(dc, frame.X(dStart), frame.X(dStart + *dW), frame.Y(dLevel),
                     QStringLiteral("w"));
        }
    }
}

CPressurePlot::CPressurePlot(QWidget* pParent) : QWidget(pParent) {
    setMinimumSize(PLOT_MIN_SIZE);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CPressurePlot::SetCurve(const PressureCurve& curve) {
    m_curve = curve;
    update();
}

void CPressurePlot::paintEvent(QPaintEvent* /*pEvent*/) {
    QPainter dc(this);
    PlotFrame frame(rect(), font());
    const QString strTitle = tr("脉搏幅度 h1 与压力");
    if (m_curve.nBeats == 0) {
        frame.Draw(dc, strTitle, QString());
        frame.DrawMessage(dc, tr("等待脉搏……"));
        return;
    }
    double dTop = 0;
    for (const PressurePoint& point : m_curve.points) dTop = std::max(dTop, point.dHigh);
    frame.SetRanges(m_curve.dLow, std::max(m_curve.dHigh, m_curve.dLow + 1), 0,
                    std::max(dTop * 1.15, 1.0));
    frame.Draw(dc, strTitle, QString());
    dc.setClipRect(frame.Area());

    QPolygon curve;
    for (const PressurePoint& point : m_curve.points)
        curve << frame.Map(point.dPressure, point.dH1);
    dc.setPen(QPen(PLOT_TRACE, 2));
    if (curve.size() >= 2)
        dc.drawPolyline(curve);
    for (const QPoint& pt : curve) DrawPoint(dc, pt, PLOT_TRACE);

    if (m_curve.dBestPressure) {
        const int x = frame.X(*m_curve.dBestPressure);
        dc.setPen(QPen(PLOT_BEST, 2));
        dc.drawLine(x, frame.Area().top(), x, frame.Area().bottom());
        const QString strBest = tr("最佳压力 %1").arg(std::lround(*m_curve.dBestPressure));
        const int nWidth = dc.fontMetrics().horizontalAdvance(strBest);
        const int nLeft = x + nWidth + 4 <= frame.Area().right() ? x + 4 : x - nWidth - 4;
        dc.drawText(QPoint(nLeft, frame.Area().top() + dc.fontMetrics().ascent() + 2), strBest);
    }
    if (!m_curve.bSwept)
        frame.DrawMessage(dc, tr("压力未变化：逐渐加压再减压，找出脉搏最强的压力"));
}

CRateTrendPlot::CRateTrendPlot(QWidget* pParent) : QWidget(pParent) {
    setMinimumSize(PLOT_MIN_SIZE);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CRateTrendPlot::SetHistory(std::vector<std::pair<double, double>> history) {
    m_history = std::move(history);
    update();
}

void CRateTrendPlot::paintEvent(QPaintEvent* /*pEvent*/) {
    QPainter dc(this);
    PlotFrame frame(rect(), font());
    // Minutes before now along x.
    constexpr double MINUTE = 60.0;
    double dLow = 1e9;
    double dHigh = -1e9;
    for (const auto& [dAgo, dRate] : m_history) {
        if (dAgo < -SPAN_S)
            continue;
        dLow = std::min(dLow, dRate);
        dHigh = std::max(dHigh, dRate);
    }
    const bool bAny = dHigh >= dLow;
    // At least 20 a minute tall, so a steady rate does not fill the plot with noise.
    const double dMiddle = bAny ? (dLow + dHigh) / 2 : 75;
    const double dHalf = bAny ? std::max((dHigh - dLow) / 2 * 1.2, 10.0) : 35;
    frame.SetRanges(-SPAN_S / MINUTE, 0, dMiddle - dHalf, dMiddle + dHalf);
    frame.Draw(dc, tr("脉率（最近 5 分钟）"), tr("分钟"));
    if (!bAny) {
        frame.DrawMessage(dc, tr("等待脉搏……"));
        return;
    }
    dc.setClipRect(frame.Area());
    QPolygon trend;
    for (const auto& [dAgo, dRate] : m_history)
        if (dAgo >= -SPAN_S)
            trend << frame.Map(dAgo / MINUTE, dRate);
    dc.setPen(QPen(PLOT_TRACE, 2));
    if (trend.size() >= 2)
        dc.drawPolyline(trend);
    else
        DrawPoint(dc, trend.front(), PLOT_TRACE);
}
