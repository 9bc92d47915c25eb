// The review's trace: the take's pulse over the viewport with its time and amplitude axes, each
// beat's points marked, flagged and rejected beats banded, the selected beat shown; clicked to
// select, dragged to scroll or to move a point, zoomed by the wheel.
#pragma once

#include <QWidget>
#include <optional>

#include "BeatEdits.h"
#include "TraceViewport.h"

class ReviewSession;

class CTraceView : public QWidget {
    Q_OBJECT

public:
    static constexpr int LEFT_MARGIN = 56;
    static constexpr int BOTTOM_MARGIN = 34;
    static constexpr int MARK_HALF = 3;  // a mark is a square this far either side of its point
    static constexpr int GRAB_PX = 6;    // a press this near a mark drags it

    CTraceView(TraceViewport* pView, QWidget* pParent = nullptr);
    void SetSession(const ReviewSession* pSession);
    void SetSelected(int nBeat);

    // Where the trace is drawn, and its amplitude range now: the mapping the marks use.
    QRect PlotRect() const;
    void ShownValues(double& dLow, double& dHigh) const;
    // The mark's centre; empty if the beat has no such point.
    std::optional<QPoint> MarkAt(int nBeat, BeatPoint point) const;
    // The beat whose span holds pixel column x of the widget; -1 for none.
    int BeatAtX(int x) const;
    // The sample under the pointer, if it is over the trace.
    std::optional<double> PointerIndex() const;

signals:
    void ViewChanged();
    void BeatClicked(int nBeat);
    void PointDragged(int nBeat, int nPoint, double dToIndex);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    bool event(QEvent* pEvent) override;

private:
    void PaintBeats(QPainter& painter, const QRect& plot, double dLow, double dHigh);
    int XOfTime(double dTime) const;
    QString BeatTip(int nBeat) const;

    TraceViewport* m_pView;
    const ReviewSession* m_pSession = nullptr;
    int m_nSelected = -1;
    // A press: on a mark, the point being dragged; elsewhere, the pixel the pan started at.
    struct Drag {
        int nBeat = -1;
        int nPoint = -1;
        int nStartX = 0;
        double dStartFirst = 0;
        bool bMoved = false;
        std::optional<double> dToIndex;
    };
    std::optional<Drag> m_drag;
    std::optional<QPoint> m_pointer;
};
