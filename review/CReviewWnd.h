// The review window: a take's overview, its trace with every beat's points and its pressure on
// one time axis, the selected beat's parameters and the take's figures beside them; beats
// rejected, restored, added and their points moved, undone, redone and saved from the keyboard
// and the mouse.
#pragma once

#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "ReviewSession.h"
#include "TraceViewport.h"

class QLabel;
class QProgressBar;
class QScrollBar;
class CLinePlot;
class COverview;
class CPressureStrip;
class CTraceView;

class CReviewWnd : public QWidget {
    Q_OBJECT

public:
    // +/- and a wheel notch zoom by this much.
    static constexpr double KEY_ZOOM = 1.5;
    // A take opens showing this many seconds.
    static constexpr double FIRST_SPAN_S = 10.0;

    explicit CReviewWnd(QWidget* pParent = nullptr);
    ~CReviewWnd() override;

    // Reads the take and shows it; its beats come from the beats file, or from the analysis run
    // on a worker while the trace is already shown. False after a message box saying why.
    bool Open(const QString& strCsv);
    // The sensor's rate for an analysis run here, fixed; 0: measured. Before Open.
    void SetSampleRate(double dRate) { m_dFixedRate = dRate; }
    // Called once the corrections are saved to their files (a take of the store keeps them in
    // its database too): an empty answer, or one line why they could not be kept there.
    using SavedHook = std::function<QString(const ReviewSession& session)>;
    void SetSavedHook(SavedHook hook) { m_savedHook = std::move(hook); }
    // The analysis is still running.
    bool IsAnalysing() const { return m_worker.joinable(); }

    ReviewSession* Session() { return m_session.get(); }
    TraceViewport& View() { return m_view; }
    CTraceView* Trace() { return m_pTrace; }
    COverview* Overview() { return m_pOverview; }
    QScrollBar* ScrollBar() { return m_pScroll; }
    QProgressBar* Progress() { return m_pProgress; }
    int Selected() const { return m_nSelected; }
    void Select(int nBeat);
    // The strips, the trace and the scroll bar brought to the viewport as it now stands.
    void ShowView();
    QString BeatText() const;
    QString SummaryText() const;

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;

private:
    void OnPointDragged(int nBeat, int nPoint, double dToIndex);
    void OnAnalysisTick();
    void StartSession();
    void Edit(EditKind kind);
    void AddAtPointer();
    void Zoom(double dFactor);
    bool Save();
    void Refresh();
    void StopWorker();

    std::shared_ptr<ReviewTake> m_take;
    std::unique_ptr<ReviewSession> m_session;
    TraceViewport m_view;
    int m_nSelected = -1;
    double m_dFixedRate = 0;
    SavedHook m_savedHook;

    COverview* m_pOverview;
    CTraceView* m_pTrace;
    CPressureStrip* m_pPressure;
    QScrollBar* m_pScroll;
    QProgressBar* m_pProgress;
    QLabel* m_pStatus;
    QLabel* m_pBeat;
    QLabel* m_pSummary;
    CLinePlot* m_pCurve;

    // The analysis on its worker: its share done, its result once done.
    std::thread m_worker;
    std::atomic<bool> m_bCancel{false};
    std::atomic<bool> m_bDone{false};
    std::atomic<int> m_nPermille{0};
    BeatsTable m_analysed;
    QTimer m_analysisTimer;
};
