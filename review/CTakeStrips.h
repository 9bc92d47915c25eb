// The strips beside the review's trace: the overview of the whole take with the part shown
// marked (clicked or dragged to move there), and the hold-down pressure on the trace's axis.
#pragma once

#include <QImage>
#include <QWidget>

#include "TraceViewport.h"

struct ReviewTake;

class COverview : public QWidget {
    Q_OBJECT

public:
    COverview(TraceViewport* pView, QWidget* pParent = nullptr);
    void SetTake(const ReviewTake* pTake);
    // The part of the strip the trace shows: [left, right] in the widget's pixels.
    QRect ShownRect() const;
    QRect PlotRect() const;

signals:
    void ViewChanged();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;

private:
    void MoveTo(int x);
    TraceViewport* m_pView;
    const ReviewTake* m_pTake = nullptr;
    TraceViewport m_whole;  // the overview's own, always the whole take
    // The envelope never changes while the take is shown: drawn once for a size, then laid
    // over the marked part each frame.
    QImage m_envelope;
};

class CPressureStrip : public QWidget {
    Q_OBJECT

public:
    CPressureStrip(TraceViewport* pView, int nLeftMargin, QWidget* pParent = nullptr);
    void SetTake(const ReviewTake* pTake);
    QRect PlotRect() const;

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    TraceViewport* m_pView;
    int m_nLeftMargin;
    const ReviewTake* m_pTake = nullptr;
};
