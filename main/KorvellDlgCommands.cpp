// The main window's commands, timer, status line, receive event and port open/close.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "CKorvellDlg.h"
#include "CommandFrames.h"
#include "DialogBuilder.h"
#include "MessageBox.h"
#include "Protocol.h"
#include "ReplyParser.h"
#include "SensorLine.h"
#include "resource.h"

namespace {

constexpr DWORD PORT_OPEN_WAIT_MS = 500;
// A stream's reads come at least once a frame (16 ms): within that, a due tick rides along.
constexpr std::chrono::milliseconds TICK_SLACK{16};

// Reads text the way the dialog-item integer conversion does: optional blanks, an optional
// minus sign, decimal digits and nothing else; anything else does not convert.
bool ParseDialogInt(const QString& text, int* value) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    const long long n = trimmed.toLongLong(&ok, 10);
    if (!ok || trimmed.startsWith(QLatin1Char('+')) || n < INT32_MIN || n > INT32_MAX)
        return false;
    *value = static_cast<int>(n);
    return true;
}

}  // namespace

bool CKorvellDlg::SendCommand(unsigned char code, unsigned char address, unsigned char value) {
    const bool bSent = ::SendCommand(m_comm, m_pending, code, address, value);
    if (bSent)
        RecordCommand(code, value);
    m_tick.Wake();
    return bSent;
}

void CKorvellDlg::RetryPending() {
    const DWORD dwSentBefore = m_pending.dwSentTick;
    ::RetryPending(m_comm, m_pending);
    if (m_pending.dwSentTick != dwSentBefore)
        RecordCommand(m_pending.byCode, m_pending.byValue);
}

void CKorvellDlg::OnStart() {
    SendCommand(CMD_START, DEVICE_ADDRESS, 0);
    SetStatus(tr("开始采集数据......"), 5, tr("监测过程中......").toUtf8().constData());
    m_statusLine.SetUnansweredStatus(tr("传感器无响应!").toStdString());
}

void CKorvellDlg::OnStop() {
    SendCommand(CMD_STOP, DEVICE_ADDRESS, 0);
    SetStatus(tr("监测过程被终止!"), 0, nullptr);
}

void CKorvellDlg::OnZero() {
    SendCommand(CMD_ZERO, DEVICE_ADDRESS, 0);
}

void CKorvellDlg::OnCalibrate() {
    int nCoeff = 0;
    if (m_editCoeff == nullptr || !ParseDialogInt(m_editCoeff->text(), &nCoeff))
        nCoeff = 0;
    if (nCoeff < 1 || nCoeff > 255) {
        AfxMessageBox(this, tr("请输入正确的标定系数：(1-255)"));
        return;
    }
    SendCommand(CMD_CALIBRATE, DEVICE_ADDRESS, static_cast<unsigned char>(nCoeff));
}

void CKorvellDlg::OnExit() {
    // Leaves no dialog result; nothing looks at it.
    done(QDialog::Rejected);
}

void CKorvellDlg::OnTimer(int /*nIDEvent*/) {
    RetryPending();
    m_statusLine.Step(m_status, GetTickCount(), IsUnanswered(m_pending, CMD_START));
    if (m_bReadoutStale && ReadoutRepaintDue())
        InvalidateRect(PressureAreaRect());
}

void CKorvellDlg::SetStatus(const QString& text, int nBlinkCount, const char* finalText) {
    m_statusLine.SetStatus(m_status, text.toStdString(), nBlinkCount, finalText);
    m_tick.Wake();
}

void CKorvellDlg::UpdateControls() {
    if (m_bObserving) {
        BeginRecording();
        if (!m_session.IsAnalysing())
            StartAnalysis();
    } else {
        m_session.EndObservation();
    }
    const bool bOpen = m_comm.GetPortOpen();
    m_spin2.EnableWindow(bOpen);
    m_spin1.EnableWindow(bOpen);
    // Device commands only while a port is open: a start with the port closed would
    // otherwise report an observation that was never asked for.
    for (QPushButton* button : {m_btnStart, m_btnStop, m_btnZero, m_btnCalibrate}) {
        if (button != nullptr)
            button->setEnabled(bOpen);
    }
}

