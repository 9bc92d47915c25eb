#include "SerialLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "PortLock.h"

namespace {

// Wakeups in a row that find nothing to read, beyond which the device counts as lost though it
// shows no hang-up: a line that only ever wakes the loop for nothing would burn a core.
constexpr int MAX_EMPTY_READS = 100;
constexpr std::size_t READ_CHUNK = 4096;

QString SystemText(int nErrno) {
    return QString::fromLocal8Bit(std::strerror(nErrno));
}

SerialLine::OpenFailure FailureOfOpen(int nErrno) {
    switch (nErrno) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return SerialLine::OpenFailure::NotFound;
        case EACCES:
        case EPERM:
        case EBUSY:
            return SerialLine::OpenFailure::Refused;
        default:
            return SerialLine::OpenFailure::Other;
    }
}

}  // namespace

SerialLine::~SerialLine() {
    CloseDescriptor();
}

SerialLine::OpenFailure SerialLine::Open(const QString& strPath, const LineSettings& settings,
                                         QString& strReason) {
    if (IsOpen())
        return OpenFailure::None;
    auto lock = std::make_unique<QLockFile>(PortLockPath(strPath));
    // A lock is stale only when its process is gone, never by its age: a program may keep a
    // port for days.
    lock->setStaleLockTime(std::chrono::milliseconds::zero());
    if (!lock->tryLock(std::chrono::milliseconds::zero())) {
        strReason = SystemText(lock->error() == QLockFile::LockFailedError ? EBUSY : EACCES);
        return OpenFailure::Locked;
    }
    const int fd =
        ::open(QFile::encodeName(strPath).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int nErrno = errno;
        strReason = SystemText(nErrno);
        return FailureOfOpen(nErrno);
    }
    // No second program on the line while we have it (root may still open it).
    const int nExclusive = ::ioctl(fd, TIOCEXCL) == 0 ? 0 : errno;
    const int nSettings = nExclusive == ENOTTY ? ENOTTY : ApplyLineSettings(fd, settings);
    if (nSettings != 0) {
        ::close(fd);
        strReason = SystemText(nSettings);
        return nSettings == ENOTTY ? OpenFailure::NotSerial : OpenFailure::BadSettings;
    }
    m_fd = fd;
    m_lock = std::move(lock);
    m_nEmptyReads = 0;
    m_bPaused = false;
    m_pReadNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_pReadNotifier, &QSocketNotifier::activated, this, &SerialLine::OnReadable);
    m_pWriteNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    m_pWriteNotifier->setEnabled(false);
    connect(m_pWriteNotifier, &QSocketNotifier::activated, this, &SerialLine::OnWritable);
    return OpenFailure::None;
}

bool SerialLine::Apply(const LineSettings& settings, QString& strReason) {
    if (!IsOpen())
        return true;
    const int nErrno = ApplyLineSettings(m_fd, settings);
    if (nErrno != 0)
        strReason = SystemText(nErrno);
    return nErrno == 0;
}

void SerialLine::SetModemLines(bool bDtr, bool bRts) {
    if (IsOpen())
        PutModemLines(m_fd, bDtr, bRts);
}

std::size_t SerialLine::Read(char* dest, std::size_t nMax) {
    const std::size_t n = std::min(nMax, BytesAvailable());
    if (n == 0)
        return 0;
    std::memcpy(dest, m_input.data() + m_nInputHead, n);
    m_nInputHead += n;
    if (m_nInputHead == m_input.size()) {
        m_input.clear();  // keeps its capacity: the next arrivals need no allocation
        m_nInputHead = 0;
    }
    return n;
}

void SerialLine::OnReadable() {
    const std::size_t nBefore = BytesAvailable();
    bool bFailed = false;
    for (;;) {
        char chunk[READ_CHUNK];
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n > 0) {
            // What a slow reader left is moved to the front before the buffer would grow.
            if (m_nInputHead > 0 &&
                m_input.size() + static_cast<std::size_t>(n) > m_input.capacity()) {
                m_input.erase(m_input.begin(),
                              m_input.begin() + static_cast<std::ptrdiff_t>(m_nInputHead));
                m_nInputHead = 0;
            }
            m_input.insert(m_input.end(), chunk, chunk + n);
            if (static_cast<std::size_t>(n) == sizeof chunk)
                continue;
            break;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A raw line that reads nothing returns 0, or EAGAIN; a hung-up one EIO or 0.
        bFailed = n < 0 && errno != EAGAIN;
        break;
    }
    if (BytesAvailable() > nBefore) {
        m_nEmptyReads = 0;
        emit ReadyRead();
        if (bFailed && IsOpen())
            Lose();
        return;
    }
    if (bFailed || IsHungUp() || ++m_nEmptyReads > MAX_EMPTY_READS)
        Lose();
}

bool SerialLine::Write(const char* bytes, std::size_t nCount) {
    if (!IsOpen())
        return false;
    m_output.insert(m_output.end(), bytes, bytes + nCount);
    if (SendQueued() == 0)
        return true;
    Lose();
    return false;
}

void SerialLine::OnWritable() {
    if (SendQueued() != 0)
        Lose();
}

int SerialLine::SendQueued() {
    while (BytesToWrite() > 0) {
        const ssize_t n = ::write(m_fd, m_output.data() + m_nOutputHead, BytesToWrite());
        if (n > 0) {
            m_nOutputHead += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return errno;
        break;  // the device takes no more for now
    }
    const bool bDone = BytesToWrite() == 0;
    if (bDone) {
        m_output.clear();
        m_nOutputHead = 0;
    }
    m_pWriteNotifier->setEnabled(!bDone);
    return 0;
}

void SerialLine::Close(std::chrono::milliseconds flushBound) {
    if (!IsOpen())
        return;
    const QDeadlineTimer deadline(flushBound);
    while (BytesToWrite() > 0 && !deadline.hasExpired()) {
        pollfd pfd{m_fd, POLLOUT, 0};
        const int nReady = ::poll(&pfd, 1, static_cast<int>(deadline.remainingTime()));
        if (nReady < 0 && errno == EINTR)
            continue;
        if (nReady <= 0 || (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 || SendQueued() != 0)
            break;
    }
    CloseDescriptor();
}

void SerialLine::PauseReading(bool bPause) {
    m_bPaused = bPause;
    if (m_pReadNotifier != nullptr)
        m_pReadNotifier->setEnabled(!bPause);
}

bool SerialLine::IsHungUp() const {
    pollfd pfd{m_fd, POLLIN, 0};
    if (::poll(&pfd, 1, 0) < 0)
        return errno != EINTR;
    return (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Left open, a hung-up line wakes the event loop for ever: it is closed at once.
void SerialLine::Lose() {
    CloseDescriptor();
    emit Lost();
}

void SerialLine::CloseDescriptor() {
    if (!IsOpen())
        return;
    // The notifiers stop watching before the descriptor closes, and go once the event loop is
    // back: a hang-up is met inside the read notifier's own signal.
    for (QSocketNotifier** ppNotifier : {&m_pReadNotifier, &m_pWriteNotifier}) {
        (*ppNotifier)->setEnabled(false);
        (*ppNotifier)->deleteLater();
        *ppNotifier = nullptr;
    }
    ::close(m_fd);
    m_fd = -1;
    m_lock.reset();
    m_bPaused = false;
    m_input.clear();
    m_nInputHead = 0;
    m_output.clear();
    m_nOutputHead = 0;
}
