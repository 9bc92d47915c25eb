/*
 * Operates the main window through its buttons and waits in nested event loops, so receive events,
 * timers and paints go on meanwhile. The calls build on each other in the order Open, Start, Stop,
 * Close. Text of message boxes goes to m_strMessage through the interceptor the constructor
 * installs; Open, Start and Stop clear it before their click, to tell their own error from an
 * older one.
 */
#include "StreamSession.h"

#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

#include "CKorvellDlg.h"
#include "DialogBuilder.h"
#include "MessageBox.h"
#include "resource.h"

namespace {

// A click on one of the window's buttons; an error the handler raises ends in the error box,
// which the session intercepts.
void Click(CKorvellDlg& dlg, int nID) {
    if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(&dlg, nID)))
        button->click();
}

}  // namespace

void RunEventLoop(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

bool RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    if (pred())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (pred())
            loop.quit();
    });
    poll.start(5);
    // The loop is the timer's context, so a timeout still due after an early quit is dropped with
    // it.
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec();
    // Asked once more, so a condition met just at the timeout still counts.
    return pred();
}

// The first loop ends at or below nZoomX and the second at or above it. Only the extent ends them,
// so nZoomX must be within reach of the zoom commands.
void SetUpWaveView(CKorvellDlg& dlg, bool bScroll, int nZoomX) {
    CWaveView& view = dlg.GetWaveView();
    if (bScroll)
        view.OnModeScroll();
    else
        view.OnModePage();
    if (view.GetViewportExt().cx == nZoomX)
        return;
    // Zoom acts on X alone while the command runs, then the axes are as a user left them.
    view.OnZoomX();
    view.OnZoomY();
    while (view.GetViewportExt().cx > nZoomX) view.OnZoomOut();
    while (view.GetViewportExt().cx < nZoomX) view.OnZoomIn();
    view.OnZoomY();
    view.OnZoomX();
}

StreamSession::StreamSession(CKorvellDlg& dlg) : m_dlg(dlg) {
    SetMessageBoxInterceptor(
        [this](const MessageBoxCall& call) { m_strMessage = call.text.toStdString(); });
}

bool StreamSession::Open(const std::string& strPty, std::string& strError) {
    setenv("KORVELL_COM1", strPty.c_str(), 1);
    m_strMessage.clear();
    // The same button closes an open port, so the port has to be closed when Open is called.
    Click(m_dlg, IDC_OPEN_PORT);
    if (!m_dlg.GetComm().GetPortOpen()) {
        strError = "open: the port did not open (" + m_strMessage + ")";
        return false;
    }
    return true;
}

bool StreamSession::Start(std::string& strError) {
    return ClickUntilObserving(IDC_START, true, "start: no data reply within 3 s", strError);
}

bool StreamSession::Stop(std::string& strError) {
    return ClickUntilObserving(IDC_STOP, false, "stop: no stop reply within 3 s", strError);
}

bool StreamSession::ClickUntilObserving(int nID, bool bObserving, const char* pszNoReply,
                                        std::string& strError) {
    m_strMessage.clear();
    Click(m_dlg, nID);
    // An error box ends the attempt at once instead of after the 3 s wait.
    if (!m_strMessage.empty()) {
        strError = m_strMessage;
        return false;
    }
    if (!RunUntil([this, bObserving] { return m_dlg.IsObserving() == bObserving; },
                  std::chrono::seconds(3))) {
        strError = pszNoReply;
        return false;
    }
    return true;
}

void StreamSession::Close() {
    if (m_dlg.GetComm().GetPortOpen())
        Click(m_dlg, IDC_OPEN_PORT);
}
