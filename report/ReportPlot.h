// Drawing on a report page: millimetres to the writer's units, fonts, text boxes, and plots
// (a frame with its data range, grid, scales and curves).
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <vector>

// Round steps for a scale: 1, 2 or 5 times a power of ten, about nSteps of them over dSpan.
double NiceStep(double dSpan, int nSteps);
// The same for seconds, so that a clock reads well: 1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10, 15,
// 30 min, 1, 2 h ...
double NiceTimeStep(double dSpan, int nSteps);

// One page being painted: everything is placed in millimetres from its top left corner.
class PageCanvas {
public:
    PageCanvas(QPainter& painter, double dUnitsPerMm);

    QPainter& Painter() { return m_painter; }
    double Mm(double dMm) const { return dMm * m_dPerMm; }
    QPointF Mm(QPointF mm) const { return mm * m_dPerMm; }
    QRectF Mm(const QRectF& mm) const;

    // The report's one typeface, so the same font is embedded whatever the language.
    QFont Font(double dPoints, bool bBold = false) const;
    // Text in a box given in millimetres, with Qt's alignment flags.
    void Text(const QRectF& boxMm, const QString& text, double dPoints,
              int nFlags = Qt::AlignLeft | Qt::AlignVCenter, bool bBold = false,
              const QColor& color = Qt::black);
    // A section's title on the first line of its area; returns the area below it.
    QRectF Section(const QRectF& areaMm, const QString& title);
    // A thin line, in millimetres.
    void Line(QPointF fromMm, QPointF toMm, const QColor& color, double dWidthMm = 0.15,
              Qt::PenStyle style = Qt::SolidLine);

private:
    QPainter& m_painter;
    double m_dPerMm;
};

// A plot: its frame in millimetres and the data range it shows, bottom to top.
struct PlotMap {
    QRectF frameMm;
    double dX0 = 0, dX1 = 1, dY0 = 0, dY1 = 1;

    double XMm(double x) const {
        return frameMm.left() + (x - dX0) / (dX1 - dX0) * frameMm.width();
    }
    double YMm(double y) const {
        return frameMm.bottom() - (y - dY0) / (dY1 - dY0) * frameMm.height();
    }
    QPointF PointMm(double x, double y) const { return {XMm(x), YMm(y)}; }
};

using LabelFormat = std::function<QString(double)>;

struct GridStyle {
    QColor major{235, 160, 160};
    QColor minor{250, 222, 222};
    int nMinorPerMajor = 5;  // 0: no minor lines
};

// Grid lines at whole multiples of the steps, the frame around it, and the scales' labels
// below and to the left, in dLabelPoints.
void DrawGrid(PageCanvas& canvas, const PlotMap& map, double dXStep, double dYStep,
              const GridStyle& style = {});
void DrawFrame(PageCanvas& canvas, const PlotMap& map, const QColor& color = QColor(120, 120, 120));
void DrawXLabels(PageCanvas& canvas, const PlotMap& map, double dStep, const LabelFormat& format,
                 double dLabelPoints = 6.5);
void DrawYLabels(PageCanvas& canvas, const PlotMap& map, double dStep, const LabelFormat& format,
                 double dLabelPoints = 6.5);

// A curve through (x, y) points, clipped to the frame; a break in x wider than dBreak starts a
// new piece (0: never).
void DrawCurve(PageCanvas& canvas, const PlotMap& map, const std::vector<QPointF>& data,
               const QColor& color, double dWidthMm, double dBreak = 0);
