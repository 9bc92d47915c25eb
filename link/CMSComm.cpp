#include "CMSComm.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstring>

#include "PortLock.h"

#ifdef Q_OS_UNIX
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

// What waits to be sent when the port closes (the stop frame sent as the window closes) gets
// the time the line needs for it and this much more, for a busy machine; never more than
// FLUSH_MAX, so a device that takes nothing does not hold the window up.
constexpr std::chrono::milliseconds FLUSH_MARGIN{200};
constexpr std::chrono::milliseconds FLUSH_MAX{5000};
constexpr std::size_t MAX_IN_BUFFER_COUNT = 32767;  // InBufferCount is a short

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

bool ParseParity(const QString& text, char& chParity) {
    if (text.size() != 1)
        return false;
    const char ch = text.at(0).toLower().toLatin1();
    if (ch == '\0' || std::strchr("neoms", ch) == nullptr)
        return false;
    chParity = ch;
    return true;
}

bool ParseStopBits(const QString& text, int& nStopHalves) {
    if (text == QLatin1String("1"))
        nStopHalves = 2;
    else if (text == QLatin1String("1.5"))
        nStopHalves = 3;
    else if (text == QLatin1String("2"))
        nStopHalves = 4;
    else
        return false;
    return true;
}

std::chrono::milliseconds CloseFlushBound(std::size_t nBytes, const LineSettings& settings) {
    const int nBitsTimesTwo =
        2 * (1 + settings.nDataBits + (settings.chParity != 'n' ? 1 : 0)) + settings.nStopHalves;
    const double dLineMs =
        static_cast<double>(nBytes) * nBitsTimesTwo / 2.0 * 1000.0 / std::max(settings.nBaud, 1);
    const auto lineTime = std::chrono::milliseconds(
        static_cast<long long>(std::min(dLineMs, static_cast<double>(FLUSH_MAX.count()))));
    return std::min(FLUSH_MARGIN + lineTime, FLUSH_MAX);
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
                          SerialLine::OpenFailure failure, const QString& strReason) {
    switch (failure) {
        case SerialLine::OpenFailure::NotFound:
            return NoDeviceMessage(strPort);
        case SerialLine::OpenFailure::Locked:
        case SerialLine::OpenFailure::Refused: {
            const PortLock lock = ReadPortLock(strPath);
            if (lock.bExists)
                return LockedMessage(strPort, lock);
            return strPort +
                   QCoreApplication::translate("CMSComm", "：串口已被占用或没有访问权限（%1）")
                       .arg(strReason);
        }
        case SerialLine::OpenFailure::NotSerial:
            return strPort + QCoreApplication::translate("CMSComm", "：%1 不是串口设备（%2）")
                                 .arg(strPath, strReason);
        case SerialLine::OpenFailure::BadSettings:
            return strPort +
                   QCoreApplication::translate("CMSComm", "：设备不接受这些串口参数（%1）")
                       .arg(strReason);
        default:
            return strPort +
                   QCoreApplication::translate("CMSComm", "：无法打开串口（%1）").arg(strReason);
    }
}

}  // namespace

CMSComm::CMSComm(QObject* parent) : QObject(parent) {
    connect(&m_line, &SerialLine::ReadyRead, this, &CMSComm::RaiseReceiveEvent);
    connect(&m_line, &SerialLine::Lost, this, &CMSComm::OnLineLost);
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
    if (m_line.IsOpen())
        Fail(PortDescription() + tr("：串口打开时不能更改端口号"));
    if (port < 1)
        Fail(tr("端口号 %1 无效：端口号从 1 开始").arg(port));
    m_nCommPort = port;
    m_strCommPath.clear();
}

void CMSComm::SetCommPath(const QString& path) {
    if (m_line.IsOpen())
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
    if (m_line.IsOpen())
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
    if (m_line.IsOpen())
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
    if (!ParseParity(parts[1].trimmed(), settings.chParity) ||
        !ParseStopBits(parts[3].trimmed(), settings.nStopHalves))
        return false;
    settings.nBaud = nBaud;
    settings.nDataBits = nDataBits;
    return true;
}

