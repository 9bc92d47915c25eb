#include "CAnalysisWnd.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "AnalysisColors.h"
#include "AnalysisPlots.h"
#include "CParamTable.h"
#include "PulseWords.h"

namespace {

constexpr QSize DEFAULT_SIZE(900, 680);
constexpr int RATE_POINT_SIZE = 44;
const QString NONE = MissingText();

QString Number(const std::optional<double>& dValue, int nDecimals) {
    // An absent value shows as the placeholder, so it cannot be mistaken for a measured zero.
    return dValue ? QString::number(*dValue, 'f', nDecimals) : NONE;
}

// Heights and areas are in the sensor's raw units, which have no name.
QString UnitSuffix(ParamUnit unit) {
    return unit == ParamUnit::Seconds ? QStringLiteral(" (s)") : QString();
}

}  // namespace

CAnalysisWnd::CAnalysisWnd(QWidget* pParent) : QWidget(pParent, Qt::Window) {
    setWindowTitle(tr("脉图分析"));
    resize(DEFAULT_SIZE);

    m_lblRate = new QLabel(NONE, this);
    m_lblRate->setObjectName(QStringLiteral("rate"));
    QFont rateFont = m_lblRate->font();
    rateFont.setPointSize(RATE_POINT_SIZE);
    rateFont.setBold(true);
    m_lblRate->setFont(rateFont);
    m_lblRate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Wide enough for any rate from the start: the lines beside it must not move as it changes.
    m_lblRate->setMinimumWidth(QFontMetrics(rateFont).horizontalAdvance(QStringLiteral("2200")));
    auto* lblUnit = new QLabel(tr("次/分"), this);
    lblUnit->setAlignment(Qt::AlignLeft | Qt::AlignBottom);

    m_lblRhythm = new QLabel(this);
    m_lblRhythm->setObjectName(QStringLiteral("rhythm"));
    m_lblEvents = new QLabel(this);
    m_lblEvents->setObjectName(QStringLiteral("events"));
    m_lblBeat = new QLabel(this);
    m_lblBeat->setObjectName(QStringLiteral("beat"));
    m_lblClock = new QLabel(this);
    m_lblClock->setObjectName(QStringLiteral("clock"));
    auto* pLines = new QVBoxLayout;
    pLines->addStretch();
    for (QLabel* pLine : {m_lblRhythm, m_lblEvents, m_lblBeat, m_lblClock})
        pLines->addWidget(pLine);
    pLines->addStretch();

    auto* pTop = new QHBoxLayout;
    pTop->addWidget(m_lblRate);
    pTop->addWidget(lblUnit);
    pTop->addSpacing(24);
    pTop->addLayout(pLines, 1);
    m_btnReport = new QPushButton(tr("保存报告…"), this);
    m_btnReport->setObjectName(QStringLiteral("saveReport"));
    m_btnReport->setEnabled(false);
    connect(m_btnReport, &QPushButton::clicked, this, &CAnalysisWnd::SaveReportRequested);
    // Under the report button, so the report button keeps its place.
    m_btnReview = new QPushButton(tr("回顾…"), this);
    m_btnReview->setObjectName(QStringLiteral("review"));
    m_btnReview->setEnabled(false);
    connect(m_btnReview, &QPushButton::clicked, this, &CAnalysisWnd::ReviewRequested);
    auto* pButtons = new QVBoxLayout;
    pButtons->addWidget(m_btnReport);
    pButtons->addWidget(m_btnReview);
    pButtons->addStretch();
    pTop->addLayout(pButtons);

    m_table =
        new CParamTable({tr("参数"), tr("最近一搏"), tr("60 秒均值 ± SD")}, PARAM_COUNT, this);
    m_table->setObjectName(QStringLiteral("parameters"));
    for (int i = 0; i < PARAM_COUNT; ++i) {
        const PulseParamInfo& info = ParamInfo(static_cast<PulseParam>(i));
        m_table->SetText(i, 0, QString::fromUtf8(info.pszLabel) + UnitSuffix(info.unit));
    }

    m_levelTable = new CParamTable({tr("参数"), tr("浮"), tr("中"), tr("沉")}, PARAM_COUNT, this);
    m_levelTable->setObjectName(QStringLiteral("levelParameters"));
    for (int i = 0; i < PARAM_COUNT; ++i) {
        const PulseParamInfo& info = ParamInfo(static_cast<PulseParam>(i));
        m_levelTable->SetText(i, 0, QString::fromUtf8(info.pszLabel) + UnitSuffix(info.unit));
    }
    m_levelTable->hide();

    m_plotBeat = new CAverageBeatPlot(this);
    m_plotPressure = new CPressurePlot(this);
    m_plotTrend = new CRateTrendPlot(this);
    auto* pGrid = new QGridLayout;
    pGrid->addWidget(m_plotBeat, 0, 0);
    pGrid->addWidget(m_table, 0, 1);
    pGrid->addWidget(m_levelTable, 0, 2);
    pGrid->addWidget(m_plotPressure, 1, 0);
    pGrid->addWidget(m_plotTrend, 1, 1);
    // The average beat is what the eye goes to first; the table needs no more than its rows.
    pGrid->setColumnStretch(0, 3);
    pGrid->setColumnStretch(1, 2);
    pGrid->setRowStretch(0, 3);
    pGrid->setRowStretch(1, 2);

    auto* pMain = new QVBoxLayout(this);
    pMain->addLayout(pTop);
    pMain->addLayout(pGrid, 1);

    SetSnapshot(AnalysisSnapshot{});
}

