// The pulse analysis window: the rate, its regularity, the average beat, the parameter table,
// amplitude against pressure and the rate's trend, shown from snapshots of the analyser.
#pragma once

#include <QWidget>

#include "AnalysisSnapshot.h"
#include "LevelParams.h"
#include "Tick.h"

class QLabel;
class QPushButton;
class CAverageBeatPlot;
class CParamTable;
class CPressurePlot;
class CRateTrendPlot;

class CAnalysisWnd : public QWidget {
    Q_OBJECT

public:
    // The rate greys once its newest beat is older than this.
    static constexpr double RATE_STALE_S = 3.0;
    // The parts that follow the beats (the lines, table and plots) are repainted at most this
    // often; the rate as often as it changes.
    static constexpr DWORD BEATS_PERIOD_MS = 1000;

    // A window of its own beside pParent, not modal: the main window goes on working.
    explicit CAnalysisWnd(QWidget* pParent = nullptr);

    // Shows the analysis as the snapshot has it. The parts that follow the beats are redrawn
    // when a beat came, at most once a BEATS_PERIOD_MS, and at once when a new analysis began.
    void SetSnapshot(AnalysisSnapshot snapshot);
    // Looks at the clock again: the rate greys once its beat has grown old, also when no data
    // comes any more, and beats held back are shown once their time has come.
    void Refresh();
    // The report button is usable only while there is an observation to report.
    void SetReportEnabled(bool bEnabled);
    // A guided take's parameters level by level, over the whole take; the table shows only
    // while there are levels.
    void SetLevels(const std::vector<LevelParams>& levels);
    // The review button is usable once the observation's recording exists.
    void SetReviewEnabled(bool bEnabled);

signals:
    void VisibilityChanged(bool bVisible);
    // "保存报告…" was clicked: the owner asks where and writes the report.
    void SaveReportRequested();
    // "回顾…" was clicked: the owner opens the review of the observation's recording.
    void ReviewRequested();

protected:
    void showEvent(QShowEvent* pEvent) override;
    void hideEvent(QHideEvent* pEvent) override;

private:
    void ShowRate();
    void ShowSummary();
    void ShowTable();
    void ShowBeats(bool bNow);

    AnalysisSnapshot m_snap;
    bool m_bShownOnce = false;
    DWORD m_dwSnapshotTick = 0;    // when m_snap came
    bool m_bBeatsPending = false;  // beats came that the lines, table and plots do not show yet
    DWORD m_dwBeatsShown = 0;

    QLabel* m_lblRate = nullptr;
    QLabel* m_lblRhythm = nullptr;
    QLabel* m_lblEvents = nullptr;  // premature beats and pauses
    QLabel* m_lblBeat = nullptr;
    QLabel* m_lblClock = nullptr;
    QPushButton* m_btnReport = nullptr;
    QPushButton* m_btnReview = nullptr;
    CParamTable* m_table = nullptr;
    CParamTable* m_levelTable = nullptr;
    CAverageBeatPlot* m_plotBeat = nullptr;
    CPressurePlot* m_plotPressure = nullptr;
    CRateTrendPlot* m_plotTrend = nullptr;
};
