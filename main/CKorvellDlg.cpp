#include "CKorvellDlg.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "CAnalysisWnd.h"
#include "CExaminationWnd.h"
#include "CReviewWnd.h"
#include "Store.h"
#include "StoreThread.h"
#include "CommandFrames.h"
#include "DebugOutput.h"
#include "DialogBuilder.h"
#include "DialogTemplates.h"
#include "DlgComboBox.h"
#include "Fonts.h"
#include "Icons.h"
#include "MessageBox.h"
#include "Protocol.h"
#include "QuitSignals.h"
#include "ResourceText.h"
#include "Strings.h"
#include "resource.h"

namespace {

std::function<void(QWidget*)>& AboutBoxRunner() {
    static std::function<void(QWidget*)> runner;
    return runner;
}

constexpr std::chrono::milliseconds TICK_PERIOD{50};
constexpr int READOUT_TEXT_TOP_OFFSET = 25;
// One frame of a 60 Hz screen: at the line rate the sensor sends 2,844 samples a second,
// far more repaints than any screen shows.
constexpr std::chrono::milliseconds WAVE_REPAINT_INTERVAL{16};

}  // namespace

CKorvellDlg::CKorvellDlg(QWidget* pParent) : QDialog(pParent) {
    m_hIcon = LoadMainIcon();
}

CKorvellDlg::~CKorvellDlg() {
    // A recording still open ends with the recorder; no message box for a window that is gone.
    disconnect(&m_recorder, nullptr, this, nullptr);
    // Before the members its signals reach are gone.
    if (m_pAnalysisWnd != nullptr) {
        disconnect(m_pAnalysisWnd, nullptr, this, nullptr);
        delete m_pAnalysisWnd;
    }
    if (m_pExamWnd != nullptr) {
        disconnect(m_pExamWnd, nullptr, this, nullptr);
        delete m_pExamWnd;
    }
    if (m_bCreated)
        SetLastWordRoutine({});
    m_rx.Release();
}

void CKorvellDlg::SetAboutBoxRunner(std::function<void(QWidget*)> runner) {
    AboutBoxRunner() = std::move(runner);
}

int CKorvellDlg::DoModal() {
    CreateAndInit();
    // Asked to end while a box held the start (the window was not shown yet, so the signal
    // closed the box alone): the window closes the way the signal closes it otherwise, once
    // its loop runs.
    if (QuitRequested())
        QTimer::singleShot(0, this, &QWidget::close);
    return exec();
}

void CKorvellDlg::CreateAndInit() {
    if (m_bCreated)
        return;
    m_bCreated = true;
    int nInit = 0;
    const DlgInitEntry* init = GetMainInitData(&nInit);
    BuildDialog(this, GetMainTemplate(), init, nInit, m_hIcon);
    DoDataExchange();
    OnInitDialog();
    // The examination the command line asked for, and the takes a run before left unstored,
    // once the window is up.
    QTimer::singleShot(0, this, [this] {
        BeginStartExamination();
        if (m_pExamWnd == nullptr)
            StorePendingTakes();
    });
    // Should the platform end the process under the window (the display connection broke),
    // the sensor is still told to stop and the port is closed, its lock file with it.
    SetLastWordRoutine([this] { OnEndedByPlatform(); });
}

void CKorvellDlg::DoDataExchange() {
    m_editCoeff = qobject_cast<QLineEdit*>(GetDlgItem(this, IDC_COEFF));
    m_stcPressureArea = GetDlgItem(this, IDC_PRESSURE_AREA);
    m_stcPressure = GetDlgItem(this, IDC_PRESSURE);
    m_status.Attach(qobject_cast<QLabel*>(GetDlgItem(this, IDC_STATUS)));
    m_btnOpen = qobject_cast<QPushButton*>(GetDlgItem(this, IDC_OPEN_PORT));
    m_btnZero = qobject_cast<QPushButton*>(GetDlgItem(this, IDC_ZERO));
    m_btnCalibrate = qobject_cast<QPushButton*>(GetDlgItem(this, IDC_CALIBRATE));
    m_btnStop = qobject_cast<QPushButton*>(GetDlgItem(this, IDC_STOP));
    m_btnStart = qobject_cast<QPushButton*>(GetDlgItem(this, IDC_START));
    m_cbPort = qobject_cast<QComboBox*>(GetDlgItem(this, IDC_PORT_LIST));

    // Click notifications of the buttons, by control ID.
    using Handler = void (CKorvellDlg::*)();
    static constexpr struct {
        int nID;
        Handler handler;
    } COMMAND_MAP[] = {
        {IDC_OPEN_PORT, &CKorvellDlg::OnOpenPort},  {IDC_START, &CKorvellDlg::OnStart},
        {IDC_STOP, &CKorvellDlg::OnStop},           {IDC_ZERO, &CKorvellDlg::OnZero},
        {IDC_CALIBRATE, &CKorvellDlg::OnCalibrate}, {IDC_EXIT, &CKorvellDlg::OnExit},
    };
    for (const auto& entry : COMMAND_MAP) {
        if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(this, entry.nID))) {
            const Handler handler = entry.handler;
            connect(button, &QPushButton::clicked, this,
                    [this, handler] { Dispatch([this, handler] { (this->*handler)(); }); });
        }
    }
    if (auto* pPortList = qobject_cast<CDlgComboBox*>(m_cbPort))
        connect(pPortList, &CDlgComboBox::DropDown, this, &CKorvellDlg::OnDropDownPortList);
    // The serial control's only event.
    connect(&m_comm, &CMSComm::OnComm, this, &CKorvellDlg::OnCommEvent);
    connect(&m_session, &CSession::TakeStarted, this, &CKorvellDlg::OnTakeStarted);
    connect(&m_session, &CSession::TakeRecorded, this, &CKorvellDlg::OnTakeRecorded);
    // A failing disk must not hold up the measurement: the box does not wait for the user.
    connect(&m_recorder, &Recorder::Failed, this,
            [this](const QString& text) { ShowMessageBox(this, text, MsgIcon::Stop); });
}