void CAnalysisWnd::SetLevels(const std::vector<LevelParams>& levels) {
    m_levelTable->setVisible(!levels.empty());
    for (int nColumn = 1; nColumn <= 3; ++nColumn) {
        const LevelParams* pLevel = nullptr;
        for (const LevelParams& level : levels)
            if (level.strLevel == PRESS_LEVELS[nColumn - 1])
                pLevel = &level;
        for (int i = 0; i < PARAM_COUNT; ++i) {
            const int nDecimals = ParamInfo(static_cast<PulseParam>(i)).nDecimals;
            m_levelTable->SetText(i, nColumn,
                                  pLevel && pLevel->stats[i].dMean
                                      ? QString::number(*pLevel->stats[i].dMean, 'f', nDecimals)
                                      : QStringLiteral("--"));
        }
    }
}

void CAnalysisWnd::SetReportEnabled(bool bEnabled) {
    m_btnReport->setEnabled(bEnabled);
}

void CAnalysisWnd::SetReviewEnabled(bool bEnabled) {
    m_btnReview->setEnabled(bEnabled);
}

void CAnalysisWnd::SetSnapshot(AnalysisSnapshot snapshot) {
    // Compared before the move below overwrites m_snap, which still holds the previous run and
    // beat count.
    const bool bNewRun = !m_bShownOnce || snapshot.nRun != m_snap.nRun;
    // Or-ed with its old value: a beat held back earlier stays pending even if this snapshot
    // brings no further one.
    m_bBeatsPending = m_bBeatsPending || bNewRun || snapshot.nBeats != m_snap.nBeats;
    m_snap = std::move(snapshot);
    // Taken before ShowRate, which adds the time since this tick to the beat's age.
    m_dwSnapshotTick = GetTickCount();
    m_bShownOnce = true;
    ShowRate();
    ShowBeats(bNewRun);
}

void CAnalysisWnd::Refresh() {
    ShowRate();
    ShowBeats(false);
}

void CAnalysisWnd::ShowBeats(bool bNow) {
    // The lines, the table and the plots are most of the window's pixels, and painting them
    // and handing them to the display takes a few milliseconds: at most once a second,
    // whatever the rate, they cost little.
    const DWORD dwNow = GetTickCount();
    if (!m_bBeatsPending || (!bNow && static_cast<DWORD>(dwNow - m_dwBeatsShown) < BEATS_PERIOD_MS))
        return;
    m_bBeatsPending = false;
    m_dwBeatsShown = dwNow;
    ShowSummary();
    ShowTable();
    m_plotBeat->SetBeat(m_snap.average, m_snap.NoPulse());
    m_plotPressure->SetCurve(m_snap.pressure, m_snap.NoPulse());
    m_plotTrend->SetHistory(m_snap.rateHistory, m_snap.NoPulse());
}

