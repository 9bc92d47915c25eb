// Takes that are not yet in the store. A take marks itself pending when it starts (a file
// naming its CSV) and holds a lock while it records; once stored, the mark goes. A mark left
// behind is a take the store never got: the database was away (stored as complete) or the
// program was killed mid-take, its lock left stale (stored as recovered).
#pragma once

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

class Store;

struct PendingTake {
    QString strUuid;
    QString strCsv;
    QString strDatabase;   // the store it is for: DatabaseAddress::Describe()
    bool bKilled = false;  // its program died while it recorded
};

struct PendingResult {
    int nStored = 0;
    int nAlready = 0;
    QStringList errors;  // one line each
};

class TakeFolder {
public:
    // $XDG_DATA_HOME/Korvell/takes
    static QString DefaultFolder();
    explicit TakeFolder(const QString& strFolder = DefaultFolder());
    ~TakeFolder();
    const QString& Folder() const { return m_strFolder; }

    // A take starts: its mark (naming strCsv and the store it is for, strDatabase as
    // DatabaseAddress::Describe() gives it) and its lock, held until End. The folder is made
    // 0700 and the mark 0600. False with one line why.
    bool Begin(const QString& strUuid, const QString& strCsv, const QString& strDatabase,
               QString& strError);
    // The take has ended, stored or not: its lock goes, its mark stays until Stored.
    void End(const QString& strUuid);
    // The take is in the store: its mark goes.
    void Stored(const QString& strUuid);
    // Marked takes no running program is recording, oldest mark first.
    std::vector<PendingTake> Pending();

private:
    QString MarkPath(const QString& strUuid) const;
    QString LockPath(const QString& strUuid) const;

    QString m_strFolder;
    std::map<QString, std::unique_ptr<QLockFile>> m_locks;
};

// Stores every pending take of folder that is for this store: each analysed from its CSV,
// once, as recovered when its program was killed. A take the store cannot take now stays
// pending; one for another store is left for it.
PendingResult StorePendingTakes(Store& store, TakeFolder& folder);
