// Drives the real main window through a stream run as a user would: open, start, stop, close.
#pragma once

#include <chrono>
#include <functional>
#include <string>

class CKorvellDlg;

// Runs the event loop for a while, exactly as the window's own modal loop would.
void RunEventLoop(std::chrono::milliseconds duration);
// Runs the event loop until pred holds or the timeout passes; returns pred's last value.
bool RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);

// Display mode and X zoom of the waveform view, set through its menu commands.
void SetUpWaveView(CKorvellDlg& dlg, bool bScroll, int nZoomX);

class StreamSession {
public:
    explicit StreamSession(CKorvellDlg& dlg);

    // Points COM1 at strPty and clicks the open button. False with a reason on failure.
    bool Open(const std::string& strPty, std::string& strError);
    // Clicks start and waits for the first data reply.
    bool Start(std::string& strError);
    // Clicks stop and waits for the stop reply, behind which every data reply sent has
    // been received and parsed.
    bool Stop(std::string& strError);
    // Clicks the open/close button when the port is open.
    void Close();

    // A message box the window showed (there should be none), "" if none.
    const std::string& LastMessage() const { return m_strMessage; }

private:
    // Clicks the button nID and waits until the observation state is bObserving.
    bool ClickUntilObserving(int nID, bool bObserving, const char* pszNoReply,
                             std::string& strError);

    CKorvellDlg& m_dlg;
    std::string m_strMessage;
};
