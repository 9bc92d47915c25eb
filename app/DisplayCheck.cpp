#include "DisplayCheck.h"

#include <QCoreApplication>
#include <QString>
#include <cstdlib>
#include <cstring>

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// "xcb:option=value" names the platform xcb.
bool IsPlatform(const std::string& chosen, const char* name) {
    return chosen.compare(0, chosen.find(':'), name) == 0;
}

}  // namespace

std::string ChosenPlatform(int argc, char** argv) {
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
    if (const char* slash = std::strrchr(name, '/'))
        name = slash + 1;
    return QCoreApplication::translate(
               "main",
               "%1：没有可用的显示器，无法打开窗口。请设置 DISPLAY（例如 DISPLAY=:0），"
               "或在 Xvfb 下运行：xvfb-run %1")
        .arg(QString::fromLocal8Bit(name))
        .toStdString();
}
