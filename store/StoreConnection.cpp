#include "StoreConnection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAtomicInt>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <cerrno>
#include <cstring>

#include "StoreSchema.h"

namespace {

// How long to wait for a PostgreSQL server to answer a connection, seconds.
constexpr int POSTGRES_CONNECT_S = 10;
// The advisory lock every Korvell takes to migrate a PostgreSQL schema: one migrates, the
// others wait and find it done.
constexpr qint64 MIGRATION_LOCK_KEY = 4405001;

QAtomicInt g_nConnections;
// How often a switch to WAL that met another program's lock is tried again, ms.
constexpr unsigned long WAL_RETRY_MS = 20;

// One line, whatever the driver's text holds.
QString OneLine(QString strText) {
    strText.replace(u'\n', u' ');
    strText.replace(u'\r', u' ');
    return strText.simplified();
}

// Makes the folder (0700 where it is new) and the file (0600) before the driver opens it, so
// the database and its -wal and -shm files, which follow its mode, are the user's alone.
QString PrepareSqliteFile(const QString& strPath) {
    const QFileInfo info(strPath);
    const QString strFolder = info.absolutePath();
    if (!QFileInfo::exists(strFolder)) {
        QDir().mkpath(QFileInfo(strFolder).absolutePath());
        if (::mkdir(QFile::encodeName(strFolder).constData(), 0700) != 0 && errno != EEXIST)
            return QStringLiteral("cannot create the folder %1: %2")
                .arg(strFolder, QString::fromLocal8Bit(std::strerror(errno)));
    }
    const QByteArray path = QFile::encodeName(strPath);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd >= 0)
        ::close(fd);
    else if (errno != EEXIST)
        return QStringLiteral("cannot create %1: %2")
            .arg(strPath, QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

}  // namespace

StoreConnection::StoreConnection()
    : m_strName(QStringLiteral("korvell-store-%1").arg(g_nConnections.fetchAndAddRelaxed(1))) {}

StoreConnection::~StoreConnection() {
    Close();
}

void StoreConnection::Close() {
    if (!QSqlDatabase::contains(m_strName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_strName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_strName);
}

bool StoreConnection::IsOpen() const {
    return QSqlDatabase::contains(m_strName) &&
           QSqlDatabase::database(m_strName, false).isOpen();
}

bool StoreConnection::Open(const DatabaseAddress& address) {
    Close();
    m_address = address;
    m_bReadOnly = false;
    m_strNotice.clear();
    m_strError.clear();
    m_fault = NONE;
    m_nVersion = 0;
    if (!(IsPostgres() ? OpenPostgres() : OpenSqlite()))
        return false;
    return m_bReadOnly ? ReadVersion(m_nVersion) : Migrate();
}

bool StoreConnection::OpenSqlite() {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        m_fault = CANNOT_OPEN;
        m_strError = QStringLiteral("the SQLite driver of Qt is not installed (libqt6sql6-sqlite)");
        return false;
    }
    const QString strProblem = PrepareSqliteFile(m_address.strPath);
    if (!strProblem.isEmpty()) {
        m_fault = CANNOT_OPEN;
        m_strError = strProblem;
        return false;
    }
    const bool bWritable = ::access(QFile::encodeName(m_address.strPath).constData(), W_OK) == 0;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_strName);
    db.setDatabaseName(m_address.strPath);
    QString strOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_address.nWaitMs);
    if (!bWritable)
        strOptions += QStringLiteral(";QSQLITE_OPEN_READONLY");
    // Reading a WAL file takes its -shm file, which a reader may not be able to create in a
    // folder it cannot write: then the file is read as one nobody changes while we read it.
    const QString strFolder = QFileInfo(m_address.strPath).absolutePath();
    if (!bWritable && ::access(QFile::encodeName(strFolder).constData(), W_OK) != 0 &&
        !QFileInfo::exists(m_address.strPath + QStringLiteral("-shm"))) {
        db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(m_address.strPath).absoluteFilePath())
                               .toString(QUrl::FullyEncoded) +
                           QStringLiteral("?immutable=1"));
        strOptions += QStringLiteral(";QSQLITE_OPEN_URI");
    }
    db.setConnectOptions(strOptions);
    if (!db.open())
        return Fail(db.lastError(), QStringLiteral("cannot open"));
    m_bReadOnly = !bWritable;
    if (m_bReadOnly)
        m_strNotice = QStringLiteral("the database %1 is read-only: takes cannot be added")
                          .arg(m_address.strPath);
    // Foreign keys are per connection in SQLite; WAL lets the take list be read while a take
    // is stored.
    if (!Control(QStringLiteral("PRAGMA foreign_keys = ON")))
        return false;
    return m_bReadOnly || UseWal();
}

