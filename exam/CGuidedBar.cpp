#include "CGuidedBar.h"

#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "ExamColors.h"

namespace {

constexpr int MARGIN = 6;
constexpr int BAR_HEIGHT = 28;

QString LevelName(GuidedTake::Level level) {
    switch (level) {
        case GuidedTake::LEVEL_LIGHT:
            return CGuidedBar::tr("浮");
        case GuidedTake::LEVEL_MEDIUM:
            return CGuidedBar::tr("中");
        case GuidedTake::LEVEL_DEEP:
            return CGuidedBar::tr("沉");
        case GuidedTake::LEVEL_COUNT:
            break;
    }
    return {};
}

}  // namespace

CGuidedBar::CGuidedBar(QWidget* pParent) : QWidget(pParent) {
    m_btnEndPress = new QPushButton(tr("结束加压"), this);
    connect(m_btnEndPress, &QPushButton::clicked, this, &CGuidedBar::EndPressRequested);
    m_btnEndPress->hide();
}

QSize CGuidedBar::sizeHint() const {
    return {420, fontMetrics().height() * 3 + BAR_HEIGHT + 3 * MARGIN};
}

void CGuidedBar::SetState(const GuidedTake& take, int nPressure) {
    m_take = take;
    m_nPressure = nPressure;
    m_btnEndPress->setVisible(take.CurrentStep() == GuidedTake::STEP_PRESS);
    update();
}

QString CGuidedBar::Prompt() const {
    switch (m_take.CurrentStep()) {
        case GuidedTake::STEP_ZERO:
            return tr("请在传感器上无压力时调零");
        case GuidedTake::STEP_PRESS:
            return tr("缓慢加压至最深的舒适压力（最深 %1），然后放松").arg(
                std::lround(m_take.Deepest()));
        case GuidedTake::STEP_LEVELS:
            return tr("依次在浮、中、沉三个压力下按住，每级 %1 搏或 %2 秒")
                .arg(GuidedTake::LEVEL_BEATS)
                .arg(GuidedTake::LEVEL_SECONDS, 0, 'f', 0);
        case GuidedTake::STEP_DONE:
            return tr("三个压力均已完成");
    }
    return {};
}

QRect CGuidedBar::BarRect() const {
    const int nTop = MARGIN + fontMetrics().height() + MARGIN;
    return {MARGIN, nTop, width() - 2 * MARGIN, BAR_HEIGHT};
}

QRect CGuidedBar::BandRect(GuidedTake::Level level) const {
    const QRect bar = BarRect();
    const int x0 = bar.left() + static_cast<int>(GuidedTake::BandLow(level) * bar.width());
    const int x1 = bar.left() + static_cast<int>(GuidedTake::BandHigh(level) * bar.width());
    return {x0, bar.top(), x1 - x0, bar.height()};
}

int CGuidedBar::MarkColumn() const {
    if (m_take.Full() <= 0)
        return -1;
    const QRect bar = BarRect();
    const double dShare = std::clamp(m_nPressure / m_take.Full(), 0.0, 1.0);
    return std::min(bar.right(), bar.left() + static_cast<int>(dShare * bar.width()));
}

void CGuidedBar::resizeEvent(QResizeEvent* /*pEvent*/) {
    const QSize size = m_btnEndPress->sizeHint();
    m_btnEndPress->setGeometry(width() - MARGIN - size.width(), MARGIN / 2, size.width(),
                               size.height());
}

void CGuidedBar::paintEvent(QPaintEvent* /*pEvent*/) {
    QPainter dc(this);
    dc.fillRect(rect(), palette().window());
    dc.setPen(palette().windowText().color());
    dc.drawText(QRect(MARGIN, MARGIN, width() - 2 * MARGIN, fontMetrics().height()),
                Qt::AlignLeft | Qt::AlignVCenter, Prompt());
    const bool bLevels = m_take.CurrentStep() >= GuidedTake::STEP_LEVELS;
    for (int i = 0; i < GuidedTake::LEVEL_COUNT; ++i) {
        const auto level = static_cast<GuidedTake::Level>(i);
        const QRect band = BandRect(level);
        const bool bCurrent = bLevels && m_take.Current() == level;
        const QColor color = !bLevels               ? EXAM_BAND_IDLE
                             : m_take.IsDone(level) ? EXAM_BAND_DONE
                             : bCurrent             ? EXAM_BAND_CURRENT
                                                    : EXAM_BAND_WAITING;
        dc.fillRect(band.adjusted(0, 0, -1, 0), color);
        dc.setPen(EXAM_BAND_TEXT);
        dc.drawText(band, Qt::AlignCenter,
                    tr("%1 %2/%3").arg(LevelName(level)).arg(m_take.Beats(level)).arg(
                        GuidedTake::LEVEL_BEATS));
    }
    const int x = MarkColumn();
    if (x >= 0) {
        const QRect bar = BarRect();
        dc.fillRect(QRect(x - 1, bar.top() - 3, 3, bar.height() + 6), EXAM_PRESSURE_MARK);
    }
}