bool CKorvellDlg::OnInitDialog() {
    // The About item lives in the window's context menu (contextMenuEvent).
    setWindowIcon(m_hIcon);
    if (m_cbPort != nullptr)
        m_cbPort->setCurrentIndex(0);
    InitPortList();
    m_status.SetText(std::string());

    QRect rcWave = rect();
    if (QWidget* frame = GetDlgItem(this, IDC_WAVE_FRAME))
        rcWave = frame->geometry();
    m_wave.Create(this, rcWave, IDC_WAVE_VIEW);
    m_wave.SetRepaintInterval(WAVE_REPAINT_INTERVAL);
    InitAnalysis();
    // A due readout is painted with the waveform's next frame instead of at a tick of its own;
    // through the backing store, the frame's flush takes it too.
    connect(&m_wave, &CWaveView::AboutToRepaint, this, [this] {
        if (m_bReadoutStale && ReadoutRepaintDue())
            InvalidateRect(PressureAreaRect());
    });

    if (m_editCoeff != nullptr)
        m_editCoeff->setText(QString::number(100));
    m_spin2.SetRange(1, 31);
    m_spin1.SetRange(1, 100);

    connect(&m_tick, &CTickTimer::Tick, this, [this] { Dispatch([this] { OnTimer(IDT_TICK); }); });
    m_tick.Start(TICK_PERIOD, [this] { return TickNeeded(); });

    UpdateControls();

    // The readout is painted over the static's own paint.
    if (m_stcPressure != nullptr)
        m_stcPressure->installEventFilter(this);
    if (m_btnOpen != nullptr)
        m_btnOpen->setFocus();
    return true;
}

void CKorvellDlg::Dispatch(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        AfxMessageBox(this, QString::fromUtf8(e.what()), MsgIcon::Stop);
    }
}

bool CKorvellDlg::TickNeeded() const {
    return MayRetry(m_pending) || m_statusLine.m_nBlink != 0 || m_bReadoutStale;
}

void CKorvellDlg::OnSysCommand(unsigned nID, long /*lParam*/) {
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        if (const auto& runAbout = AboutBoxRunner())
            runAbout(this);
    }
}

void CKorvellDlg::AddAboutItem(QMenu& menu) {
    const QString text = ResourceText(LoadStringResource(IDS_ABOUTBOX));
    if (text.isEmpty())
        return;
    menu.addSeparator();
    QAction* about = menu.addAction(text);
    connect(about, &QAction::triggered, this, [this] { OnSysCommand(IDM_ABOUTBOX, 0); });
}

void CKorvellDlg::contextMenuEvent(QContextMenuEvent* event) {
    // The waveform view has a menu of its own.
    QWidget* under = childAt(event->pos());
    if (under != nullptr && (under == &m_wave || m_wave.isAncestorOf(under)))
        return;
    QMenu menu(this);
    menu.setSeparatorsCollapsible(false);
    AddRecordItem(menu);
    AddExaminationItem(menu);
    AddAboutItem(menu);
    if (menu.isEmpty())
        return;
    menu.exec(event->globalPos());
}

void CKorvellDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F1:
            // The Help command: there is no help file, so it shows nothing.
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter ends the window (OK) unless the focused control is a push button, which
            // takes it as a click itself.
            if (qobject_cast<QPushButton*>(focusWidget()) == nullptr) {
                accept();
                return;
            }
            break;
        default:
            break;
    }
    QDialog::keyPressEvent(event);
}