bool CMSComm::GetPortOpen() {
    return m_line.IsOpen();
}

void CMSComm::SetPortOpen(bool open) {
    if (open)
        OpenPort();
    else
        ClosePort();
}

short CMSComm::GetInBufferCount() {
    return static_cast<short>(std::min(m_line.BytesAvailable(), MAX_IN_BUFFER_COUNT));
}

int CMSComm::GetInput(unsigned char* dest, int maxBytes) {
    if (!m_line.IsOpen() || dest == nullptr || maxBytes <= 0)
        return 0;
    if (m_holdTimer.isActive())
        EndHold();
    const int nWanted = m_nInputLen > 0 ? std::min<int>(maxBytes, m_nInputLen) : maxBytes;
    return static_cast<int>(
        m_line.Read(reinterpret_cast<char*>(dest), static_cast<std::size_t>(nWanted)));
}

// Sent at once, not when the event loop next turns: the caller may block it (the port-opening
// wait) right after a command.
void CMSComm::SetOutput(const unsigned char* bytes, int count) {
    if (!m_line.IsOpen())
        Fail(PortDescription() + tr("：串口未打开，无法发送"));
    if (bytes == nullptr || count <= 0)
        return;
    if (!m_line.Write(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count)))
        Fail(PortDescription() + tr("：发送时设备已断开"));
}

short CMSComm::GetCommEvent() {
    return m_nCommEvent;
}

void CMSComm::OpenPort() {
    if (m_line.IsOpen())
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
    QString strReason;
    const SerialLine::OpenFailure failure = m_line.Open(strPath, m_settings, strReason);
    if (failure != SerialLine::OpenFailure::None)
        Fail(OpenFailedMessage(strPort, strPath, failure, strReason));
    ApplyModemLines();
    m_nCommEvent = 0;
    ++m_nSession;
}

// The stop frame written as the window closes must still reach the sensor.
void CMSComm::ClosePort() {
    m_holdTimer.stop();
    m_line.Close(CloseFlushBound(m_line.BytesToWrite(), m_settings));
}

void CMSComm::ApplySettings(const LineSettings& settings) {
    QString strReason;
    if (!m_line.Apply(settings, strReason))
        Fail(PortDescription() + tr("：设备不接受这些串口参数（%1）").arg(strReason));
}

// A pseudo-terminal or a three-wire adapter has no DTR or RTS line; the sensor is
// powered and talks without them, so a device that cannot carry them is not an error.
void CMSComm::ApplyModemLines() {
    m_line.SetModemLines(m_bDTREnable, m_bRTSEnable);
}

void CMSComm::RaiseReceiveEvent() {
    if (m_nRThreshold <= 0 || m_line.BytesAvailable() < static_cast<std::size_t>(m_nRThreshold))
        return;
    m_nCommEvent = COMM_EV_RECEIVE;
    RaiseOnComm();
}

// The line has closed itself already: left open, a hung-up device wakes the loop for ever. The
// owner hears of it from the event loop, never from inside the property call that met the loss,
// and not at all if the port has been opened again meanwhile.
void CMSComm::OnLineLost() {
    m_holdTimer.stop();
    const unsigned nSession = m_nSession;
    QMetaObject::invokeMethod(
        this,
        [this, nSession] {
            if (nSession != m_nSession || m_line.IsOpen())
                return;
            m_nCommEvent = COMM_EV_DEVICE_LOST;
            RaiseOnComm();
        },
        Qt::QueuedConnection);
}

void CMSComm::HoldReceiveFor(std::chrono::milliseconds period) {
    if (period.count() <= 0 || !m_line.IsOpen() || m_line.IsReadingPaused())
        return;
    m_line.PauseReading(true);
    m_holdTimer.start(period);
}

void CMSComm::EndHold() {
    m_holdTimer.stop();
    m_line.PauseReading(false);
}

void CMSComm::RaiseOnComm() {
    // An error from a property call inside the handler goes back to the control: it ends
    // that handler and is not shown.
    try {
        emit OnComm();
    } catch (const CommError&) {
    }
}
