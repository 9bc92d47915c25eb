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
#include "resource.h"

namespace {

constexpr DWORD PORT_OPEN_WAIT_MS = 500;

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
    return ::SendCommand(m_comm, m_pending, code, address, value);
}

void CKorvellDlg::RetryPending() {
    ::RetryPending(m_comm, m_pending);
}

void CKorvellDlg::OnStart() {
    SendCommand(CMD_START, DEVICE_ADDRESS, 0);
    SetStatus(QStringLiteral("开始采集数据......"), 5, "监测过程中......");
    m_statusLine.SetUnansweredStatus(tr("传感器无响应!").toStdString());
}

void CKorvellDlg::OnStop() {
    SendCommand(CMD_STOP, DEVICE_ADDRESS, 0);
    SetStatus(QStringLiteral("监测过程被终止!"), 0, nullptr);
}

void CKorvellDlg::OnZero() {
    SendCommand(CMD_ZERO, DEVICE_ADDRESS, 0);
}

void CKorvellDlg::OnCalibrate() {
    int nCoeff = 0;
    if (m_editCoeff == nullptr || !ParseDialogInt(m_editCoeff->text(), &nCoeff))
        nCoeff = 0;
    if (nCoeff < 1 || nCoeff > 255) {
        AfxMessageBox(this, QStringLiteral("请输入正确的标定系数：(1-255)"));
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
    m_statusLine.Step(*this, GetTickCount(), IsUnanswered(m_pending, CMD_START));
    if (m_bReadoutStale && ReadoutRepaintDue())
        InvalidateRect(PressureAreaRect());
}

void CKorvellDlg::SetStatus(const QString& text, int nBlinkCount, const char* finalText) {
    m_statusLine.SetStatus(*this, text.toStdString(), nBlinkCount, finalText);
}

void CKorvellDlg::UpdateControls() {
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
        ReceiveReplies(m_comm, m_rx, m_pending, m_bObserving, *this);
    } catch (const std::exception&) {
        // Goes back to the control; nothing is shown for an error inside the receive event.
    }
}

void CKorvellDlg::OnDeviceLost() {
    // The control has closed the port already.
    m_bObserving = false;
    if (QWidget* open = GetDlgItem(this, IDC_OPEN_PORT))
        static_cast<QPushButton*>(open)->setText(QStringLiteral("打开串口"));
    UpdateControls();
    SetStatus(QStringLiteral("串口连接已断开!"), 0, nullptr);
}

void CKorvellDlg::OnOpenPort() {
    m_bObserving = false;
    auto* btnOpen = static_cast<QPushButton*>(GetDlgItem(this, IDC_OPEN_PORT));
    if (m_comm.GetPortOpen()) {
        ClosePort();
        btnOpen->setText(QStringLiteral("打开串口"));
        UpdateControls();
        return;
    }
    // Typed text that names no list item leaves nothing selected.
    int nIndex = m_cbPort != nullptr ? m_cbPort->currentIndex() : -1;
    if (nIndex >= 0 && m_cbPort->currentText() != m_cbPort->itemText(nIndex))
        nIndex = -1;
    if (nIndex < 0) {
        AfxMessageBox(this, QStringLiteral("请选择串口号!"));
        return;
    }
    if (OpenPort(nIndex + 1))
        btnOpen->setText(QStringLiteral("关闭串口"));
    else
        AfxMessageBox(this, QStringLiteral("串口打开失败!"));
    UpdateControls();
}

bool CKorvellDlg::OpenPort(int portNumber) {
    if (portNumber < 1) {
        AfxMessageBox(this, QStringLiteral("端口号错误!"));
        return false;
    }
    m_comm.SetCommPort(static_cast<short>(portNumber));
    m_comm.SetInBufferSize(RX_RING_SIZE);
    m_comm.SetOutBufferSize(1024);
    m_comm.SetInputMode(1);
    m_comm.SetSettings(QStringLiteral("256000,n,8,1"));
    m_comm.SetRThreshold(1);
    m_comm.SetSThreshold(1);
    m_comm.SetInputMode(1);
    m_comm.SetInputLen(0);
    m_comm.SetDTREnable(true);
    m_comm.SetRTSEnable(true);
    if (!m_comm.GetPortOpen()) {
        m_comm.SetPortOpen(true);
        // The unfinished frame a closed or lost line left behind would be completed by the
        // first bytes of the new connection: a spliced frame, and one time in 256 a made-up
        // measurement. A new connection starts from an empty ring.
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
