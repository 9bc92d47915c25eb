#include "CMSComm.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStringList>
#include <algorithm>
#include <chrono>

#include "PortLock.h"

#ifdef Q_OS_UNIX
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

// Long enough for a stop frame at any line rate, short enough not to hold up closing.
constexpr std::chrono::milliseconds FLUSH_ON_CLOSE{200};
constexpr qint64 MAX_IN_BUFFER_COUNT = 32767;  // InBufferCount is a short
// Read errors in a row with no data between them, beyond which the line counts as lost even
// though it shows no hang-up: a device that only ever errs is as good as gone.
constexpr int MAX_TRANSIENT_ERRORS = 100;

struct DeviceOwner {
    QString strUser;
    QString strGroup;
    QString strMode;  // as ls shows it: crw-rw----
};

DeviceOwner ReadDeviceOwner(const QString& strPath) {
    DeviceOwner owner;
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(strPath).constData(), &st) != 0)
        return owner;
    const passwd* pw = ::getpwuid(st.st_uid);
    const group* gr = ::getgrgid(st.st_gid);
    owner.strUser =
        pw != nullptr ? QString::fromLocal8Bit(pw->pw_name) : QString::number(st.st_uid);
    owner.strGroup =
        gr != nullptr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(st.st_gid);
    const char chType = S_ISCHR(st.st_mode)   ? 'c'
                        : S_ISDIR(st.st_mode) ? 'd'
                        : S_ISBLK(st.st_mode) ? 'b'
                                              : '-';
    owner.strMode = QString(QLatin1Char(chType));
    const char RWX[] = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        owner.strMode += (st.st_mode & (0400 >> i)) ? QLatin1Char(RWX[i]) : QLatin1Char('-');
#endif
    return owner;
}

QString SettingsHint(const QString& text) {
    return QCoreApplication::translate(
               "CMSComm",
               "串口参数“%1”无效：应为“波特率,校验,数据位,停止位”，例如“256000,n,8,1”"
               "（校验 n、e、o、m 或 s；数据位 5 到 8；停止位 1、1.5 或 2）")
        .arg(text);
}

bool ParseParity(const QString& text, QSerialPort::Parity& parity) {
    static const struct {
        QChar chLetter;
        QSerialPort::Parity parity;
    } PARITIES[] = {{u'n', QSerialPort::NoParity},
                    {u'e', QSerialPort::EvenParity},
                    {u'o', QSerialPort::OddParity},
                    {u'm', QSerialPort::MarkParity},
                    {u's', QSerialPort::SpaceParity}};
    if (text.size() != 1)
        return false;
    for (const auto& entry : PARITIES) {
        if (text.at(0).toLower() == entry.chLetter) {
            parity = entry.parity;
            return true;
        }
    }
    return false;
}

bool ParseStopBits(const QString& text, QSerialPort::StopBits& stopBits) {
    if (text == QLatin1String("1"))
        stopBits = QSerialPort::OneStop;
    else if (text == QLatin1String("1.5"))
        stopBits = QSerialPort::OneAndHalfStop;
    else if (text == QLatin1String("2"))
        stopBits = QSerialPort::TwoStop;
    else
        return false;
    return true;
}

// Open errors: each a sentence that says what happened; the system's own text may follow in
// parentheses.

QString NoDeviceMessage(const QString& strPort) {
    return strPort + QCoreApplication::translate("CMSComm", "：找不到设备");
}

// Who may use the device: the dialout group is the usual way to serial ports, so the hint to
// join it is given only where the device belongs to that group.
QString NoAccessMessage(const QString& strPort, const QString& strPath) {
    const DeviceOwner owner = ReadDeviceOwner(strPath);
    if (owner.strGroup == QLatin1String("dialout"))
        return strPort + QCoreApplication::translate(
                             "CMSComm",
                             "：没有访问权限。设备属于 dialout 组：请把当前用户加入 "
                             "dialout 组（sudo usermod -aG dialout $USER），然后重新登录");
    return strPort +
           QCoreApplication::translate(
               "CMSComm",
               "：没有访问权限。设备 %1 属于用户 %2、组 %3，权限为 %4，当前用户不能读写它")
               .arg(strPath, owner.strUser, owner.strGroup, owner.strMode);
}

