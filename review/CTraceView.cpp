#include "CTraceView.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "ReviewColors.h"
#include "ReviewSession.h"
#include "ReviewStrings.h"
#include "TracePainting.h"

namespace {

// A wheel notch zooms by this much.
constexpr double WHEEL_ZOOM = 1.25;

}  // namespace

CTraceView::CTraceView(TraceViewport* pView, QWidget* pParent) : QWidget(pParent), m_pView(pView) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setMinimumSize(300, 160);
}

void CTraceView::SetSession(const ReviewSession* pSession) {
    m_pSession = pSession;
    update();
}

void CTraceView::SetSelected(int nBeat) {
    m_nSelected = nBeat;
    update();
}

QRect CTraceView::PlotRect() const {
    return QRect(LEFT_MARGIN, 4, std::max(1, width() - LEFT_MARGIN - 6),
                 std::max(1, height() - BOTTOM_MARGIN - 4));
}

void CTraceView::ShownValues(double& dLow, double& dHigh) const {
    if (m_pSession == nullptr) {
        dLow = 0;
        dHigh = 1;
        return;
    }
    ShownRange(*m_pView, m_pSession->Take().summary, dLow, dHigh);
}

int CTraceView::XOfTime(double dTime) const {
    const TakeClock& clock = m_pSession->Take().clock;
    return PlotRect().left() + static_cast<int>(std::lround(m_pView->XOf(clock.Index(dTime))));
}

std::optional<QPoint> CTraceView::MarkAt(int nBeat, BeatPoint point) const {
    if (m_pSession == nullptr || nBeat < 0 ||
        nBeat >= static_cast<int>(m_pSession->Beats().size()))
        return std::nullopt;
    const PulseBeat& beat = m_pSession->Beats()[static_cast<std::size_t>(nBeat)].beat;
    const std::optional<double> t = PointTime(beat, point);
    if (!t)
        return std::nullopt;
    const ReviewTake& take = m_pSession->Take();
    const long k = std::clamp(std::lround(take.clock.Index(*t)), 0L,
                              static_cast<long>(take.samples.size()) - 1);
    double dLow = 0, dHigh = 1;
    ShownValues(dLow, dHigh);
    return QPoint(XOfTime(*t),
                  RowOf(PlotRect(), dLow, dHigh, take.samples[static_cast<std::size_t>(k)]));
}

int CTraceView::BeatAtX(int x) const {
    if (m_pSession == nullptr)
        return -1;
    const TakeClock& clock = m_pSession->Take().clock;
    const double t = clock.Time(m_pView->IndexAt(x - PlotRect().left()));
    const std::vector<ReviewedBeat>& beats = m_pSession->Beats();
    const auto it = std::upper_bound(beats.begin(), beats.end(), t, [](double v, const ReviewedBeat& b) {
        return v < b.beat.dOnset;
    });
    if (it == beats.begin())
        return -1;
    const int n = static_cast<int>(it - beats.begin()) - 1;
    return t < beats[static_cast<std::size_t>(n)].beat.dEnd ? n : -1;
}

std::optional<double> CTraceView::PointerIndex() const {
    if (!m_pointer || !PlotRect().contains(*m_pointer))
        return std::nullopt;
    return m_pView->IndexAt(m_pointer->x() - PlotRect().left());
}

void CTraceView::resizeEvent(QResizeEvent*) {
    m_pView->SetWidth(PlotRect().width());
    emit ViewChanged();
}

void CTraceView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), REVIEW_BACKGROUND);
    if (m_pSession == nullptr)
        return;
    const ReviewTake& take = m_pSession->Take();
    const QRect plot = PlotRect();
    double dLow = 0, dHigh = 1;
    ShownValues(dLow, dHigh);
    painter.setClipRect(plot);
    // Behind the trace: the bands of flagged, rejected and the selected beat.
    const std::vector<ReviewedBeat>& beats = m_pSession->Beats();
    const double t0 = take.clock.Time(m_pView->First());
    const double t1 = take.clock.Time(m_pView->First() + m_pView->Span());
    const auto first = std::lower_bound(beats.begin(), beats.end(), t0,
                                        [](const ReviewedBeat& b, double t) { return b.beat.dEnd < t; });
    for (auto it = first; it != beats.end() && it->beat.dOnset <= t1; ++it) {
        const int a = XOfTime(it->beat.dOnset), b = XOfTime(it->beat.dEnd);
        const QRect band(a, plot.top(), std::max(1, b - a), plot.height());
        if (it->IsRejected()) {
            painter.fillRect(band, COLOR_REJECTED);
        } else if (!it->beat.IsAccepted() && (it->nMarks & REVIEW_ACCEPTED) == 0) {
            for (BeatFlag flag : ALL_BEAT_FLAGS)
                if (it->beat.nFlags & flag) {
                    painter.fillRect(band, FlagColor(flag));
                    break;
                }
        }
    }
    painter.setClipping(false);
    PaintValueAxis(painter, plot, dLow, dHigh);
    PaintTimeAxis(painter, plot, height() - 1, *m_pView, take.clock);
    painter.setClipRect(plot);
    PaintChannel(painter, plot, *m_pView, take.samples, take.summary, dLow, dHigh, REVIEW_TRACE);
    PaintBeats(painter, plot, dLow, dHigh);
    painter.setClipping(false);
    painter.setPen(REVIEW_TEXT);
    painter.drawRect(plot.adjusted(-1, -1, 0, 0));
}

