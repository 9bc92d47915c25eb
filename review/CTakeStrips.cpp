#include "CTakeStrips.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "ReviewColors.h"
#include "ReviewTake.h"
#include "TracePainting.h"

COverview::COverview(TraceViewport* pView, QWidget* pParent) : QWidget(pParent), m_pView(pView) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(48);
}

void COverview::SetTake(const ReviewTake* pTake) {
    m_pTake = pTake;
    m_envelope = QImage();
    update();
}

QRect COverview::PlotRect() const {
    return rect().adjusted(2, 2, -2, -2);
}

QRect COverview::ShownRect() const {
    const QRect plot = PlotRect();
    const double dCount = std::max<double>(1.0, static_cast<double>(m_pView->Count()) - 1);
    const int a = plot.left() + static_cast<int>(std::floor(m_pView->First() / dCount * plot.width()));
    const int b = plot.left() + static_cast<int>(
                                    std::ceil((m_pView->First() + m_pView->Span()) / dCount * plot.width())) - 1;
    return QRect(QPoint(a, plot.top()), QPoint(std::max(a, b), plot.bottom()));
}

void COverview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), REVIEW_BACKGROUND);
    if (m_pTake == nullptr)
        return;
    const QRect plot = PlotRect();
    painter.fillRect(ShownRect(), REVIEW_SHOWN);
    if (m_envelope.size() != size()) {
        m_envelope = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        m_envelope.fill(Qt::transparent);
        QPainter envelope(&m_envelope);
        m_whole.SetCount(m_pTake->samples.size());
        m_whole.SetWidth(plot.width());
        m_whole.ShowWhole();
        double dLow = 0, dHigh = 1;
        ShownRange(m_whole, m_pTake->summary, dLow, dHigh);
        PaintChannel(envelope, plot, m_whole, m_pTake->samples, m_pTake->summary, dLow, dHigh,
                     REVIEW_TRACE);
    }
    painter.drawImage(0, 0, m_envelope);
    // Framed as well as filled: where the envelope covers the strip, the fill is hidden.
    painter.setPen(REVIEW_SELECTED);
    painter.drawRect(ShownRect().adjusted(0, 0, -1, -1));
    painter.setPen(REVIEW_GRID);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void COverview::MoveTo(int x) {
    const QRect plot = PlotRect();
    const double dCount = static_cast<double>(m_pView->Count());
    m_pView->CentreOn((x - plot.left()) / static_cast<double>(plot.width()) * dCount);
    emit ViewChanged();
}

void COverview::mousePressEvent(QMouseEvent* pEvent) {
    if (pEvent->button() == Qt::LeftButton)
        MoveTo(pEvent->position().toPoint().x());
}

void COverview::mouseMoveEvent(QMouseEvent* pEvent) {
    if (pEvent->buttons() & Qt::LeftButton)
        MoveTo(pEvent->position().toPoint().x());
}

CPressureStrip::CPressureStrip(TraceViewport* pView, int nLeftMargin, QWidget* pParent)
    : QWidget(pParent), m_pView(pView), m_nLeftMargin(nLeftMargin) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(90);
}

void CPressureStrip::SetTake(const ReviewTake* pTake) {
    m_pTake = pTake;
    update();
}

QRect CPressureStrip::PlotRect() const {
    return QRect(m_nLeftMargin, 4, std::max(1, width() - m_nLeftMargin - 6), height() - 8);
}

void CPressureStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), REVIEW_BACKGROUND);
    if (m_pTake == nullptr)
        return;
    const QRect plot = PlotRect();
    double dLow = 0, dHigh = 1;
    ShownRange(*m_pView, m_pTake->pressureSummary, dLow, dHigh);
    // A guided take's levels behind the pressure, each over the beats pressed at it.
    painter.setClipRect(plot);
    const TakeClock& clock = m_pTake->clock;
    for (const PulseBeat& beat : m_pTake->beats.beats) {
        const QColor color = LevelColor(beat.strLevel);
        if (!color.isValid())
            continue;
        const int a = plot.left() + static_cast<int>(std::lround(m_pView->XOf(clock.Index(beat.dOnset))));
        const int b = plot.left() + static_cast<int>(std::lround(m_pView->XOf(clock.Index(beat.dEnd))));
        if (b >= plot.left() && a <= plot.right())
            painter.fillRect(QRect(a, plot.top(), std::max(1, b - a), plot.height()), color);
    }
    painter.setClipping(false);
    PaintValueAxis(painter, plot, dLow, dHigh);
    painter.setClipRect(plot);
    PaintChannel(painter, plot, *m_pView, m_pTake->pressures, m_pTake->pressureSummary, dLow,
                 dHigh, REVIEW_PRESSURE);
    painter.setClipping(false);
    painter.setPen(REVIEW_TEXT);
    painter.drawRect(plot.adjusted(-1, -1, 0, 0));
}