bool StoreConnection::UseWal() {
    // The mode is the file's: only its first opener changes it. That change takes the whole
    // file and, unlike a transaction, does not wait for a program holding it (another Korvell
    // opening the new file at the same moment), so it is tried again for the usual wait.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QSqlQuery query(Database());
        if (query.exec(QStringLiteral("PRAGMA journal_mode")) && query.next() &&
            query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
            return true;
        query.finish();
        if (Control(QStringLiteral("PRAGMA journal_mode = WAL")))
            return true;
        if (m_fault != LOCKED || waited.elapsed() >= m_address.nWaitMs)
            return false;
        QThread::msleep(WAL_RETRY_MS);
    }
}

bool StoreConnection::OpenPostgres() {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        m_fault = CANNOT_OPEN;
        m_strError = QStringLiteral("the PostgreSQL driver of Qt is not installed (libqt6sql6-psql)");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_strName);
    // libpq takes the password from PGPASSWORD, PGPASSFILE or ~/.pgpass; only one the user
    // typed into the window's dialog, when the server asked for one, is given here.
    if (!m_address.strPassword.isEmpty())
        db.setPassword(m_address.strPassword);
    if (!m_address.strHost.isEmpty())
        db.setHostName(m_address.strHost);
    if (m_address.nPort > 0)
        db.setPort(m_address.nPort);
    if (!m_address.strUser.isEmpty())
        db.setUserName(m_address.strUser);
    db.setDatabaseName(m_address.strName);
    db.setConnectOptions(QStringLiteral("connect_timeout=%1;application_name=korvell")
                             .arg(POSTGRES_CONNECT_S));
    if (!db.open())
        return Fail(db.lastError(), QStringLiteral("cannot connect to"));
    return true;
}

bool StoreConnection::ReadVersion(int& nVersion) {
    nVersion = 0;
    QSqlDatabase db = QSqlDatabase::database(m_strName, false);
    if (!db.tables().contains(QStringLiteral("korvell_schema"))) {
        // tables() hides its failure: a damaged file reads as one without tables.
        QSqlQuery probe(db);
        return Exec(probe, IsPostgres() ? QStringLiteral("SELECT 1")
                                        : QStringLiteral("SELECT count(*) FROM sqlite_master"));
    }
    QSqlQuery query(db);
    if (!Exec(query, QStringLiteral("SELECT max(version) FROM korvell_schema")))
        return false;
    if (query.next())
        nVersion = query.value(0).toInt();
    return true;
}

bool StoreConnection::Migrate() {
    if (!BeginWrite())
        return false;
    // SQLite's write lock is already the file's; PostgreSQL's transactions run side by side.
    QSqlQuery lock(QSqlDatabase::database(m_strName, false));
    if (IsPostgres() &&
        !Exec(lock, QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {MIGRATION_LOCK_KEY})) {
        Rollback();
        return false;
    }
    int nVersion = 0;
    if (!ReadVersion(nVersion)) {
        Rollback();
        return false;
    }
    if (nVersion > SCHEMA_VERSION) {
        Rollback();
        m_nVersion = nVersion;
        return ReopenReadOnly(
            QStringLiteral("the database %1 was made by a newer Korvell (schema %2; this one "
                           "knows %3): opened read-only")
                .arg(m_address.Describe())
                .arg(nVersion)
                .arg(SCHEMA_VERSION));
    }
    QSqlQuery query(QSqlDatabase::database(m_strName, false));
    for (int v = nVersion + 1; v <= SCHEMA_VERSION; ++v) {
        for (const QString& strStatement : SchemaScript(v)) {
            if (!Control(Dialect(strStatement))) {
                Rollback();
                return false;
            }
        }
    }
    if (nVersion < SCHEMA_VERSION) {
        const bool bOk = nVersion == 0
                             ? Exec(query, QStringLiteral("INSERT INTO korvell_schema (version) VALUES (?)"),
                                    {SCHEMA_VERSION})
                             : Exec(query, QStringLiteral("UPDATE korvell_schema SET version = ?"),
                                    {SCHEMA_VERSION});
        if (!bOk) {
            Rollback();
            return false;
        }
    }
    m_nVersion = SCHEMA_VERSION;
    return Commit();
}

bool StoreConnection::ReopenReadOnly(const QString& strNotice) {
    m_bReadOnly = true;
    m_strNotice = strNotice;
    QSqlDatabase db = QSqlDatabase::database(m_strName, false);
    if (IsPostgres())
        return Control(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
    db.close();
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1;QSQLITE_OPEN_READONLY")
                             .arg(m_address.nWaitMs));
    if (!db.open())
        return Fail(db.lastError(), QStringLiteral("cannot open"));
    return true;
}

