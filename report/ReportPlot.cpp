/*
 * Places text, lines and plots on a page by scaling millimetres to painter units. PageCanvas does
 * the scaling, and a PlotMap turns data values into millimetres within its frame, so a point
 * passes through both before it is painted. Grid and labels walk the same multiples of a step,
 * which keeps a label level with its line when both are given the same map and step. The painter's
 * state is shared, so the drawing code sets the pen it needs.
 */
#include "ReportPlot.h"

#include <QPainterPath>
#include <QPen>
#include <array>
#include <cmath>

namespace {

// WenQuanYi Zen Hei holds the Latin and the CJK glyphs both: one embedded font for the page.
constexpr char REPORT_FONT[] = "WenQuanYi Zen Hei";
constexpr double LABEL_GAP_MM = 1.0;

// First multiple of dStep at or above dFrom; a little slack so that a limit that is itself a
// multiple is not lost to rounding.
double FirstMultiple(double dFrom, double dStep) {
    return std::ceil(dFrom / dStep - 1e-9) * dStep;
}

template <typename Each>
void ForEachMultiple(double dFrom, double dTo, double dStep, Each each) {
    // Written as a negation so that a NaN step is refused as well as zero and negative ones.
    if (!(dStep > 0) || dTo < dFrom)
        return;
    // Counting whole multiples avoids the error that adding dStep repeatedly would build up. The
    // slack keeps the last one: 0.3 / 0.1 comes out just under 3 in floating point, and a bare
    // floor would drop the line at 0.3.
    const long nLast = std::lround(std::floor(dTo / dStep + 1e-9));
    for (long n = std::lround(FirstMultiple(dFrom, dStep) / dStep); n <= nLast; ++n)
        each(n, static_cast<double>(n) * dStep);
}

}  // namespace

double NiceStep(double dSpan, int nSteps) {
    if (!(dSpan > 0) || nSteps < 1)
        return 1;
    // The rough step is rounded up, so the scale doesn't get more steps than asked for. A span of
    // 175 in 5 steps gives 35, dTen is 10, and 50 is the first that reaches it. A span of 350
    // gives 70, beyond 50, so the step is 100.
    const double dRough = dSpan / nSteps;
    const double dTen = std::pow(10.0, std::floor(std::log10(dRough)));
    for (double m : {1.0, 2.0, 5.0})
        if (dRough <= m * dTen)
            return m * dTen;
    return 10 * dTen;
}

double NiceTimeStep(double dSpan, int nSteps) {
    static constexpr std::array<double, 15> STEPS = {1,   2,   5,   10,   15,   30,   60,   120,
                                                     300, 600, 900, 1800, 3600, 7200, 21600};
    // 600 s in 6 steps gives 100, and the first entry that reaches it is 120. Below a second the
    // decimal steps serve as they are.
    const double dRough = nSteps >= 1 ? dSpan / nSteps : dSpan;
    if (dRough < 1)
        return NiceStep(dSpan, nSteps);
    for (double s : STEPS)
        if (dRough <= s)
            return s;
    // Past six hours the step is a round number of hours: 200000 s in 5 steps is about 11.1 h a
    // step, which becomes 20 h or 72000 s.
    return NiceStep(dSpan / 3600, nSteps) * 3600;
}

PageCanvas::PageCanvas(QPainter& painter, double dUnitsPerMm)
    : m_painter(painter), m_dPerMm(dUnitsPerMm) {}

QRectF PageCanvas::Mm(const QRectF& mm) const {
    return {mm.x() * m_dPerMm, mm.y() * m_dPerMm, mm.width() * m_dPerMm, mm.height() * m_dPerMm};
}

QFont PageCanvas::Font(double dPoints, bool bBold) const {
    QFont font(QString::fromLatin1(REPORT_FONT));
    // Qt resolves a point size against the paint device's resolution, while boxes scale with
    // m_dPerMm; the two must agree for text to fit its box.
    font.setPointSizeF(dPoints);
    font.setBold(bBold);
    return font;
}

void PageCanvas::Text(const QRectF& boxMm, const QString& text, double dPoints, int nFlags,
                      bool bBold, const QColor& color) {
    m_painter.setFont(Font(dPoints, bBold));
    m_painter.setPen(color);
    m_painter.drawText(Mm(boxMm), nFlags, text);
}

