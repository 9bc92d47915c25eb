// The main window: layout, the device link's owner, commands, status line and readout.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QTimer>
#include <functional>

#include "CMSComm.h"
#include "CWaveView.h"
#include "PendingCommand.h"
#include "ReceiveRing.h"
#include "Recorder.h"
#include "ReplySink.h"
#include "StatusLine.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// A spin-button member the layout gives no control: it has no window, so what is done to it
// reaches nothing on the screen.
struct CUnboundSpin {
    void SetRange(int /*nLower*/, int /*nUpper*/) {}
    void EnableWindow(bool /*bEnable*/) {}
};

class CKorvellDlg : public QDialog, private ReplySink, private StatusLabel {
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

    // Handlers and operations (public so that tests drive them as the user would).
    void OnOpenPort();
    void OnStart();
    void OnStop();
    void OnZero();
    void OnCalibrate();
    void OnExit();
    void OnTimer(int nIDEvent);
    void OnSysCommand(unsigned nID, long lParam);
    void OnCommEvent();
    bool OpenPort(int portNumber);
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
    Recorder& GetRecorder() { return m_recorder; }
    QRect PressureAreaRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void DoDataExchange();
    bool OnInitDialog();
    void AddAboutItem(QMenu& menu);
    void AddRecordItem(QMenu& menu);
    // Recording hooks: an observation begins, a command went out, a stop or zero reply came.
    void BeginRecording();
    void RecordCommand(unsigned char code, unsigned char value);
    void OnStopReply(unsigned char code) override;
    void OnDestroy();
    void OnDeviceLost();
    void PaintReadout(QWidget* pField);
    // More than 200 ms since the latest paint of the window: the readout may be repainted.
    bool ReadoutRepaintDue() const;
    void InvalidateRect(const QRect& rect);
    // Runs a button or timer handler; an error the serial control raises ends the handler and
    // is shown in the error box, as the framework does around every message it dispatches.
    void Dispatch(const std::function<void()>& handler);

    // StatusLabel: the status line's label.
    void SetText(const std::string& text) override;
    void Show(bool bShow) override;

    CUnboundSpin m_spin1;
    CUnboundSpin m_spin2;
    QLineEdit* m_editCoeff = nullptr;
    QWidget* m_stcPressureArea = nullptr;
    QWidget* m_stcPressure = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_btnZero = nullptr;
    QPushButton* m_btnCalibrate = nullptr;
    QPushButton* m_btnStop = nullptr;
    QPushButton* m_btnStart = nullptr;
    QComboBox* m_cbPort = nullptr;
    CMSComm m_comm;
    QIcon m_hIcon;
    bool m_bObserving = false;
    CWaveView m_wave;
    PendingCommand m_pending;
    StatusLine m_statusLine;  // the blink counter, the hold's start and the final text
    ReceiveRing m_rx;
    int m_nPressure = 0;
    DWORD m_dwLastPaint = 0;

    // A newer pressure waits unshown: the 50 ms timer repaints the readout once the 200 ms
    // repaint limit has passed, so the readout never shows a stale value for long.
    bool m_bReadoutStale = false;
    static constexpr DWORD READOUT_REPAINT_MS = 200;
    bool m_bCreated = false;
    bool m_bDestroyed = false;
    QTimer m_tick;
    Recorder m_recorder;  // off unless the user or the command line turns it on
};