void CKorvellDlg::done(int result) {
    // A review with unsaved corrections asks first, and one kept open keeps the window open:
    // its corrections would go with it.
    for (CReviewWnd* pReview : findChildren<CReviewWnd*>(QString(), Qt::FindDirectChildrenOnly))
        if (!pReview->close())
            return;
    OnDestroy();
    QDialog::done(result);
}

void CKorvellDlg::OnDestroy() {
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    // An error of the control is shown like any handler's, and the teardown goes on: the
    // timer stops and the port closes whatever became of the stop frame.
    Dispatch([this] {
        if (m_bObserving)
            OnStop();
    });
    EndRecording();
    m_tick.Stop();
    m_analysisTimer.stop();
    if (m_pAnalysisWnd != nullptr && m_pAnalysisWnd->isVisible())
        SaveAnalysisGeometry();
    // The control goes with the window; closing flushes the stop frame to the device first.
    Dispatch([this] {
        if (m_comm.GetPortOpen())
            m_comm.SetPortOpen(false);
    });
}

// The process ends under the window (exit() on a lost display, abort() after a fatal message):
// no loop turns again, so nothing here may open a box, start a thread or wait for the loop. An
// error goes to standard error; the EDF+ is left for --export-edf, said there too.
void CKorvellDlg::OnEndedByPlatform() {
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    disconnect(&m_recorder, nullptr, this, nullptr);  // its failure box
    const auto trace = [](const QString& text) {
        OutputDebugStringA((text + QLatin1Char('\n')).toLocal8Bit().constData());
    };
    try {
        if (m_bObserving)
            SendCommand(CMD_STOP, DEVICE_ADDRESS, 0);
    } catch (const std::exception& e) {
        trace(QString::fromUtf8(e.what()));
    }
    FlushRecordedBeat();
    const QString csv = m_recorder.EndWithoutEdf();
    if (!csv.isEmpty())
        trace(tr("记录 %1 已关闭，未写 EDF+ 文件；可用 korvell --export-edf %1 写出。").arg(csv));
    try {
        if (m_comm.GetPortOpen())
            m_comm.SetPortOpen(false);
    } catch (const std::exception& e) {
        trace(QString::fromUtf8(e.what()));
    }
}

void CKorvellDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    m_dwLastPaint = GetTickCount();
}

bool CKorvellDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_stcPressure && event->type() == QEvent::Paint) {
        PaintReadout(m_stcPressure);
        return true;  // the readout covers the static; it does not paint itself over it
    }
    return QDialog::eventFilter(watched, event);
}

void CKorvellDlg::PaintReadout(QWidget* pField) {
    QPainter dc(pField);
    const QRect rc = pField->rect();
    dc.fillRect(rc, Qt::black);
    const QFont font = ReadoutFont();
    dc.setFont(font);
    dc.setPen(Qt::white);
    // Centred with its trailing space, top-aligned 25 px down: the text cell's top sits there,
    // so the baseline is one font ascent (the font's own Windows metrics) below it.
    const QString text = QString::asprintf("%d ", m_nPressure);
    const int nWidth = QFontMetrics(font).horizontalAdvance(text);
    const int nBaseline = rc.top() + READOUT_TEXT_TOP_OFFSET + GetTextMetrics(font).tmAscent;
    dc.drawText(QPoint(rc.left() + (rc.width() - nWidth) / 2, nBaseline), text);
    m_bReadoutStale = false;
}

QRect CKorvellDlg::PressureAreaRect() const {
    return m_stcPressureArea != nullptr ? m_stcPressureArea->geometry() : QRect();
}

void CKorvellDlg::InvalidateRect(const QRect& rect) {
    update(rect);
    // Opaque children are not repainted with their parent: give them their part too.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QRect overlap = child->geometry() & rect;
        if (child->isVisible() && !overlap.isEmpty())
            child->update(overlap.translated(-child->pos()));
    }
}

void CKorvellDlg::OnMeasurement(const unsigned char* payload, int length) {
    if (payload == nullptr || length < 4)
        return;
    m_nPressure = payload[0] + 256 * payload[1];
    const auto wPressure = static_cast<WORD>(m_nPressure);
    const auto wSample = static_cast<WORD>(payload[2] + 256 * payload[3]);
    // One time for the recording's row and the analysis: a beat's times line up with the rows.
    const double dTime = m_session.MeasurementTime();
    m_wave.AddSample(wSample);
    AnalyseMeasurement(dTime, wPressure, wSample);

    // The sample just added brings a repaint of the waveform within a frame, and the
    // readout rides along with it; without the waveform's window it repaints on its own.
    if (m_bCreated && !m_bDestroyed && ReadoutRepaintDue() && !m_wave.IsWindow())
        InvalidateRect(PressureAreaRect());
    else
        m_bReadoutStale = true;
    m_tick.Wake();
}

bool CKorvellDlg::ReadoutRepaintDue() const {
    return static_cast<DWORD>(GetTickCount() - m_dwLastPaint) > READOUT_REPAINT_MS;
}