QRectF PageCanvas::Section(const QRectF& areaMm, const QString& title) {
    constexpr double TITLE_MM = 5.5;
    Text(QRectF(areaMm.left(), areaMm.top(), areaMm.width(), TITLE_MM), title, 9.5,
         Qt::AlignLeft | Qt::AlignVCenter, true);
    // Only the top edge moves down, so the rest of the area keeps its bottom and sides.
    return areaMm.adjusted(0, TITLE_MM, 0, 0);
}

void PageCanvas::Line(QPointF fromMm, QPointF toMm, const QColor& color, double dWidthMm,
                      Qt::PenStyle style) {
    // A flat cap ends the line exactly at its end points, so grid lines and ticks don't stick out
    // of the frame.
    QPen pen(color, Mm(dWidthMm), style, Qt::FlatCap);
    m_painter.setPen(pen);
    m_painter.drawLine(Mm(fromMm), Mm(toMm));
}

void DrawGrid(PageCanvas& canvas, const PlotMap& map, double dXStep, double dYStep,
              const GridStyle& style) {
    const QRectF& f = map.frameMm;
    const auto vertical = [&](double dStep, const QColor& color, double dWidth) {
        ForEachMultiple(map.dX0, map.dX1, dStep, [&](long, double x) {
            canvas.Line({map.XMm(x), f.top()}, {map.XMm(x), f.bottom()}, color, dWidth);
        });
    };
    const auto horizontal = [&](double dStep, const QColor& color, double dWidth) {
        ForEachMultiple(map.dY0, map.dY1, dStep, [&](long, double y) {
            canvas.Line({f.left(), map.YMm(y)}, {f.right(), map.YMm(y)}, color, dWidth);
        });
    };
    if (style.nMinorPerMajor > 0) {
        vertical(dXStep / style.nMinorPerMajor, style.minor, 0.08);
        horizontal(dYStep / style.nMinorPerMajor, style.minor, 0.08);
    }
    vertical(dXStep, style.major, 0.15);
    horizontal(dYStep, style.major, 0.15);
}

void DrawFrame(PageCanvas& canvas, const PlotMap& map, const QColor& color) {
    QPainter& p = canvas.Painter();
    p.setPen(QPen(color, canvas.Mm(0.2)));
    // drawRect fills with the current brush, which PaintOnsets leaves solid; without this the
    // frame of a following strip would paint over its grid.
    p.setBrush(Qt::NoBrush);
    p.drawRect(canvas.Mm(map.frameMm));
}

void DrawXLabels(PageCanvas& canvas, const PlotMap& map, double dStep, const LabelFormat& format,
                 double dLabelPoints) {
    constexpr double WIDTH_MM = 16, HEIGHT_MM = 3.5;
    const double dTop = map.frameMm.bottom() + LABEL_GAP_MM * 0.5;
    ForEachMultiple(map.dX0, map.dX1, dStep, [&](long, double x) {
        canvas.Text(QRectF(map.XMm(x) - WIDTH_MM / 2, dTop, WIDTH_MM, HEIGHT_MM), format(x),
                    dLabelPoints, Qt::AlignHCenter | Qt::AlignTop);
    });
}

void DrawYLabels(PageCanvas& canvas, const PlotMap& map, double dStep, const LabelFormat& format,
                 double dLabelPoints) {
    constexpr double WIDTH_MM = 14, HEIGHT_MM = 3.5;
    const double dRight = map.frameMm.left() - LABEL_GAP_MM;
    ForEachMultiple(map.dY0, map.dY1, dStep, [&](long, double y) {
        canvas.Text(QRectF(dRight - WIDTH_MM, map.YMm(y) - HEIGHT_MM / 2, WIDTH_MM, HEIGHT_MM),
                    format(y), dLabelPoints, Qt::AlignRight | Qt::AlignVCenter);
    });
}

void DrawCurve(PageCanvas& canvas, const PlotMap& map, const std::vector<QPointF>& data,
               const QColor& color, double dWidthMm, double dBreak) {
    if (data.empty())
        return;
    QPainterPath path;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const QPointF at = canvas.Mm(map.PointMm(data[i].x(), data[i].y()));
        // With dBreak at 2, points at x 1, 2 and 5 give a line from 1 to 2 and a new piece at 5.
        // Zero joins all the points.
        if (i == 0 || (dBreak > 0 && data[i].x() - data[i - 1].x() > dBreak))
            path.moveTo(at);
        else
            path.lineTo(at);
    }
    QPainter& p = canvas.Painter();
    // The clip would otherwise stay on and cut off labels and titles drawn later outside this
    // frame.
    p.save();
    p.setClipRect(canvas.Mm(map.frameMm));
    p.setPen(QPen(color, canvas.Mm(dWidthMm), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}
