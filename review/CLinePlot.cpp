#include "CLinePlot.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ReviewColors.h"
#include "TracePainting.h"

CLinePlot::CLinePlot(const QString& strTitle, QWidget* pParent)
    : QWidget(pParent), m_strTitle(strTitle) {
    setMinimumSize(220, 150);
}

void CLinePlot::SetSeries(std::vector<Series> series) {
    m_series = std::move(series);
    update();
}

QRect CLinePlot::PlotRect() const {
    const int nText = fontMetrics().height();
    return QRect(50, nText + 6, std::max(1, width() - 58), std::max(1, height() - 2 * nText - 14));
}

void CLinePlot::Bounds(QRectF& bounds) const {
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    bool bAny = false;
    for (const Series& s : m_series)
        for (const QPointF& p : s.points) {
            if (!bAny) {
                x0 = x1 = p.x();
                y0 = y1 = p.y();
                bAny = true;
            }
            x0 = std::min(x0, p.x());
            x1 = std::max(x1, p.x());
            y0 = std::min(y0, p.y());
            y1 = std::max(y1, p.y());
        }
    if (x1 <= x0)
        x1 = x0 + 1;
    const double dRoom = std::max(1e-9, 0.05 * (y1 - y0));
    bounds = QRectF(QPointF(x0, y0 - dRoom), QPointF(x1, y1 + dRoom));
}

QPoint CLinePlot::PixelOf(const QPointF& v) const {
    QRectF b;
    Bounds(b);
    const QRect plot = PlotRect();
    const int x = plot.left() +
                  static_cast<int>(std::lround((v.x() - b.left()) / b.width() * (plot.width() - 1)));
    return QPoint(x, RowOf(plot, b.top(), b.bottom(), v.y()));
}

void CLinePlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), REVIEW_BACKGROUND);
    painter.setPen(REVIEW_TEXT);
    painter.drawText(QRect(0, 2, width(), fontMetrics().height() + 2), Qt::AlignHCenter,
                     m_strTitle);
    QRectF b;
    Bounds(b);
    const QRect plot = PlotRect();
    PaintValueAxis(painter, plot, b.top(), b.bottom());
    painter.setPen(REVIEW_TEXT);
    painter.drawText(plot.left(), plot.bottom() + 4 + fontMetrics().ascent(),
                     QString::number(b.left(), 'g', 4));
    const QString right = QString::number(b.right(), 'g', 4);
    painter.drawText(plot.right() - fontMetrics().horizontalAdvance(right),
                     plot.bottom() + 4 + fontMetrics().ascent(), right);
    int nLegend = plot.left() + 60;
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const Series& s : m_series) {
        painter.setPen(QPen(s.color, 2));
        for (std::size_t i = 1; i < s.points.size(); ++i)
            painter.drawLine(PixelOf(s.points[i - 1]), PixelOf(s.points[i]));
        if (s.points.size() == 1)
            painter.drawPoint(PixelOf(s.points[0]));
        painter.drawText(nLegend, plot.bottom() + 4 + fontMetrics().ascent(), s.strName);
        nLegend += fontMetrics().horizontalAdvance(s.strName) + 16;
    }
    painter.setPen(REVIEW_TEXT);
    painter.drawRect(plot.adjusted(-1, -1, 0, 0));
}