void CTraceView::PaintBeats(QPainter& painter, const QRect& plot, double, double) {
    const std::vector<ReviewedBeat>& beats = m_pSession->Beats();
    const TakeClock& clock = m_pSession->Take().clock;
    const double t0 = clock.Time(m_pView->First());
    const double t1 = clock.Time(m_pView->First() + m_pView->Span());
    // Marks only where a beat is wider than its marks: at the whole take they would be a smear.
    const double dBeatPx = beats.empty() ? 0.0
                                         : (XOfTime(beats.front().beat.dEnd) -
                                            XOfTime(beats.front().beat.dOnset));
    const bool bMarks = dBeatPx >= 6 * (2 * MARK_HALF + 1);
    for (int n = 0; n < static_cast<int>(beats.size()); ++n) {
        const PulseBeat& beat = beats[static_cast<std::size_t>(n)].beat;
        if (beat.dEnd < t0 || beat.dOnset > t1)
            continue;
        if (n == m_nSelected) {
            const int a = XOfTime(beat.dOnset), b = XOfTime(beat.dEnd);
            painter.fillRect(QRect(a, plot.top(), std::max(1, b - a), 5), REVIEW_SELECTED);
        }
        if (!bMarks)
            continue;
        for (int p = 0; p < POINT_COUNT; ++p) {
            std::optional<QPoint> at = MarkAt(n, static_cast<BeatPoint>(p));
            if (m_drag && m_drag->nBeat == n && m_drag->nPoint == p && m_drag->dToIndex) {
                const ReviewTake& take = m_pSession->Take();
                const long k = std::clamp(std::lround(*m_drag->dToIndex), 0L,
                                          static_cast<long>(take.samples.size()) - 1);
                double dLow = 0, dHigh = 1;
                ShownValues(dLow, dHigh);
                at = QPoint(plot.left() + static_cast<int>(std::lround(m_pView->XOf(static_cast<double>(k)))),
                            RowOf(plot, dLow, dHigh, take.samples[static_cast<std::size_t>(k)]));
            }
            if (at)
                painter.fillRect(QRect(at->x() - MARK_HALF, at->y() - MARK_HALF, 2 * MARK_HALF + 1,
                                       2 * MARK_HALF + 1),
                                 PointColor(static_cast<BeatPoint>(p)));
        }
    }
}

QString CTraceView::BeatTip(int nBeat) const {
    const ReviewedBeat& rb = m_pSession->Beats()[static_cast<std::size_t>(nBeat)];
    QStringList lines;
    lines << ReviewStrings::BeatTitle(rb);
    const QString reasons = ReviewStrings::FlagWords(rb.beat.nFlags);
    if (!reasons.isEmpty())
        lines << ReviewStrings::FlaggedAs(reasons);
    if (rb.nMarks != 0)
        lines << ReviewStrings::MarkWords(rb.nMarks);
    return lines.join(QLatin1Char('\n'));
}

bool CTraceView::event(QEvent* pEvent) {
    if (pEvent->type() == QEvent::ToolTip && m_pSession != nullptr) {
        auto* help = static_cast<QHelpEvent*>(pEvent);
        const int n = BeatAtX(help->pos().x());
        if (n >= 0)
            QToolTip::showText(help->globalPos(), BeatTip(n), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(pEvent);
}

void CTraceView::mousePressEvent(QMouseEvent* pEvent) {
    if (m_pSession == nullptr || pEvent->button() != Qt::LeftButton)
        return;
    const QPoint pos = pEvent->position().toPoint();
    Drag drag;
    drag.nStartX = pos.x();
    drag.dStartFirst = m_pView->First();
    // The nearest mark within reach, of the selected beat first.
    int nBest = GRAB_PX * GRAB_PX + 1;
    const int nAt = BeatAtX(pos.x());
    for (int n : {m_nSelected, nAt, nAt - 1, nAt + 1}) {
        for (int p = 0; p < POINT_COUNT; ++p) {
            const std::optional<QPoint> at = MarkAt(n, static_cast<BeatPoint>(p));
            if (!at)
                continue;
            const QPoint d = *at - pos;
            if (d.x() * d.x() + d.y() * d.y() < nBest) {
                nBest = d.x() * d.x() + d.y() * d.y();
                drag.nBeat = n;
                drag.nPoint = p;
            }
        }
    }
    m_drag = drag;
}

void CTraceView::mouseMoveEvent(QMouseEvent* pEvent) {
    m_pointer = pEvent->position().toPoint();
    if (!m_drag)
        return;
    const int dx = m_pointer->x() - m_drag->nStartX;
    if (std::abs(dx) > 2)
        m_drag->bMoved = true;
    if (m_drag->nPoint >= 0) {
        m_drag->dToIndex = m_pView->IndexAt(m_pointer->x() - PlotRect().left());
        update();
        return;
    }
    m_pView->SetFirst(m_drag->dStartFirst - dx * m_pView->SamplesPerPixel());
    emit ViewChanged();
}

void CTraceView::mouseReleaseEvent(QMouseEvent* pEvent) {
    if (!m_drag || pEvent->button() != Qt::LeftButton)
        return;
    const Drag drag = *m_drag;
    m_drag.reset();
    const QPoint pos = pEvent->position().toPoint();
    if (drag.nPoint >= 0 && drag.bMoved) {
        emit PointDragged(drag.nBeat, drag.nPoint, m_pView->IndexAt(pos.x() - PlotRect().left()));
        return;
    }
    if (!drag.bMoved) {
        const int n = drag.nPoint >= 0 ? drag.nBeat : BeatAtX(pos.x());
        if (n >= 0)
            emit BeatClicked(n);
    }
    update();
}

void CTraceView::wheelEvent(QWheelEvent* pEvent) {
    const int nSteps = pEvent->angleDelta().y() / 120;
    if (nSteps == 0)
        return;
    const double x = pEvent->position().x() - PlotRect().left();
    m_pView->ZoomAbout(std::pow(WHEEL_ZOOM, nSteps), x);
    emit ViewChanged();
}
