/*
 * Judges from the arguments and the environment whether a window can open, and controls what the
 * toolkit says while it starts. HasDisplay only reads settings and contacts no display. For
 * failures that show up later, HoldStartupMessages puts a message handler in place that stores
 * messages, and ReleaseStartupMessages restores the earlier handler and replays them. The store,
 * the failure line and the earlier handler are shared state, set up and emptied under one lock.
 */
#include "DisplayCheck.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// "xcb:option=value" names the platform xcb.
bool IsPlatform(const std::string& chosen, const char* name) {
    // Without a colon, find() gives npos and the whole string is compared, so a longer name that
    // merely begins with this one does not match.
    return chosen.compare(0, chosen.find(':'), name) == 0;
}

// A message as the toolkit gave it; its context's texts copied, as they need not outlive the call.
struct HeldMessage {
    QtMsgType type;
    std::string strFile;
    int nLine;
    std::string strFunction;
    std::string strCategory;
    QString text;
};

std::mutex g_heldLock;  // the toolkit may speak from its own threads while it starts
std::vector<HeldMessage> g_held;
std::string g_strStartFailedLine;
QtMessageHandler g_previousHandler = nullptr;

void Pass(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (g_previousHandler != nullptr)
        g_previousHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n",
                     qFormatLogMessage(type, context, text).toLocal8Bit().constData());
}

void OnStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const std::lock_guard<std::mutex> lock(g_heldLock);
    // Qt aborts once a handler returns from a fatal message, so the process has to end here. _exit
    // runs no destructors or exit handlers of the half-made application, and the held messages are
    // dropped.
    if (type == QtFatalMsg) {
        // The only fatal message while the application is made: no platform could start.
        std::fprintf(stderr, "%s\n", g_strStartFailedLine.c_str());
        ::_exit(1);
    }
    auto text8 = [](const char* s) { return s != nullptr ? std::string(s) : std::string(); };
    g_held.push_back({type, text8(context.file), context.line, text8(context.function),
                      text8(context.category), text});
}

}  // namespace

std::string ChosenPlatform(int argc, char** argv) {
    // The loop stops one short of the end, so a last "-platform" without a name falls through to
    // the environment.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return argv[i + 1];
    }
    const char* fromEnvironment = std::getenv("QT_QPA_PLATFORM");
    return fromEnvironment != nullptr ? fromEnvironment : "";
}

bool HasDisplay(int argc, char** argv) {
    const std::string chosen = ChosenPlatform(argc, argv);
    const bool bX11 = IsSet("DISPLAY");
    const bool bWayland = IsSet("WAYLAND_DISPLAY");
    if (chosen.empty())
        return bX11 || bWayland;
    if (IsPlatform(chosen, "xcb"))
        return bX11;
    if (IsPlatform(chosen, "wayland"))
        return bWayland;
    // A list ("wayland;xcb") is tried in order; any of them may do.
    if (chosen.find(';') != std::string::npos)
        return bX11 || bWayland;
    return true;
}

std::string NoDisplayMessage(const char* program) {
    const char* name = program != nullptr && *program != '\0' ? program : "korvell";
    // "/usr/bin/korvell" is shortened to "korvell"; the single arg() call then fills both places
    // marked %1.
    if (const char* slash = std::strrchr(name, '/'))
        name = slash + 1;
    return QCoreApplication::translate(
               "main",
               "%1：没有可用的显示器，无法打开窗口。请设置 DISPLAY（例如 DISPLAY=:0），"
               "或在 Xvfb 下运行：xvfb-run %1")
        .arg(QString::fromLocal8Bit(name))
        .toStdString();
}

void HoldStartupMessages(std::string strLine) {
    // Held across the installation, so a message from another thread waits until the earlier
    // handler has been stored.
    const std::lock_guard<std::mutex> lock(g_heldLock);
    g_strStartFailedLine = std::move(strLine);
    g_previousHandler = qInstallMessageHandler(OnStartupMessage);
}

void ReleaseStartupMessages() {
    std::vector<HeldMessage> held;
    {
        // The handler is restored and the store emptied in one locked step; the replay runs after
        // the lock is released, so the earlier handler is called without it.
        const std::lock_guard<std::mutex> lock(g_heldLock);
        qInstallMessageHandler(g_previousHandler);
        held.swap(g_held);
    }
    for (const HeldMessage& message : held) {
        // Empty texts become null again, undoing the copying. The context only points into the
        // held strings, which outlive the call to Pass.
        const QMessageLogContext context(
            message.strFile.empty() ? nullptr : message.strFile.c_str(), message.nLine,
            message.strFunction.empty() ? nullptr : message.strFunction.c_str(),
            message.strCategory.empty() ? nullptr : message.strCategory.c_str());
        Pass(message.type, context, message.text);
    }
}