void CAnalysisWnd::ShowRate() {
    // A rate left from beats older than the last minute is no rate of the pulse now.
    const bool bRate = m_snap.dRate && !m_snap.NoPulse();
    m_lblRate->setText(bRate ? QString::number(std::lround(*m_snap.dRate)) : NONE);
    // Old once the newest accepted beat ended long ago, counting the time since the snapshot:
    // with no data coming any more, no newer snapshot will say so.
    bool bStale = false;
    if (bRate && m_snap.dSinceAccepted) {
        const double dSinceSnapshot =
            static_cast<DWORD>(GetTickCount() - m_dwSnapshotTick) / 1000.0;
        bStale = *m_snap.dSinceAccepted + dSinceSnapshot > RATE_STALE_S;
    }
    QPalette palette = m_lblRate->palette();
    palette.setColor(QPalette::WindowText,
                     bStale ? RATE_STALE : this->palette().color(QPalette::WindowText));
    if (palette != m_lblRate->palette())
        m_lblRate->setPalette(palette);
}

void CAnalysisWnd::ShowSummary() {
    const RhythmSummary& rhythm = m_snap.rhythm;
    const auto ms = [](const std::optional<double>& dSeconds) {
        return dSeconds ? QString::number(*dSeconds * 1000, 'f', 0) : NONE;
    };
    if (m_snap.NoPulse()) {
        // Beats were found, maybe, but none was accepted: no rhythm to give and no share.
        m_lblRhythm->setText(
            tr("%1（60 秒内 %2 搏，均未接受）").arg(NoPulseText()).arg(rhythm.nAll));
        m_lblEvents->clear();
    } else {
        const QString strShare = rhythm.dIrregularShare
                                     ? QString::number(*rhythm.dIrregularShare * 100, 'f', 0) + '%'
                                     : NONE;
        m_lblRhythm->setText(tr("规律性：SDNN %1 ms，RMSSD %2 ms，不规则 %3（60 秒内 %4 搏）")
                                 .arg(ms(rhythm.dSdnn), ms(rhythm.dRmssd), strShare)
                                 .arg(rhythm.nAll));
        m_lblEvents->setText(RhythmEventsText(rhythm));
    }

    if (const std::optional<PulseBeat>& beat = m_snap.lastBeat) {
        const QString strState = beat->IsAccepted()
                                     ? tr("已接受")
                                     : tr("已标记：%1").arg(FlagWords(beat->nFlags, tr("、")));
        m_lblBeat->setText(tr("最近一搏：第 %1 搏，%2").arg(beat->nNumber).arg(strState));
    } else {
        m_lblBeat->setText(tr("最近一搏：%1").arg(NONE));
    }

    if (m_snap.dSampleRate > 0) {
        const QString strHow = m_snap.bRateFixed      ? tr("固定")
                               : m_snap.bRateMeasured ? tr("测得")
                                                      : tr("估计中");
        m_lblClock->setText(
            tr("采样率 %1 Hz（%2）").arg(QString::number(m_snap.dSampleRate, 'f', 1), strHow));
    } else {
        m_lblClock->setText(tr("采样率 %1 Hz").arg(NONE));
    }
}

void CAnalysisWnd::ShowTable() {
    for (int i = 0; i < PARAM_COUNT; ++i) {
        const auto param = static_cast<PulseParam>(i);
        const int nDecimals = ParamInfo(param).nDecimals;
        const auto index = static_cast<std::size_t>(i);
        const std::optional<PulseBeat>& last = m_snap.lastBeat;
        m_table->SetText(i, 1,
                         last ? ParamValueText(last->params[index], param, last->bNoNotch) : NONE);
        const ParamStat& stat = m_snap.stats[index];
        QString strStat = Number(stat.dMean, nDecimals);
        if (stat.dMean && stat.dSd)
            strStat += QStringLiteral(" ± ") + Number(stat.dSd, nDecimals);
        m_table->SetText(i, 2, strStat);
    }
}

// Qt also sends show and hide events when the window system restores or minimises the window, so
// VisibilityChanged can come without a call to show() or hide().
void CAnalysisWnd::showEvent(QShowEvent* pEvent) {
    QWidget::showEvent(pEvent);
    emit VisibilityChanged(true);
}

void CAnalysisWnd::hideEvent(QHideEvent* pEvent) {
    QWidget::hideEvent(pEvent);
    emit VisibilityChanged(false);
}
