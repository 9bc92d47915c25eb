// A small plot of one or two curves on shared axes: the comparison's averaged beats and
// pressure-amplitude curves, and the review's own pressure-amplitude curve.
#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <vector>

class CLinePlot : public QWidget {
    Q_OBJECT

public:
    struct Series {
        std::vector<QPointF> points;
        QColor color;
        QString strName;
    };
    explicit CLinePlot(const QString& strTitle, QWidget* pParent = nullptr);
    void SetSeries(std::vector<Series> series);
    const std::vector<Series>& GetSeries() const { return m_series; }
    // The pixel a value stands at, on the axes as last painted.
    QPoint PixelOf(const QPointF& value) const;

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    QRect PlotRect() const;
    void Bounds(QRectF& bounds) const;

    QString m_strTitle;
    std::vector<Series> m_series;
};
