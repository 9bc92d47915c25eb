/*
 * Opens either a new pseudo-terminal or an existing device and offers the same non-blocking reads
 * and writes on both. Each opening method ends with a usable descriptor or with everything closed
 * and a reason in strError. Read and Write retry when a signal interrupts them and turn a full or
 * empty line into 0, so -1 is left for a line that is gone.
 */
#include "SimLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Reads errno, so it has to run before Close or another call can change it.
std::string ErrorText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// No echo, no line editing, no translation: all 256 byte values pass as they are.
bool MakeRaw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    // CLOCAL ignores the modem control lines and CREAD turns the receiver on.
    tio.c_cflag |= CLOCAL | CREAD;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

SimLine::~SimLine() {
    Close();
}

bool SimLine::CreatePseudoTerminal(const std::string& strLink, std::string& strError) {
    m_fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        strError = ErrorText("posix_openpt");
        return false;
    }
    // The slave side cannot be opened until it is unlocked.
    if (grantpt(m_fd) != 0 || unlockpt(m_fd) != 0) {
        strError = ErrorText("grantpt/unlockpt");
        Close();
        return false;
    }
    const char* name = ptsname(m_fd);
    if (!name) {
        strError = ErrorText("ptsname");
        Close();
        return false;
    }
    // Copied, since ptsname may reuse its buffer on a later call.
    m_strPath = name;
    m_fdSlave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_fdSlave < 0 || !MakeRaw(m_fdSlave)) {
        strError = ErrorText(m_strPath.c_str());
        Close();
        return false;
    }
    if (!strLink.empty()) {
        // A link left by a simulator that was killed is replaced; anything else is kept.
        struct stat st {};
        if (lstat(strLink.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            unlink(strLink.c_str());
        if (symlink(m_strPath.c_str(), strLink.c_str()) != 0) {
            strError = ErrorText(strLink.c_str());
            Close();
            return false;
        }
        // Kept only once the link exists, so Close does not remove a path this object did not
        // make.
        m_strLink = strLink;
    }
    return true;
}

bool SimLine::OpenDevice(const std::string& strPath, std::string& strError) {
    m_fd = open(strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        strError = ErrorText(strPath.c_str());
        return false;
    }
    m_strPath = strPath;
    // Something that is no terminal (a FIFO, a socket) is played on as it is.
    if (isatty(m_fd) && !MakeRaw(m_fd)) {
        strError = ErrorText(strPath.c_str());
        Close();
        return false;
    }
    return true;
}

long SimLine::Read(unsigned char* dest, std::size_t size) {
    for (;;) {
        // The size must be above 0: a result of 0 counts as end of file and returns -1.
        const ssize_t n = ::read(m_fd, dest, size);
        if (n > 0)
            return static_cast<long>(n);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        return -1;
    }
}

long SimLine::Write(const unsigned char* src, std::size_t size) {
    if (size == 0)
        return 0;
    for (;;) {
        const ssize_t n = ::write(m_fd, src, size);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        return -1;
    }
}

void SimLine::WaitWritable(double dSeconds) const {
    pollfd pfd{m_fd, POLLOUT, 0};
    // The added millisecond keeps a short wait from becoming a zero timeout: 0.4 ms gives 1, 2.5
    // ms gives 3. A time of zero or less only polls.
    const int ms = dSeconds > 0 ? static_cast<int>(dSeconds * 1000.0) + 1 : 0;
    // The result is not reported; the next Write shows whether there is room.
    poll(&pfd, 1, ms);
}

// May be called again: the descriptors and the link name are reset, so a second call does nothing.
void SimLine::Close() {
    if (m_fdSlave >= 0)
        ::close(m_fdSlave);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fdSlave = -1;
    m_fd = -1;
    if (!m_strLink.empty())
        unlink(m_strLink.c_str());
    m_strLink.clear();
}
