// A PostgreSQL server of Debian's package for one test program: a cluster in a temporary
// folder, run by the postgres user when the tests run as root (its programs refuse root),
// listening on a free port of 127.0.0.1 and a socket folder inside the cluster's, with password
// logins only and a password file of the test's own in PGPASSFILE. Stopped when it goes, also
// when a test fails.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class PostgresServer {
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Makes the cluster and starts the server; false with the reason in Error().
    bool Start();
    // Stops it (fast: as a server going away under its clients) and starts it again.
    bool Stop();
    bool Restart();
    bool IsRunning() const { return m_bRunning; }
    const QString& Error() const { return m_strError; }

    // A new database and its address for --database: postgresql://korvell@127.0.0.1:PORT/NAME.
    QString CreateDatabase(const QString& strName);
    QString Address(const QString& strName) const;
    // psql's unaligned, tuples-only answer to strSql on database strName; empty on failure.
    QString Psql(const QString& strName, const QString& strSql, bool* pOk = nullptr) const;

    static QString ProgramFolder();  // /usr/lib/postgresql/<newest>/bin, or empty

private:
    // Runs a server program, as postgres when we are root.
    bool RunServerProgram(const QString& strProgram, const QStringList& args, QString* pOut = nullptr);

    std::unique_ptr<QTemporaryDir> m_top;  // ours: the password files
    QString m_strCluster;                 // the cluster's folder, the server user's
    QString m_strBin;
    int m_nPort = 0;
    bool m_bInitialised = false;
    bool m_bRunning = false;
    QString m_strError;
};

// The whole test program's one server, made when first asked for: null (with the reason in
// strWhy) when PostgreSQL is not installed here.
PostgresServer* SharedPostgres(QString& strWhy);
// Stops and removes it (the test program's end).
void StopSharedPostgres();