QString LockedMessage(const QString& strPort, const PortLock& lock) {
    if (lock.bOwnerRunning)
        return strPort + QCoreApplication::translate(
                             "CMSComm", "：串口已被占用：进程 %1 正在使用它（锁文件 %2）")
                             .arg(lock.nPid)
                             .arg(lock.strPath);
    const QString strStale =
        lock.nPid > 0 ? QCoreApplication::translate(
                            "CMSComm", "：串口被失效的锁文件 %1 锁定：留下它的进程 %2 已不存在。")
                            .arg(lock.strPath)
                            .arg(lock.nPid)
                      : QCoreApplication::translate(
                            "CMSComm", "：串口被失效的锁文件 %1 锁定：文件中没有有效的进程号。")
                            .arg(lock.strPath);
    const QString strRemedy =
        lock.bRemovable
            ? QCoreApplication::translate("CMSComm", "删除该文件即可释放串口（rm %1）")
            : QCoreApplication::translate("CMSComm",
                                          "当前用户不能删除它，请管理员删除该文件以释放串口"
                                          "（sudo rm %1）");
    return strPort + strStale + strRemedy.arg(lock.strPath);
}

QString OpenFailedMessage(const QString& strPort, const QString& strPath,
                          QSerialPort::SerialPortError error, const QString& strReason) {
    if (error == QSerialPort::DeviceNotFoundError)
        return NoDeviceMessage(strPort);
    if (error == QSerialPort::PermissionError) {
        const PortLock lock = ReadPortLock(strPath);
        if (lock.bExists)
            return LockedMessage(strPort, lock);
        return strPort +
               QCoreApplication::translate("CMSComm", "：串口已被占用或没有访问权限（%1）")
                   .arg(strReason);
    }
    if (error == QSerialPort::UnsupportedOperationError)
        return strPort + QCoreApplication::translate("CMSComm", "：%1 不是串口设备（%2）")
                             .arg(strPath, strReason);
    return strPort + QCoreApplication::translate("CMSComm", "：无法打开串口（%1）").arg(strReason);
}

}  // namespace

CMSComm::CMSComm(QObject* parent) : QObject(parent) {
    connect(&m_port, &QSerialPort::readyRead, this, &CMSComm::OnReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &CMSComm::OnErrorOccurred);
    m_holdTimer.setSingleShot(true);
    m_holdTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_holdTimer, &QTimer::timeout, this, &CMSComm::EndHold);
}

CMSComm::~CMSComm() {
    ClosePort();
}

QString CMSComm::ResolvePortName(short port) {
    const QByteArray name = "KORVELL_COM" + QByteArray::number(port);
    const QString strFromEnvironment = qEnvironmentVariable(name.constData());
    // A relative path means what it means to the user: from the working directory (Qt would
    // look for a bare name under /dev).
    if (!strFromEnvironment.isEmpty())
        return QFileInfo(strFromEnvironment).absoluteFilePath();
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port);
#else
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
#endif
}

QString CMSComm::DescribePort(short port) {
    return QStringLiteral("COM%1 (%2)").arg(port).arg(ResolvePortName(port));
}

void CMSComm::Fail(const QString& what) const {
    throw CommError(what.toStdString());
}

void CMSComm::SetCommPort(short port) {
    if (m_port.isOpen())
        Fail(PortDescription() + tr("：串口打开时不能更改端口号"));
    if (port < 1)
        Fail(tr("端口号 %1 无效：端口号从 1 开始").arg(port));
    m_nCommPort = port;
    m_strCommPath.clear();
}

void CMSComm::SetCommPath(const QString& path) {
    if (m_port.isOpen())
        Fail(PortDescription() + tr("：串口打开时不能更改端口号"));
    m_strCommPath = path;
}

QString CMSComm::DevicePath() const {
    return m_strCommPath.isEmpty() ? ResolvePortName(m_nCommPort) : m_strCommPath;
}

QString CMSComm::PortDescription() const {
    return m_strCommPath.isEmpty() ? DescribePort(m_nCommPort) : m_strCommPath;
}

void CMSComm::SetDTREnable(bool enable) {
    m_bDTREnable = enable;
    ApplyModemLines();
}

void CMSComm::SetRTSEnable(bool enable) {
    m_bRTSEnable = enable;
    ApplyModemLines();
}

void CMSComm::SetInBufferSize(short size) {
    if (m_port.isOpen())
        Fail(PortDescription() + tr("：串口打开时不能更改接收缓冲区大小"));
    PutAtLeast(m_nInBufferSize, size, 1, tr("接收缓冲区大小"));
}

void CMSComm::SetOutBufferSize(short size) {
    PutAtLeast(m_nOutBufferSize, size, 1, tr("发送缓冲区大小"));
}

void CMSComm::SetInputLen(short length) {
    PutAtLeast(m_nInputLen, length, 0, QStringLiteral("InputLen"));
}

void CMSComm::SetRThreshold(short threshold) {
    PutAtLeast(m_nRThreshold, threshold, 0, QStringLiteral("RThreshold"));
}

