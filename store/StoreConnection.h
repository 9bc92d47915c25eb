// One connection of the store to its database, SQLite or PostgreSQL: opening it (the SQLite
// file made private first), bringing the schema up to date under one write transaction, and
// telling each failure in one line. What differs between the engines lives here.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include "DatabaseAddress.h"

class QSqlError;
class QSqlQuery;

class StoreConnection {
public:
    // PASSWORD: the server asks for a password and libpq has none (or a wrong one).
    enum Fault {
        NONE, CANNOT_OPEN, LOCKED, READ_ONLY, FULL, CORRUPT, SERVER, NEWER, REFUSED, OTHER, PASSWORD
    };

    StoreConnection();
    ~StoreConnection();
    StoreConnection(const StoreConnection&) = delete;
    StoreConnection& operator=(const StoreConnection&) = delete;

    // Opens the database under a connection name of this object's own (a connection belongs
    // to the thread that opens it), creating and migrating its schema. A database of a newer
    // schema, or one this user may not write, opens read-only: true, with Notice() saying so.
    bool Open(const DatabaseAddress& address);
    void Close();
    bool IsOpen() const;
    QSqlDatabase Database() const { return QSqlDatabase::database(m_strName, false); }
    bool IsReadOnly() const { return m_bReadOnly; }
    const QString& Notice() const { return m_strNotice; }
    int SchemaVersion() const { return m_nVersion; }
    const DatabaseAddress& Address() const { return m_address; }
    bool IsPostgres() const { return m_address.engine == DatabaseAddress::POSTGRESQL; }

    // A write transaction that holds its lock from the start: SQLite's BEGIN IMMEDIATE, so two
    // writers queue on the busy timeout instead of failing at their first write.
    bool BeginWrite();
    bool Commit();
    void Rollback();

    // Prepares strSql (placeholders '?', the schema words filled) and runs it with values bound
    // in order. False with the reason in Error().
    bool Exec(QSqlQuery& query, const QString& strSql, const QVariantList& values = {});
    // The dialect's words in a statement: {ID}, {REAL}, {BLOB}.
    QString Dialect(const QString& strSql) const;

    // A failure of what the caller asked (not of the database itself).
    bool Refuse(const QString& strWhy);
    void ClearError() {
        m_strError.clear();
        m_fault = NONE;
    }
    const QString& Error() const { return m_strError; }
    Fault LastFault() const { return m_fault; }
    // The last failure may have left the connection unusable (a server gone): the next
    // operation reopens it first.
    bool NeedsReopen() const { return m_fault == SERVER || m_fault == LOCKED; }

private:
    bool OpenSqlite();
    bool OpenPostgres();
    bool Migrate();
    bool Control(const QString& strStatement);
    bool UseWal();
    bool ReadVersion(int& nVersion);
    bool Fail(const QSqlError& error, const QString& strWhat);
    bool ReopenReadOnly(const QString& strNotice);

    QString m_strName;
    DatabaseAddress m_address;
    bool m_bReadOnly = false;
    int m_nVersion = 0;
    QString m_strNotice;
    QString m_strError;
    Fault m_fault = NONE;
};
