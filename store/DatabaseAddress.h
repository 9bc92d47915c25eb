// Which database the store uses: an SQLite file (the default, in the user's data folder) or a
// clinic's PostgreSQL database, as --database or KORVELL_DATABASE names it.
#pragma once

#include <QString>

struct DatabaseAddress {
    enum Engine { SQLITE, POSTGRESQL };
    Engine engine = SQLITE;
    QString strPath;  // SQLite: the file
    // PostgreSQL: empty host and port leave them to libpq (its defaults, PGHOST, PGPORT); a host
    // starting with '/' is the folder of the server's socket.
    QString strHost;
    int nPort = 0;
    QString strUser;
    QString strName;
    // PostgreSQL: a password the window asked of the user because the server wanted one and
    // libpq had none. Held in memory for this run only: never printed (Describe leaves it
    // out), never written anywhere.
    QString strPassword;
    // SQLite: how long a writer waits for another program's transaction before it gives up.
    // A store of a long take on a loaded machine takes well under a second.
    int nWaitMs = 10000;

    // For messages: the file, or user@host:port/name. Never holds a password: the address
    // takes none.
    QString Describe() const;
};

// "sqlite:PATH", "postgresql://[user@]host[:port]/dbname" (or "postgres://"), the parts
// percent-encoded as libpq takes them ("%2Ftmp%2Fpg" for a socket folder). False with one line
// why; a password in the address is refused, and the line does not repeat it.
bool ParseDatabaseAddress(const QString& strText, DatabaseAddress& address, QString& strError);

// $XDG_DATA_HOME/Korvell/korvell.sqlite (~/.local/share/Korvell/korvell.sqlite).
QString DefaultDatabasePath();

// The address the program uses: strOption (--database) if given, else KORVELL_DATABASE, else
// the default file.
bool ChooseDatabase(const QString& strOption, DatabaseAddress& address, QString& strError);
