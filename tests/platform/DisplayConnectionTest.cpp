// The X connection's send buffer: widened on a real X server, untouched elsewhere.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <algorithm>

#include "DisplayConnection.h"

namespace {

bool OnX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// What an unprivileged program may ask for at most, as the system is set up.
int SystemCap() {
    QFile file(QStringLiteral("/proc/sys/net/core/wmem_max"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
}

}  // namespace

TEST(DisplayConnection, NothingToWidenWithoutX11) {
    if (OnX11())
        GTEST_SKIP() << "runs on X11";
    EXPECT_EQ(WidenDisplaySendBuffer(2 * 1024 * 1024), 0);
}

TEST(DisplayConnection, WidensTheX11SocketAndNeverNarrowsIt) {
    if (!OnX11())
        GTEST_SKIP() << "needs a real X server (the xcb platform)";
    const int nCap = SystemCap();
    ASSERT_GT(nCap, 0);
    const int nAsked = std::min(1024 * 1024, nCap);
    const int nWide = WidenDisplaySendBuffer(nAsked);
    EXPECT_GE(nWide, nAsked);
    // A smaller size asked later leaves the socket as wide as it was.
    EXPECT_EQ(WidenDisplaySendBuffer(64 * 1024), nWide);
}
