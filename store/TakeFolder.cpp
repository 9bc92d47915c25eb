#include "TakeFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Store.h"
#include "TakeRecording.h"

namespace {

const QString MARK_SUFFIX = QStringLiteral(".pending");
const QString LOCK_SUFFIX = QStringLiteral(".lock");
// The mark's third line once its take's program was found dead.
const QByteArray KILLED_WORD = QByteArrayLiteral("killed");

bool MakePrivateFolder(const QString& strFolder, QString& strError) {
    if (QFileInfo(strFolder).isDir())
        return true;
    QDir().mkpath(QFileInfo(strFolder).absolutePath());
    if (::mkdir(QFile::encodeName(strFolder).constData(), 0700) != 0 && errno != EEXIST) {
        strError = QStringLiteral("cannot create the folder %1: %2")
                       .arg(strFolder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

}  // namespace

QString TakeFolder::DefaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Korvell/takes");
}

TakeFolder::TakeFolder(const QString& strFolder) : m_strFolder(strFolder) {}

TakeFolder::~TakeFolder() = default;

QString TakeFolder::MarkPath(const QString& strUuid) const {
    return m_strFolder + u'/' + strUuid + MARK_SUFFIX;
}

QString TakeFolder::LockPath(const QString& strUuid) const {
    return m_strFolder + u'/' + strUuid + LOCK_SUFFIX;
}

bool TakeFolder::Begin(const QString& strUuid, const QString& strCsv, const QString& strDatabase,
                       QString& strError) {
    if (!MakePrivateFolder(m_strFolder, strError))
        return false;
    auto lock = std::make_unique<QLockFile>(LockPath(strUuid));
    // A take may record for hours: only a dead holder makes its lock stale, never its age.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        strError = QStringLiteral("the take %1 is being recorded by another program").arg(strUuid);
        return false;
    }
    const QByteArray mark = QFile::encodeName(MarkPath(strUuid));
    const int fd = ::open(mark.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    const QByteArray csv = QFile::encodeName(QFileInfo(strCsv).absoluteFilePath()) + '\n' +
                           strDatabase.toUtf8() + '\n';
    bool bOk = fd >= 0 && ::write(fd, csv.constData(), std::size_t(csv.size())) == csv.size();
    bOk = fd >= 0 && ::fsync(fd) == 0 && bOk;
    const int nErrno = errno;
    if (fd >= 0)
        ::close(fd);
    if (!bOk) {
        strError = QStringLiteral("cannot write %1: %2")
                       .arg(MarkPath(strUuid), QString::fromLocal8Bit(std::strerror(nErrno)));
        return false;
    }
    m_locks[strUuid] = std::move(lock);
    return true;
}

void TakeFolder::End(const QString& strUuid) {
    m_locks.erase(strUuid);
}

void TakeFolder::Stored(const QString& strUuid) {
    QFile::remove(MarkPath(strUuid));
}

std::vector<PendingTake> TakeFolder::Pending() {
    std::vector<PendingTake> takes;
    const QFileInfoList marks =
        QDir(m_strFolder).entryInfoList({u'*' + MARK_SUFFIX}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo& mark : marks) {
        PendingTake take;
        take.strUuid = mark.completeBaseName();
        if (m_locks.count(take.strUuid))
            continue;  // recording here, now
        QFile file(mark.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        take.strCsv = QFile::decodeName(file.readLine().trimmed());
        take.strDatabase = QString::fromUtf8(file.readLine().trimmed());
        take.bKilled = file.readLine().trimmed() == KILLED_WORD;
        file.close();
        if (QFileInfo::exists(LockPath(take.strUuid))) {
            QLockFile lock(LockPath(take.strUuid));
            lock.setStaleLockTime(0);
            if (!lock.tryLock(0))
                continue;  // another program records it
            // No program holds the take any more, and a lock left behind means its program
            // died. The mark says so before the lock goes, for a store that fails this time.
            if (!take.bKilled && file.open(QIODevice::Append)) {
                file.write(KILLED_WORD + '\n');
                file.close();
            }
            take.bKilled = true;
        }
        takes.push_back(take);
    }
    return takes;
}

PendingResult StorePendingTakes(Store& store, TakeFolder& folder) {
    PendingResult result;
    for (const PendingTake& pending : folder.Pending()) {
        if (pending.strDatabase != store.Address().Describe())
            continue;
        Take take;
        QString strError;
        if (!TakeFromRecording(pending.strCsv, take, strError)) {
            result.errors << strError;
            continue;
        }
        take.state = pending.bKilled ? TakeState::RECOVERED : TakeState::COMPLETE;
        switch (store.AddTake(take)) {
        case Store::ADDED:
            ++result.nStored;
            folder.Stored(pending.strUuid);
            break;
        case Store::ALREADY:
            ++result.nAlready;
            folder.Stored(pending.strUuid);
            break;
        case Store::FAILED:
            result.errors << store.Error();
            break;
        }
    }
    return result;
}