void CMSComm::SetSThreshold(short threshold) {
    PutAtLeast(m_nSThreshold, threshold, 0, QStringLiteral("SThreshold"));
}

void CMSComm::PutAtLeast(short& nProperty, short nValue, short nMin, const QString& name) const {
    if (nValue < nMin)
        Fail(tr("%1 %2 无效").arg(name).arg(nValue));
    nProperty = nValue;
}

void CMSComm::SetInputMode(long mode) {
    if (mode != 0 && mode != 1)
        Fail(tr("InputMode %1 无效：应为 0（文本）或 1（二进制）").arg(mode));
    m_nInputMode = mode;
}

void CMSComm::SetSettings(const QString& settings) {
    LineSettings parsed;
    if (!ParseSettings(settings, parsed))
        Fail(SettingsHint(settings));
    if (m_port.isOpen())
        ApplySettings(parsed);
    m_settings = parsed;
}

bool CMSComm::ParseSettings(const QString& text, LineSettings& settings) {
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return false;
    bool bOk = false;
    const int nBaud = parts[0].trimmed().toInt(&bOk);
    if (!bOk || nBaud <= 0)
        return false;
    const int nDataBits = parts[2].trimmed().toInt(&bOk);
    if (!bOk || nDataBits < 5 || nDataBits > 8)
        return false;
    if (!ParseParity(parts[1].trimmed(), settings.parity) ||
        !ParseStopBits(parts[3].trimmed(), settings.stopBits))
        return false;
    settings.nBaud = nBaud;
    settings.dataBits = static_cast<QSerialPort::DataBits>(nDataBits);
    return true;
}

bool CMSComm::GetPortOpen() {
    return m_port.isOpen();
}

void CMSComm::SetPortOpen(bool open) {
    if (open)
        OpenPort();
    else
        ClosePort();
}

short CMSComm::GetInBufferCount() {
    if (!m_port.isOpen())
        return 0;
    return static_cast<short>(std::min(m_port.bytesAvailable(), MAX_IN_BUFFER_COUNT));
}

int CMSComm::GetInput(unsigned char* dest, int maxBytes) {
    if (!m_port.isOpen() || dest == nullptr || maxBytes <= 0)
        return 0;
    const int nWanted = m_nInputLen > 0 ? std::min<int>(maxBytes, m_nInputLen) : maxBytes;
    const qint64 nRead = m_port.read(reinterpret_cast<char*>(dest), nWanted);
    return nRead < 0 ? 0 : static_cast<int>(nRead);
}

void CMSComm::SetOutput(const unsigned char* bytes, int count) {
    if (!m_port.isOpen())
        Fail(PortDescription() + tr("：串口未打开，无法发送"));
    if (bytes == nullptr || count <= 0)
        return;
    if (m_port.write(reinterpret_cast<const char*>(bytes), count) != count)
        Fail(PortDescription() + tr("：发送失败（%1）").arg(m_port.errorString()));
    // Out now rather than when the event loop next turns: the caller may block it (the
    // port-opening wait) right after a command.
    m_port.flush();
    if (!m_port.isOpen())
        Fail(PortDescription() + tr("：发送时设备已断开"));
}

short CMSComm::GetCommEvent() {
    return m_nCommEvent;
}

void CMSComm::OpenPort() {
    if (m_port.isOpen())
        return;
    const QString strPath = DevicePath();
    const QString strPort = PortDescription();
    if (!QFileInfo::exists(strPath))
        Fail(NoDeviceMessage(strPort));
#ifdef Q_OS_UNIX
    const bool bNoAccess =
        ::access(QFile::encodeName(strPath).constData(), R_OK | W_OK) != 0 && errno == EACCES;
#else
    const bool bNoAccess = false;
#endif
    if (bNoAccess)
        Fail(NoAccessMessage(strPort, strPath));
    m_port.setPortName(strPath);
    if (!m_port.open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = m_port.error();
        const QString strReason = m_port.errorString();
        m_port.clearError();
        Fail(OpenFailedMessage(strPort, strPath, error, strReason));
    }
    try {
        ApplySettings(m_settings);
    } catch (const CommError&) {
        m_port.close();
        throw;
    }
    ApplyModemLines();
    m_nCommEvent = 0;
    m_nTransientErrors = 0;
    ++m_nSession;
}

void CMSComm::ClosePort() {
    m_holdTimer.stop();
    if (!m_port.isOpen())
        return;
    // The stop frame written as the window closes must still reach the sensor.
    const QDeadlineTimer deadline(FLUSH_ON_CLOSE);
    while (m_port.bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!m_port.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            break;
    }
    m_port.close();
}

