#include "DatabaseAddress.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {

const QString SQLITE_PREFIX = QStringLiteral("sqlite:");
const QStringList POSTGRES_PREFIXES = {QStringLiteral("postgresql://"),
                                       QStringLiteral("postgres://")};

QString Decode(const QString& strPart) {
    return QUrl::fromPercentEncoding(strPart.toUtf8());
}

bool ParsePostgres(const QString& strRest, DatabaseAddress& address, QString& strError) {
    const QString strUsage =
        QStringLiteral("a PostgreSQL database is postgresql://[user@]host[:port]/dbname");
    const qsizetype nSlash = strRest.indexOf(u'/');
    if (nSlash < 0 || nSlash == strRest.size() - 1) {
        strError = strUsage;
        return false;
    }
    if (strRest.contains(u'?') || strRest.contains(u'#')) {
        strError = strUsage + QStringLiteral(" (settings go in the PG* environment variables)");
        return false;
    }
    QString strAuthority = strRest.left(nSlash);
    address.strName = Decode(strRest.mid(nSlash + 1));
    const qsizetype nAt = strAuthority.lastIndexOf(u'@');
    if (nAt >= 0) {
        const QString strUser = strAuthority.left(nAt);
        if (strUser.contains(u':')) {
            // Said without the address, which holds the password.
            strError = QStringLiteral("the database address cannot hold a password: give it in "
                                      "~/.pgpass, PGPASSFILE or PGPASSWORD");
            return false;
        }
        address.strUser = Decode(strUser);
        strAuthority = strAuthority.mid(nAt + 1);
    }
    const qsizetype nColon = strAuthority.lastIndexOf(u':');
    if (nColon >= 0) {
        bool bOk = false;
        const int nPort = strAuthority.mid(nColon + 1).toInt(&bOk);
        if (!bOk || nPort < 1 || nPort > 65535) {
            strError = QStringLiteral("the database port must be a number from 1 to 65535");
            return false;
        }
        address.nPort = nPort;
        strAuthority = strAuthority.left(nColon);
    }
    address.strHost = Decode(strAuthority);
    if (address.strName.contains(u'/')) {
        strError = strUsage;
        return false;
    }
    return true;
}

}  // namespace

QString DatabaseAddress::Describe() const {
    if (engine == SQLITE)
        return strPath;
    QString strText = QStringLiteral("postgresql://");
    if (!strUser.isEmpty())
        strText += strUser + u'@';
    strText += strHost;
    if (nPort > 0)
        strText += u':' + QString::number(nPort);
    return strText + u'/' + strName;
}

bool ParseDatabaseAddress(const QString& strText, DatabaseAddress& address, QString& strError) {
    address = DatabaseAddress();
    if (strText.startsWith(SQLITE_PREFIX)) {
        address.engine = DatabaseAddress::SQLITE;
        address.strPath = strText.mid(SQLITE_PREFIX.size());
        if (address.strPath.isEmpty()) {
            strError = QStringLiteral("an SQLite database is sqlite:PATH");
            return false;
        }
        // One file, one name, wherever the program was started from.
        address.strPath = QFileInfo(address.strPath).absoluteFilePath();
        return true;
    }
    for (const QString& strPrefix : POSTGRES_PREFIXES) {
        if (strText.startsWith(strPrefix)) {
            address.engine = DatabaseAddress::POSTGRESQL;
            return ParsePostgres(strText.mid(strPrefix.size()), address, strError);
        }
    }
    strError = QStringLiteral("a database is sqlite:PATH or postgresql://[user@]host[:port]/dbname");
    return false;
}

QString DefaultDatabasePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Korvell/korvell.sqlite");
}

bool ChooseDatabase(const QString& strOption, DatabaseAddress& address, QString& strError) {
    QString strText = strOption;
    if (strText.isEmpty())
        strText = qEnvironmentVariable("KORVELL_DATABASE");
    if (strText.isEmpty()) {
        address = DatabaseAddress();
        address.strPath = DefaultDatabasePath();
        return true;
    }
    return ParseDatabaseAddress(strText, address, strError);
}
