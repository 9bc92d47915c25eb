// A plot's frame for the analysis window: the title, axes with round-numbered ticks, and the
// mapping from values to whole pixels.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <vector>

class QPainter;

// Tick positions over [d0, d1] at steps of 1, 2 or 5 times a power of ten, at most nMaxTicks.
std::vector<double> NiceTicks(double d0, double d1, int nMaxTicks);
// Decimals a tick label needs at that step.
int TickDecimals(double dStep);

class PlotFrame {
public:
    // rcWidget: the whole plot widget; the title goes on top, tick labels left and below.
    PlotFrame(const QRect& rcWidget, const QFont& font);

    // The values shown; an empty range is widened around its value.
    void SetRanges(double dX0, double dX1, double dY0, double dY1);
    // Where the values go, inside the axes.
    const QRect& Area() const { return m_rcArea; }
    int X(double dX) const;
    int Y(double dY) const;
    QPoint Map(double dX, double dY) const { return QPoint(X(dX), Y(dY)); }

    // Background, title, frame and ticks; strXUnit follows the x axis's labels.
    void Draw(QPainter& dc, const QString& strTitle, const QString& strXUnit) const;
    // A line of text in the middle of the area: a plot with nothing to show yet.
    void DrawMessage(QPainter& dc, const QString& strText) const;

private:
    QRect m_rcWidget;
    QFont m_font;
    QRect m_rcArea;
    double m_dX0 = 0;
    double m_dX1 = 1;
    double m_dY0 = 0;
    double m_dY1 = 1;
};