void CKorvellDlg::OnCommEvent() {
    if (m_comm.GetCommEvent() == COMM_EV_DEVICE_LOST) {
        OnDeviceLost();
        return;
    }
    try {
        ReceiveReplies(m_comm, m_receive, *this);
    } catch (const std::exception&) {
        // Goes back to the control; nothing is shown for an error inside the receive event.
    }
    // A tick due before the next read is likely to come runs on the loop's next turn instead
    // of waking it again; nothing it checks is due sooner for it, since it compares with the
    // clock.
    m_tick.RunIfDueWithin(TICK_SLACK);
    m_wave.EndOfSamples();
    // What the line brings until just before the waveform's next frame could not be shown
    // sooner: many small reads until then wait in the line and come as one.
    m_comm.HoldReceiveFor(m_wave.ReadHold());
}

void CKorvellDlg::OnDeviceLost() {
    // The control has closed the port already. The recording says why it ends.
    m_recorder.AddEvent(QStringLiteral("line lost"));
    EndRecording();
    m_bObserving = false;
    if (m_btnOpen != nullptr)
        m_btnOpen->setText(tr("打开串口"));
    UpdateControls();
    SetStatus(tr("串口连接已断开!"), 0, nullptr);
}

void CKorvellDlg::OnOpenPort() {
    EndRecording();
    m_bObserving = false;
    if (m_comm.GetPortOpen()) {
        ClosePort();
        if (m_btnOpen != nullptr)
            m_btnOpen->setText(tr("打开串口"));
        UpdateControls();
        return;
    }
    // Typed text that names no list item leaves nothing selected.
    int nIndex = m_cbPort != nullptr ? m_cbPort->currentIndex() : -1;
    if (nIndex >= 0 && m_cbPort->currentText() != m_cbPort->itemText(nIndex))
        nIndex = -1;
    if (nIndex < 0) {
        AfxMessageBox(this, tr("请选择串口号!"));
        return;
    }
    // COM1 to COM16 come first, so their port number is their position; a detected device
    // after them is opened by its path, the same way.
    const QString strPath = PortPathAt(nIndex);
    const bool bOpen = strPath.isEmpty() ? OpenPort(nIndex + 1) : OpenPortPath(strPath);
    if (!bOpen)
        AfxMessageBox(this, tr("串口打开失败!"));
    else if (m_btnOpen != nullptr)
        m_btnOpen->setText(tr("关闭串口"));
    UpdateControls();
}

bool CKorvellDlg::OpenPort(int portNumber) {
    if (portNumber < 1) {
        AfxMessageBox(this, tr("端口号错误!"));
        return false;
    }
    ConfigureSensorLine(m_comm, static_cast<short>(portNumber));
    return OpenConfiguredLine();
}

bool CKorvellDlg::OpenPortPath(const QString& path) {
    ConfigureSensorLine(m_comm, path);
    return OpenConfiguredLine();
}

bool CKorvellDlg::OpenConfiguredLine() {
    if (!m_comm.GetPortOpen()) {
        m_comm.SetPortOpen(true);
        // Emptied on purpose (opening once left the ring alone): the unfinished frame a closed
        // or lost line left behind would be completed by the first bytes of the new
        // connection, a spliced frame and one time in 256 a made-up measurement. A new
        // connection starts from an empty ring.
        m_rx.Discard();
    }
    // The line settles before the first command; nothing is handled meanwhile.
    Sleep(PORT_OPEN_WAIT_MS);
    return m_comm.GetPortOpen();
}

void CKorvellDlg::ClosePort() {
    if (m_comm.GetPortOpen())
        m_comm.SetPortOpen(false);
}
