/*
 * Turns data values into pixels and draws what the plots have in common: background, title,
 * border, ticks and labels. The constructor sets the plot area aside from the font's measurements,
 * SetRanges fixes the data range, and Draw, X and Y all use the two together, so SetRanges has to
 * come before Draw and before any mapping that should match the axes. NiceTicks picks round tick
 * values and TickDecimals the digits needed to write their step.
 */
#include "PlotFrame.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "AnalysisColors.h"

namespace {

constexpr int MARGIN = 6;
constexpr int TICK = 4;

}  // namespace

std::vector<double> NiceTicks(double d0, double d1, int nMaxTicks) {
    std::vector<double> ticks;
    if (!(d1 > d0) || nMaxTicks < 2 || !std::isfinite(d0) || !std::isfinite(d1))
        return ticks;
    // The step may not be smaller than this, which keeps the count within nMaxTicks. For 0 to 7
    // with 5 ticks it is 1.75, so the step becomes 2 and the ticks are 0, 2, 4, 6.
    const double dRough = (d1 - d0) / (nMaxTicks - 1);
    // Two finite ends can still be so far apart that their difference overflows to infinity.
    if (!std::isfinite(dRough))
        return ticks;
    const double dPower = std::pow(10.0, std::floor(std::log10(dRough)));
    // Used when even 5 is too small: a rough step of 7 gives 10.
    double dStep = dPower * 10;
    for (const double dFactor : {1.0, 2.0, 5.0}) {
        if (dPower * dFactor >= dRough) {
            dStep = dPower * dFactor;
            break;
        }
    }
    // Counted in whole steps, so 0.1 + 0.2 never lands beside the tick it meant.
    const double dFirst = std::ceil(d0 / dStep - 1e-9);
    const double dLast = std::floor(d1 / dStep + 1e-9);
    for (double k = dFirst; k <= dLast; ++k) ticks.push_back(k * dStep);
    return ticks;
}

int TickDecimals(double dStep) {
    if (!(dStep > 0) || dStep >= 1)
        return 0;
    // A step of 0.05 gives 1.3, rounded up to 2 decimals. The small subtraction keeps 0.1 at 1
    // decimal should the logarithm come out a hair above 1.
    return static_cast<int>(std::ceil(-std::log10(dStep) - 1e-9));
}

PlotFrame::PlotFrame(const QRect& rcWidget, const QFont& font)
    : m_rcWidget(rcWidget), m_font(font) {
    const QFontMetrics fm(font);
    // Room for a title line above, five-digit labels to the left and one line of labels below.
    const int nLeft = fm.horizontalAdvance(QStringLiteral("00000")) + TICK + MARGIN;
    const int nTop = fm.height() + MARGIN;
    const int nBottom = fm.height() + TICK + MARGIN;
    m_rcArea = rcWidget.adjusted(nLeft, nTop, -MARGIN - fm.horizontalAdvance(QStringLiteral("0")),
                                 -nBottom);
}

void PlotFrame::SetRanges(double dX0, double dX1, double dY0, double dY1) {
    // An empty or reversed range becomes one unit wide around its start, 5 to 5 turning into 4.5
    // to 5.5, so X and Y do not divide by zero.
    if (!(dX1 > dX0)) {
        dX0 -= 0.5;
        dX1 = dX0 + 1;
    }
    if (!(dY1 > dY0)) {
        dY0 -= 0.5;
        dY1 = dY0 + 1;
    }
    m_dX0 = dX0;
    m_dX1 = dX1;
    m_dY0 = dY0;
    m_dY1 = dY1;
}

int PlotFrame::X(double dX) const {
    const double dPos = m_rcArea.left() + (dX - m_dX0) / (m_dX1 - m_dX0) * (m_rcArea.width() - 1);
    // Held within a million pixels, so a value far outside the range still fits an int.
    return static_cast<int>(std::lround(std::clamp(dPos, -1e6, 1e6)));
}

int PlotFrame::Y(double dY) const {
    // Pixels count downwards, so this subtracts from the bottom: dY0 lands on the bottom row and
    // dY1 on the top one.
    const double dPos =
        m_rcArea.bottom() - (dY - m_dY0) / (m_dY1 - m_dY0) * (m_rcArea.height() - 1);
    return static_cast<int>(std::lround(std::clamp(dPos, -1e6, 1e6)));
}

void PlotFrame::Draw(QPainter& dc, const QString& strTitle, const QString& strXUnit) const {
    dc.fillRect(m_rcWidget, PLOT_BACKGROUND);
    dc.setFont(m_font);
    const QFontMetrics fm(m_font);
    dc.setPen(PLOT_TEXT);
    dc.drawText(QRect(m_rcWidget.left(), m_rcWidget.top(), m_rcWidget.width(), fm.height()),
                Qt::AlignHCenter | Qt::AlignTop, strTitle);
    dc.setPen(PLOT_GRID);
    // One pixel less each way, because drawRect with a thin pen paints one pixel beyond the
    // rectangle's width and height.
    dc.drawRect(m_rcArea.adjusted(0, 0, -1, -1));

    // About one tick for each 70 pixels across and 35 down, but never fewer than the 2 that
    // NiceTicks needs.
    const std::vector<double> xTicks = NiceTicks(m_dX0, m_dX1, std::max(m_rcArea.width() / 70, 2));
    const std::vector<double> yTicks = NiceTicks(m_dY0, m_dY1, std::max(m_rcArea.height() / 35, 2));
    const int nXDecimals = xTicks.size() > 1 ? TickDecimals(xTicks[1] - xTicks[0]) : 0;
    const int nYDecimals = yTicks.size() > 1 ? TickDecimals(yTicks[1] - yTicks[0]) : 0;
    for (std::size_t i = 0; i < xTicks.size(); ++i) {
        const int x = X(xTicks[i]);
        dc.setPen(PLOT_GRID);
        dc.drawLine(x, m_rcArea.bottom(), x, m_rcArea.bottom() + TICK);
        QString strLabel = QString::number(xTicks[i], 'f', nXDecimals);
        // Only the last label carries the unit. That makes it wider, so below it is shifted left
        // if it would pass the widget's edge.
        if (i + 1 == xTicks.size() && !strXUnit.isEmpty())
            strLabel += QLatin1Char(' ') + strXUnit;
        const int nWidth = fm.horizontalAdvance(strLabel);
        dc.setPen(PLOT_TEXT);
        dc.drawText(QPoint(std::min(x - nWidth / 2, m_rcWidget.right() - nWidth),
                           m_rcArea.bottom() + TICK + fm.ascent()),
                    strLabel);
    }
    for (const double dTick : yTicks) {
        const int y = Y(dTick);
        dc.setPen(PLOT_GRID);
        dc.drawLine(m_rcArea.left() - TICK, y, m_rcArea.left(), y);
        const QString strLabel = QString::number(dTick, 'f', nYDecimals);
        dc.setPen(PLOT_TEXT);
        dc.drawText(QPoint(m_rcArea.left() - TICK - 2 - fm.horizontalAdvance(strLabel),
                           y + fm.ascent() / 2 - 1),
                    strLabel);
    }
}

// Writes over the plot area without clearing it, so it belongs after Draw.
void PlotFrame::DrawMessage(QPainter& dc, const QString& strText) const {
    dc.setFont(m_font);
    dc.setPen(PLOT_TEXT);
    dc.drawText(m_rcArea, Qt::AlignCenter | Qt::TextWordWrap, strText);
}
