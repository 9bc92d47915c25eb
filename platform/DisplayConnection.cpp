/*
 * Finds the X server connection through Qt's native interface, then reads and widens the send
 * buffer of its socket; a build without xcb gets null and 0.
 */
#include "DisplayConnection.h"

#include <sys/socket.h>

#include <QGuiApplication>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace {

int SendBufferOf(int fd) {
    int nBytes = 0;
    socklen_t nLength = sizeof nBytes;
    return getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &nBytes, &nLength) == 0 ? nBytes : 0;
}

}  // namespace

xcb_connection_t* X11Connection() {
#if QT_CONFIG(xcb)
    const auto* pX11 = qGuiApp != nullptr
                           ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                           : nullptr;
    return pX11 != nullptr ? pX11->connection() : nullptr;
#else
    return nullptr;
#endif
}

int WidenDisplaySendBuffer(int nBytes) {
#if QT_CONFIG(xcb)
    xcb_connection_t* c = X11Connection();
    if (c == nullptr)
        return 0;
    const int fd = xcb_get_file_descriptor(c);
    // Setting the size could also shrink it: with 4,000,000 bytes held, asking for 1,000,000 would
    // leave 2,000,000 at most, hence the test first.
    if (SendBufferOf(fd) < nBytes)
        // Refused or capped: the socket keeps what it has, which still works, only slower.
        (void)setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &nBytes, sizeof nBytes);
    return SendBufferOf(fd);
#else
    (void)nBytes;
    return 0;
#endif
}
