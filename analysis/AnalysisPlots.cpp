#include "AnalysisPlots.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "AnalysisColors.h"
#include "BeatMarks.h"
#include "PlotFrame.h"
#include "PulseWords.h"

namespace {

constexpr QSize PLOT_MIN_SIZE(260, 180);
constexpr int POINT_SIZE = 5;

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
    // At most four points a column come out: heights 5, 9, 2, 7 give 5, 2, 9, 7, and 5, 5, 5 give
    // a single 5. Keeping the first and last height joins neighbouring columns where the full
    // trace would. A column is a run of equal x, so the points must come in order of x.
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

CAverageBeatPlot::CAverageBeatPlot(QWidget* pParent) : QWidget(pParent) {
    setMinimumSize(PLOT_MIN_SIZE);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CAverageBeatPlot::SetBeat(const std::optional<AverageBeat>& beat, bool bNoPulse) {
    m_beat = beat;
    m_bNoPulse = bNoPulse;
    update();
}

void CAverageBeatPlot::paintEvent(QPaintEvent* /*pEvent*/) {
    QPainter dc(this);
    PlotFrame frame(rect(), font());
    const std::optional<BeatMarks> marks = m_beat && !m_bNoPulse ? MarkBeat(*m_beat) : std::nullopt;
    if (!marks) {
        frame.Draw(dc, tr("平均脉搏波"), QStringLiteral("s"));
        frame.DrawMessage(dc, m_bNoPulse ? NoPulseText() : tr("等待脉搏……"));
        return;
    }
    const AverageBeat& beat = *m_beat;
    const std::vector<double>& values = beat.values;
    const double dRate = beat.dSampleRate;
    frame.SetRanges(0, marks->dEnd, marks->dLow, marks->dHigh);
    frame.Draw(dc, tr("平均脉搏波（最近 %1 搏）").arg(beat.nBeats), QStringLiteral("s"));
    dc.setClipRect(frame.Area());

    dc.setPen(DashedPen(PLOT_GRID));
    dc.drawLine(frame.Map(0, 0), frame.Map(marks->dEnd, 0));
    QPolygon trace;
    trace.reserve(static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        trace << frame.Map(static_cast<double>(i) / dRate, values[i]);
    dc.setPen(QPen(PLOT_TRACE, 2));
    dc.drawPolyline(ColumnEnvelope(trace));

    // The heights: a dashed line from the baseline up to each point, labelled.
    for (const HeightMark& height : marks->heights) {
        const QPoint pt = frame.Map(height.dTime, height.dValue);
        dc.setPen(DashedPen(PLOT_POINT));
        dc.drawLine(QPoint(pt.x(), frame.Y(0)), pt);
        DrawPoint(dc, pt, PLOT_POINT);
        dc.setPen(PLOT_POINT);
        dc.drawText(pt + QPoint(POINT_SIZE, -POINT_SIZE), QString::fromLatin1(height.pszLabel));
    }
    for (const SpanMark& span : marks->spans)
        DrawSpan(dc, frame.X(span.dFrom), frame.X(span.dTo), frame.Y(span.dLevel),
                 QString::fromLatin1(span.pszLabel));
    if (marks->noNotchAt) {
        const QString strText = NoNotchText();
        const QPoint at = frame.Map(marks->noNotchAt->first, marks->noNotchAt->second);
        const int nWidth = dc.fontMetrics().horizontalAdvance(strText);
        // Above and to the right of the decline, which falls away beneath it.
        dc.setPen(PLOT_POINT);
        dc.drawText(QPoint(std::min(at.x() + POINT_SIZE, frame.Area().right() - nWidth),
                           at.y() - POINT_SIZE),
                    strText);
    }
}

CPressurePlot::CPressurePlot(QWidget* pParent) : QWidget(pParent) {
    setMinimumSize(PLOT_MIN_SIZE);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CPressurePlot::SetCurve(const PressureCurve& curve, bool bNoPulse) {
    m_curve = curve;
    m_bNoPulse = bNoPulse;
    update();
}

void CPressurePlot::paintEvent(QPaintEvent* /*pEvent*/) {
    QPainter dc(this);
    PlotFrame frame(rect(), font());
    const QString strTitle = tr("脉搏幅度 h1 与压力");
    if (m_curve.nBeats == 0 || !m_curve.bSwept) {
        // A steady pressure has no curve and no best pressure: only what to do about it.
        frame.Draw(dc, strTitle, QString());
        frame.DrawMessage(dc, m_curve.nBeats > 0 ? SweepHintText(m_curve)
                              : m_bNoPulse       ? NoPulseText()
                                                 : tr("等待脉搏……"));
        return;
    }
    double dTop = 0;
    for (const PressurePoint& point : m_curve.points) dTop = std::max(dTop, point.dHigh);
    frame.SetRanges(m_curve.dLow, std::max(m_curve.dHigh, m_curve.dLow + 1), 0,
                    std::max(dTop * 1.15, 1.0));
    frame.Draw(dc, strTitle, QString());
    dc.setClipRect(frame.Area());

    // The spread: along the low side of the points and back along the high side.
    QPolygon band;
    for (const PressurePoint& point : m_curve.points)
        band << frame.Map(point.dPressure, point.dLow);
    for (auto it = m_curve.points.rbegin(); it != m_curve.points.rend(); ++it)
        band << frame.Map(it->dPressure, it->dHigh);
    dc.setPen(Qt::NoPen);
    dc.setBrush(PLOT_BAND);
    dc.drawPolygon(band);
    dc.setBrush(Qt::NoBrush);

    QPolygon curve;
    for (const PressurePoint& point : m_curve.points)
        curve << frame.Map(point.dPressure, point.dH1);
    dc.setPen(QPen(PLOT_TRACE, 2));
    if (curve.size() >= 2)
        dc.drawPolyline(curve);
    else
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
}

CRateTrendPlot::CRateTrendPlot(QWidget* pParent) : QWidget(pParent) {
    setMinimumSize(PLOT_MIN_SIZE);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CRateTrendPlot::SetHistory(std::vector<std::pair<double, double>> history, bool bNoPulse) {
    m_history = std::move(history);
    m_bNoPulse = bNoPulse;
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
        frame.DrawMessage(dc, m_bNoPulse ? NoPulseText() : tr("等待脉搏……"));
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
