#include "QuitSignals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace {

constexpr int QUIT_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
// A popup or box that refuses to close must not keep the loop going for ever.
constexpr int MAX_WINDOWS_CLOSED = 32;

// The write end is all the handler touches: a signal handler may call write() and little
// else, and never Qt.
int g_fdSignalWrite = -1;
std::atomic<bool> g_bQuitAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read and written in a signal handler");

void OnQuitSignal(int nSignal) {
    // Asked again while the first request is under way (Ctrl+C pressed twice): the user wants
    // it to end now, as any command-line program does. The default action ends the process by
    // this very signal as soon as the handler returns and unblocks it. A hang-up is no one's
    // insistence: a closing terminal may send more than one.
    if (g_bQuitAsked.exchange(true) && nSignal != SIGHUP) {
        struct sigaction sa {};
        sa.sa_handler = SIG_DFL;
        sigemptyset(&sa.sa_mask);
        sigaction(nSignal, &sa, nullptr);
        raise(nSignal);
        return;
    }
    const int nSavedErrno = errno;
    const char byte = static_cast<char>(nSignal);
    [[maybe_unused]] const ssize_t n = ::write(g_fdSignalWrite, &byte, 1);
    errno = nSavedErrno;
}

std::function<void()>& LastWord() {
    static std::function<void()> routine;
    return routine;
}

void RunLastWord() {
    // Taken out first: a second way out (a fatal message while exiting) runs nothing twice.
    const std::function<void()> routine = std::move(LastWord());
    LastWord() = nullptr;
    if (routine)
        routine();
}

QtMessageHandler g_previousHandler = nullptr;

void OnToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg)
        RunLastWord();  // abort() follows the message; exit handlers would never run
    if (g_previousHandler != nullptr)
        g_previousHandler(type, context, text);
}

// Innermost first, as a user would: the open popup menu, then the boxes over the main
// window, then the main window itself (a dialog closed this way is rejected: its destroy
// handling runs). Each nested loop then returns in turn.
void CloseWindows() {
    for (int i = 0; i < MAX_WINDOWS_CLOSED; ++i) {
        QWidget* top = QApplication::activePopupWidget();
        if (top == nullptr)
            top = QApplication::activeModalWidget();
        if (top == nullptr)
            break;
        top->close();
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible())
            top->close();
    }
}

class QuitSignalWatcher {
public:
    QuitSignalWatcher() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
            return;
        m_fdRead = fds[0];
        g_fdSignalWrite = fds[1];
        m_notifier = new QSocketNotifier(m_fdRead, QSocketNotifier::Read, qApp);
        QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier,
                         [this] { OnSignalArrived(); });

        struct sigaction sa {};
        sa.sa_handler = OnQuitSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (int nSignal : QUIT_SIGNALS) sigaction(nSignal, &sa, nullptr);
        // The terminal that started the program may close its end of a pipe the trace goes
        // to: a write there must fail, not end the program before the sensor is stopped.
        signal(SIGPIPE, SIG_IGN);
    }

private:
    void OnSignalArrived() {
        char bytes[16];
        while (::read(m_fdRead, bytes, sizeof bytes) > 0) {
        }
        CloseWindows();
    }

    int m_fdRead = -1;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace

void InstallQuitSignals() {
    static QuitSignalWatcher watcher;
}

bool QuitRequested() {
    return g_bQuitAsked.load();
}

void SetLastWordRoutine(std::function<void()> routine) {
    static const bool bInstalled = [] {
        std::atexit(RunLastWord);
        g_previousHandler = qInstallMessageHandler(OnToolkitMessage);
        return true;
    }();
    (void)bInstalled;
    LastWord() = std::move(routine);
}
