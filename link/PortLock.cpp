#include "PortLock.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

// The directories Qt's serial port tries, in its order.
QStringList LockDirectories() {
    return {QStringLiteral("/var/lock"),
            QStringLiteral("/etc/locks"),
            QStringLiteral("/var/spool/locks"),
            QStringLiteral("/var/spool/uucp"),
            QStringLiteral("/tmp"),
            QStringLiteral("/var/tmp"),
            QStringLiteral("/var/lock/lockdev"),
            QStringLiteral("/run/lock"),
            QStandardPaths::writableLocation(QStandardPaths::TempLocation)};
}

bool ProcessRuns(qint64 nPid) {
#ifdef Q_OS_UNIX
    // EPERM: it runs, under another user.
    return nPid > 0 && (::kill(static_cast<pid_t>(nPid), 0) == 0 || errno == EPERM);
#else
    return nPid > 0;
#endif
}

// Deleting a file takes write access to its directory and, where the directory is sticky
// (as /var/lock is), owning the file or the directory.
bool MayRemove(const QString& path) {
#ifdef Q_OS_UNIX
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    struct stat stDir {};
    struct stat stFile {};
    if (::access(dir.constData(), W_OK | X_OK) != 0 || ::stat(dir.constData(), &stDir) != 0 ||
        ::lstat(QFile::encodeName(path).constData(), &stFile) != 0)
        return false;
    const uid_t uid = ::geteuid();
    return !(stDir.st_mode & S_ISVTX) || uid == 0 || uid == stFile.st_uid || uid == stDir.st_uid;
#else
    return QFileInfo(QFileInfo(path).absolutePath()).isWritable();
#endif
}

}  // namespace

QString PortLockPath(const QString& devicePath) {
    QString strName = devicePath;
    if (strName.startsWith(QLatin1String("/dev/")))
        strName.remove(0, 5);
    strName.replace(u'/', u'_');
    strName.prepend(QLatin1String("/LCK.."));
    const QStringList dirs = LockDirectories();
    for (const QString& dir : dirs) {
        const QFileInfo info(dir);
        if (info.isReadable() && (QFile::exists(dir + strName) || info.isWritable()))
            return dir + strName;
    }
    return dirs.first() + strName;
}

PortLock ReadPortLock(const QString& devicePath) {
    PortLock lock;
    lock.strPath = PortLockPath(devicePath);
    QFile file(lock.strPath);
    lock.bExists = file.exists();
    if (!lock.bExists)
        return lock;
    // Qt writes the process id on the first line; UUCP-style tools pad it with blanks.
    if (file.open(QIODevice::ReadOnly)) {
        bool bOk = false;
        const qint64 nPid = file.readLine(64).trimmed().toLongLong(&bOk);
        lock.nPid = bOk && nPid > 0 ? nPid : 0;
    }
    lock.bOwnerRunning = ProcessRuns(lock.nPid);
    lock.bRemovable = MayRemove(lock.strPath);
    return lock;
}
