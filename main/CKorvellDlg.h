// The main window: layout, the device link's owner, commands, status line and readout.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QTimer>
#include <functional>
#include <memory>

#include "CMSComm.h"
#include "CTickTimer.h"
#include "CWaveView.h"
#include "ReceiveState.h"
#include "CSession.h"
#include "StoreTypes.h"
#include "ReplySink.h"
#include "StatusLabelAdapter.h"
#include "StatusLine.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class CAnalysisWnd;
class CExaminationWnd;
class CReviewWnd;
class PulseAnalyzer;
class Store;
class StoreThread;

// The examination the command line starts (--patient and what goes with it): that patient,
// added if new, an examination begun and the next take's place chosen.
struct ExaminationStart {
    Patient patient;  // its code always; the rest for a patient not yet stored
    TakePlace place;
};

// A spin-button member the layout gives no control: it has no window, so what is done to it
// reaches nothing on the screen.
struct CUnboundSpin {
    void SetRange(int /*nLower*/, int /*nUpper*/) {}
    void EnableWindow(bool /*bEnable*/) {}
};

class CKorvellDlg : public QDialog, private ReplySink {
    Q_OBJECT

public:
    explicit CKorvellDlg(QWidget* pParent = nullptr);
    ~CKorvellDlg() override;

    // Runs the window modally: builds it, sets it up, returns when it has ended.
    int DoModal();
    // Builds the window and runs the set-up without entering a modal loop (tests, DoModal).
    void CreateAndInit();

    // Runs the About box over owner; the application installs it, keeping the layers one way.
    static void SetAboutBoxRunner(std::function<void(QWidget* owner)> runner);

    // The timer tick and the system-menu command: tests step time and send command IDs the
    // menu never offers.
    void OnTimer(int nIDEvent);
    void OnSysCommand(unsigned nID, long lParam);

    // Operations of the device link and the status line.
    void OnCommEvent();
    bool OpenPort(int portNumber);
    // Opens a device by its path with the same line settings and sequence as OpenPort.
    bool OpenPortPath(const QString& path);
    // The device chosen at start (--port DEVICE): "COM3", or a path that is listed if the
    // system did not report it. Call before the window is created.
    void SetStartPort(const QString& device);
    // The port list is about to drop down: the detected devices are listed afresh.
    void OnDropDownPortList();
    void ClosePort();
    void SetStatus(const QString& text, int nBlinkCount, const char* finalText);
    void UpdateControls() override;
    void OnMeasurement(const unsigned char* payload, int length) override;
    bool SendCommand(unsigned char code, unsigned char address, unsigned char value);
    void RetryPending();

    // State tests look at.
    bool IsObserving() const { return m_bObserving; }
    int GetPressure() const { return m_nPressure; }
    const PendingCommand& GetPending() const { return m_pending; }
    const StatusLine& GetStatusLine() const { return m_statusLine; }
    const ReceiveRing& GetReceiveRing() const { return m_rx; }
    CWaveView& GetWaveView() { return m_wave; }
    CMSComm& GetComm() { return m_comm; }
    Recorder& GetRecorder() { return m_session.GetRecorder(); }
    // The observation under way, or the last one: what the other windows observe.
    CSession& GetSession() { return m_session; }
    const CTickTimer& GetTick() const { return m_tick; }
    QRect PressureAreaRect() const;

    // The pulse analysis. dHz > 0: the sensor's sample rate, not measured (--sample-rate).
    void SetAnalysisSampleRate(double dHz) { m_session.SetFixedRate(dHz); }
    // Opens the analysis window, or brings it to the front.
    void OpenAnalysisWindow();
    // Null until the window is first opened.
    CAnalysisWnd* GetAnalysisWindow() const { return m_pAnalysisWnd; }
    // The analysis of the observation under way, or of the last one; null before the first.
    const PulseAnalyzer* GetAnalyzer() const { return m_session.Analyzer(); }
    // Hands the analysis window what changed; its timer calls it a few times a second.
    void OnAnalysisTimer();
    // Where the report goes: asked of the user with a save dialog unless a test answers
    // (an empty answer: not saved).
    using ReportPathChooser = std::function<QString(QWidget* pOwner, const QString& strSuggested)>;
    void SetReportPathChooser(ReportPathChooser chooser) { m_chooseReportPath = std::move(chooser); }
    // Writes the pulse report of the observation under way, or of the last one.
    void OnSaveReport();

    // The store of examinations: --database's address (empty: KORVELL_DATABASE, else the
    // default file). Call before the window is created.
    void SetDatabaseOption(const QString& strAddress) { m_strDatabase = strAddress; }
    // Begins the examination once the window is up, with the examination window open.
    void SetStartExamination(const ExaminationStart& start) { m_startExamination = start; }
    // Opens the examination window, or brings it to the front; null until first opened.
    void OpenExaminationWindow();
    CExaminationWnd* GetExaminationWindow() const { return m_pExamWnd; }
    // Opens the store when it is not open; false with the reason kept for the window.
    bool OpenStore();
    // Asks for the password of a server that wants one libpq has none for (a dialog unless a
    // test answers); empty: the user declined.
    using PasswordAsker =
        std::function<std::optional<QString>(QWidget* pOwner, const QString& strDatabase)>;
    void SetPasswordAsker(PasswordAsker asker) { m_askPassword = std::move(asker); }
    // Stores the takes a killed or disconnected run left in the takes folder.
    void StorePendingTakes();
    // The examination's one-page report, and its takes written out into a folder, both from the
    // store on its thread. The path and folder come from m_chooseReportPath when a test set it.
    void OnExaminationReport(const QString& strExaminationUuid);
    void OnExportExamination(const QString& strExaminationUuid, bool bAnonymise);
    // The review of a stored take, and two stored takes side by side, each in a window of its
    // own; the take is made again from the database where its files are gone.
    void OpenTakeReview(const QString& strUuid);
    void OpenTakeComparison(const QString& strUuid, const QString& strOther);
    // The review of the observation just ended, once its recording is closed.
    void OpenObservationReview();
    // That recording; empty while it is written or when there is none.
    QString ReviewableRecording() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    // The buttons' click handlers; the buttons are how they are reached.
    void OnOpenPort();
    void OnStart();
    void OnStop();
    void OnZero();
    void OnCalibrate();
    void OnExit();