bool StoreConnection::BeginWrite() {
    if (m_bReadOnly)
        return Refuse(m_strNotice);
    return Control(IsPostgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
}

bool StoreConnection::Control(const QString& strStatement) {
    // A statement of our own with no values: PostgreSQL prepares no transaction control.
    QSqlQuery query(QSqlDatabase::database(m_strName, false));
    if (!query.exec(strStatement))
        return Fail(query.lastError(), QStringLiteral("cannot use"));
    return true;
}

bool StoreConnection::Commit() {
    if (Control(QStringLiteral("COMMIT")))
        return true;
    const QString strError = m_strError;
    const Fault fault = m_fault;
    Rollback();
    m_strError = strError;
    m_fault = fault;
    return false;
}

void StoreConnection::Rollback() {
    QSqlQuery query(QSqlDatabase::database(m_strName, false));
    query.exec(QStringLiteral("ROLLBACK"));
}

QString StoreConnection::Dialect(const QString& strSql) const {
    QString strText = strSql;
    if (IsPostgres()) {
        strText.replace(QLatin1String("{ID}"),
                        QLatin1String("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"));
        strText.replace(QLatin1String("{REAL}"), QLatin1String("DOUBLE PRECISION"));
        strText.replace(QLatin1String("{BLOB}"), QLatin1String("BYTEA"));
    } else {
        strText.replace(QLatin1String("{ID}"), QLatin1String("INTEGER PRIMARY KEY"));
        strText.replace(QLatin1String("{REAL}"), QLatin1String("REAL"));
        strText.replace(QLatin1String("{BLOB}"), QLatin1String("BLOB"));
    }
    return strText;
}

bool StoreConnection::Exec(QSqlQuery& query, const QString& strSql, const QVariantList& values) {
    if (!query.prepare(Dialect(strSql)))
        return Fail(query.lastError(), QStringLiteral("cannot use"));
    for (const QVariant& value : values) query.addBindValue(value);
    if (!query.exec())
        return Fail(query.lastError(), QStringLiteral("cannot use"));
    return true;
}

bool StoreConnection::Refuse(const QString& strWhy) {
    m_fault = REFUSED;
    m_strError = strWhy;
    return false;
}

bool StoreConnection::Fail(const QSqlError& error, const QString& strWhat) {
    const QString strCode = error.nativeErrorCode();
    const QString strDriver = OneLine(error.databaseText().isEmpty() ? error.driverText()
                                                                     : error.databaseText());
    QString strWhy;
    if (IsPostgres()) {
        // libpq's own words: a connection has no SQLSTATE to tell them by.
        if (strDriver.contains(QLatin1String("no password supplied")) ||
            strDriver.contains(QLatin1String("password authentication failed"))) {
            m_fault = PASSWORD;
            strWhy = QStringLiteral("the server asks for a password");
        } else if (strCode.startsWith(QLatin1String("08")) ||
                   strCode.startsWith(QLatin1String("57P")) || strCode.isEmpty()) {
            m_fault = SERVER;
            strWhy = QStringLiteral("the server cannot be reached");
        } else if (strCode == QLatin1String("53100")) {
            m_fault = FULL;
            strWhy = QStringLiteral("the server's disk is full");
        } else if (strCode == QLatin1String("25006") || strCode == QLatin1String("42501")) {
            m_fault = READ_ONLY;
            strWhy = QStringLiteral("this user may not write the database");
        } else if (strCode.startsWith(QLatin1String("28")) || strCode == QLatin1String("3D000")) {
            m_fault = CANNOT_OPEN;
            strWhy = QStringLiteral("the server refused");
        } else {
            m_fault = strCode.startsWith(QLatin1String("23")) ? REFUSED : OTHER;
            strWhy = QStringLiteral("the server refused");
        }
    } else {
        // The primary result code, whether or not the driver reports an extended one.
        switch (strCode.toInt() & 0xff) {
        case 5: case 6:
            m_fault = LOCKED;
            strWhy = QStringLiteral("it is locked by another program");
            break;
        case 8:
            m_fault = READ_ONLY;
            strWhy = QStringLiteral("it is read-only");
            break;
        case 13:
            m_fault = FULL;
            strWhy = QStringLiteral("the disk is full");
            break;
        case 11: case 26:
            m_fault = CORRUPT;
            strWhy = QStringLiteral("the file is damaged or not a database");
            break;
        case 14:
            m_fault = CANNOT_OPEN;
            strWhy = QStringLiteral("the file cannot be opened");
            break;
        case 10:
            m_fault = OTHER;
            strWhy = QStringLiteral("the file cannot be read or written (is the disk full?)");
            break;
        case 19:
            m_fault = REFUSED;
            strWhy = QStringLiteral("a value is not allowed");
            break;
        default:
            m_fault = error.type() == QSqlError::ConnectionError ? CANNOT_OPEN : OTHER;
            strWhy = QStringLiteral("it failed");
        }
    }
    m_strError = QStringLiteral("%1 the database %2: %3 (%4)")
                     .arg(strWhat, m_address.Describe(), strWhy, strDriver);
    return false;
}