void CMSComm::ApplySettings(const LineSettings& settings) {
    const bool bOk = m_port.setBaudRate(settings.nBaud) && m_port.setParity(settings.parity) &&
                     m_port.setDataBits(settings.dataBits) &&
                     m_port.setStopBits(settings.stopBits) &&
                     m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (bOk)
        return;
    const QString strReason = m_port.errorString();
    m_port.clearError();
    Fail(PortDescription() + tr("：设备不接受这些串口参数（%1）").arg(strReason));
}

// A pseudo-terminal or a three-wire adapter has no DTR or RTS line; the sensor is
// powered and talks without them, so a device that cannot carry them is not an error.
void CMSComm::ApplyModemLines() {
    if (!m_port.isOpen())
        return;
    m_port.setDataTerminalReady(m_bDTREnable);
    m_port.setRequestToSend(m_bRTSEnable);
    m_port.clearError();
}

void CMSComm::OnReadyRead() {
    m_nTransientErrors = 0;  // data came: the line works
    RaiseReceiveEvent();
}

void CMSComm::RaiseReceiveEvent() {
    if (m_nRThreshold <= 0 || m_port.bytesAvailable() < m_nRThreshold)
        return;
    m_nCommEvent = COMM_EV_RECEIVE;
    RaiseOnComm();
}

// Qt reports a read that finds nothing after the event loop said data was waiting (EAGAIN: a
// nested loop, such as a held context menu's, read it first and the outer loop then delivered
// its stale notice) as a resource error, and stops watching the port. That is no loss of the
// device: the port stays open and reading resumes. Only a line that is really gone (hung up,
// unplugged) is closed: left open, QSerialPort wakes up and reports it again for ever,
// burning a core. The owner hears of it from the event loop, never from inside the property
// call that met the error, and not at all if the port has been opened again meanwhile.
void CMSComm::OnErrorOccurred(QSerialPort::SerialPortError error) {
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
        return;
    if (!m_port.isOpen())
        return;
    m_port.clearError();
    if (!IsLineGone() && ++m_nTransientErrors <= MAX_TRANSIENT_ERRORS) {
        QMetaObject::invokeMethod(this, &CMSComm::ResumeReading, Qt::QueuedConnection);
        return;
    }
    m_port.close();
    const unsigned nSession = m_nSession;
    QMetaObject::invokeMethod(
        this,
        [this, nSession] {
            if (nSession != m_nSession || m_port.isOpen())
                return;
            m_nCommEvent = COMM_EV_DEVICE_LOST;
            RaiseOnComm();
        },
        Qt::QueuedConnection);
}

bool CMSComm::IsLineGone() {
#ifdef Q_OS_UNIX
    pollfd pfd{static_cast<int>(m_port.handle()), POLLIN, 0};
    if (::poll(&pfd, 1, 0) < 0)
        return errno != EINTR;
    return (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#else
    return true;
#endif
}

void CMSComm::ResumeReading() {
    if (!m_port.isOpen())
        return;
    // A read the device's own buffer cannot satisfy makes Qt watch the port again.
    char byte = 0;
    m_port.peek(&byte, 1);
    if (m_port.bytesAvailable() > 0)
        RaiseReceiveEvent();
}

namespace {

// QSerialPort watches its descriptor with a read notifier of its own, a child of the port,
// and turns it on again whenever it is read; turning it off is the one way to leave the
// data waiting in the line without a wakeup for each arrival.
QSocketNotifier* FindReadNotifier(QSerialPort& port) {
    const auto notifiers = port.findChildren<QSocketNotifier*>(Qt::FindDirectChildrenOnly);
    for (QSocketNotifier* pNotifier : notifiers) {
        if (pNotifier->type() == QSocketNotifier::Read && pNotifier->socket() == port.handle())
            return pNotifier;
    }
    return nullptr;
}

}  // namespace

void CMSComm::HoldReceiveFor(std::chrono::milliseconds period) {
    if (period.count() <= 0 || !m_port.isOpen())
        return;
    QSocketNotifier* pNotifier = FindReadNotifier(m_port);
    if (pNotifier == nullptr || !pNotifier->isEnabled())
        return;
    pNotifier->setEnabled(false);
    m_holdTimer.start(period);
}

void CMSComm::EndHold() {
    if (!m_port.isOpen())
        return;
    if (QSocketNotifier* pNotifier = FindReadNotifier(m_port))
        pNotifier->setEnabled(true);
}

void CMSComm::RaiseOnComm() {
    // An error from a property call inside the handler goes back to the control: it ends
    // that handler and is not shown.
    try {
        emit OnComm();
    } catch (const CommError&) {
    }
}
