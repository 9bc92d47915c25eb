// What the store's tests share: recordings made from a real arterial record, a fresh database
// on either engine read back by the engine's own client (sqlite3, psql), and the program run
// as a user runs it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "PostgresServer.h"

// A recording as Korvell writes one: the real arterial pulse of the test data scaled to the
// sensor's raw units, dSeconds of its clean pulse (at most 110 s). nVariant shifts the pressure, so each variant is
// another file (another take); strTakeLines goes into the header after its start line.
QString WriteRecording(const QString& strPath, double dSeconds, int nVariant = 0,
                       const QString& strTakeLines = {});

// A fresh, empty database on one engine, and a way to read it with that engine's client.
class StoreTarget {
public:
    enum Engine { SQLITE, POSTGRESQL };
    explicit StoreTarget(Engine engine);
    // False (with Why()) when this engine cannot be had here.
    bool Ready() const { return !m_strAddress.isEmpty(); }
    const QString& Why() const { return m_strWhy; }
    // For --database and ParseDatabaseAddress.
    const QString& Address() const { return m_strAddress; }
    // The answer of the engine's own client, rows by '\n', fields by '|'.
    QString Query(const QString& strSql, bool* pOk = nullptr) const;
    const QString& Folder() const { return m_strFolder; }

private:
    Engine m_engine;
    QTemporaryDir m_dir;
    QString m_strFolder;
    QString m_strAddress;
    QString m_strDatabase;  // PostgreSQL: the database's name
    QString m_strWhy;
};

struct ProgramRun {
    int nExitCode = -1;
    QString strOut;
    QString strErr;
};
// The built program with args and strInput on its standard input, with the environment's
// PGPASSFILE; as user strUser (by runuser) when given.
ProgramRun RunKorvell(const QStringList& args, const QByteArray& input = {},
                      const QString& strUser = {});