    void DoDataExchange();
    bool OnInitDialog();
    void AddAboutItem(QMenu& menu);
    void AddRecordItem(QMenu& menu);
    void AddExaminationItem(QMenu& menu);
    // A take began: listed as recording, on the store's thread.
    void OnTakeStarted(const Take& take);
    // A take's files are finished: it is stored on the store's thread.
    void OnTakeRecorded(const QString& strUuid, const QString& strCsv, const QString& strEdf,
                        const QString& strBeats);
    // Recording hooks: an observation begins, a command went out, a stop or zero reply came.
    void BeginRecording();
    // Ends the recording under way, its last beat in its beats file first.
    void EndRecording();
    void FlushRecordedBeat();
    void RecordCommand(unsigned char code, unsigned char value);
    // Analysis hooks: the menu's items and the saved settings, a new analysis for each
    // observation, one measurement.
    void InitAnalysis();
    void StartAnalysis();
    void AnalyseMeasurement(double dTime, WORD wPressure, WORD wSample);
    // "COM1 /dev/ttyS0": the port's name and the device the link opened.
    QString PortText() const;
    void SaveAnalysisGeometry();
    void OnStopReply(unsigned char code) override;
    void OnDestroy();
    void OnEndedByPlatform();
    void OnDeviceLost();
    bool OpenConfiguredLine();
    void InitPortList();
    void RefreshPortList();
    void AddPortEntry(const QString& text, const QString& path);
    bool IsComDevice(const QString& path) const;
    void UpdatePortTips();
    void SelectPort(const QString& device);
    // The device path of a detected entry; empty for COM1 to COM16 and for no entry.
    QString PortPathAt(int nIndex) const;
    void PaintReadout(QWidget* pField);
    // More than 200 ms since the latest paint of the window: the readout may be repainted.
    bool ReadoutRepaintDue() const;
    void InvalidateRect(const QRect& rect);
    // Runs a button or timer handler; an error the serial control raises ends the handler and
    // is shown in the error box, as the framework does around every message it dispatches.
    void Dispatch(const std::function<void()>& handler);
    // Whether the next tick has work: a command to retry, a status blinking or held, a readout
    // waiting for its repaint. Otherwise the tick sleeps.
    bool TickNeeded() const;

    CUnboundSpin m_spin1;
    CUnboundSpin m_spin2;
    QLineEdit* m_editCoeff = nullptr;
    QWidget* m_stcPressureArea = nullptr;
    QWidget* m_stcPressure = nullptr;
    StatusLabelAdapter m_status;  // the status line's label
    QPushButton* m_btnOpen = nullptr;
    QPushButton* m_btnZero = nullptr;
    QPushButton* m_btnCalibrate = nullptr;
    QPushButton* m_btnStop = nullptr;
    QPushButton* m_btnStart = nullptr;
    QComboBox* m_cbPort = nullptr;
    CMSComm m_comm;
    QIcon m_hIcon;
    // The link's receive state, its parts under the names the handlers use.
    ReceiveState m_receive;
    ReceiveRing& m_rx = m_receive.m_rx;
    PendingCommand& m_pending = m_receive.m_pending;
    bool& m_bObserving = m_receive.m_bObserving;
    CWaveView m_wave;
    StatusLine m_statusLine;  // the blink counter, the hold's start and the final text
    int m_nPressure = 0;
    DWORD m_dwLastPaint = 0;

    // A newer pressure waits unshown: the 50 ms timer repaints the readout once the 200 ms
    // repaint limit has passed, so the readout never shows a stale value for long.
    bool m_bReadoutStale = false;
    static constexpr DWORD READOUT_REPAINT_MS = 200;
    bool m_bCreated = false;
    bool m_bDestroyed = false;
    CTickTimer m_tick;
    int m_nFixedPorts = 0;  // COM1 to COM16, the template's entries; detected devices follow
    QString m_strStartPort;
    // The observation: its recording (off unless the user or the command line turns it on),
    // its analysis and its report's data.
    CSession m_session;
    Recorder& m_recorder = m_session.GetRecorder();
    CAnalysisWnd* m_pAnalysisWnd = nullptr;  // a child window, made when first opened
    // The examinations: made when first asked for, so a run that uses none opens no database.
    QString m_strDatabase;
    std::unique_ptr<Store> m_pStore;              // the window's own reads, on this thread
    std::unique_ptr<StoreThread> m_pStoreThread;  // takes stored away from the window
    QString m_strStoreError;
    CExaminationWnd* m_pExamWnd = nullptr;
    QTimer m_guidedTimer;
    std::optional<ExaminationStart> m_startExamination;
    PasswordAsker m_askPassword;
    std::optional<QString> AskPassword(const QString& strDatabase);
    void BeginStartExamination();
    void KeepReviewInStore(CReviewWnd& wnd, const QString& strUuid);
    // False after a message box saying why the take cannot be opened.
    bool PrepareTake(const QString& strUuid, const QString& strFolder, QString& strCsv);
    ReportPathChooser m_chooseReportPath;
    QTimer m_analysisTimer;
};
