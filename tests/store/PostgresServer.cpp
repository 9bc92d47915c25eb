#include "PostgresServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QVersionNumber>

namespace {

constexpr int PROGRAM_WAIT_MS = 120000;
const QString SERVER_ROLE = QStringLiteral("korvell");
const QString RUN_AS = QStringLiteral("postgres");

// A port of 127.0.0.1 no one listens on: the system's pick for a socket bound to port 0.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nSize = sizeof address;
    int nPort = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &nSize) == 0)
        nPort = ntohs(address.sin_port);
    ::close(fd);
    return nPort;
}

bool IsRoot() {
    return ::geteuid() == 0;
}

void GiveTo(const QString& strPath, const QString& strUser) {
    const passwd* pw = ::getpwnam(strUser.toLocal8Bit().constData());
    if (pw)
        (void)::chown(QFile::encodeName(strPath).constData(), pw->pw_uid, pw->pw_gid);
}

std::unique_ptr<PostgresServer> g_server;
bool g_bTried = false;
QString g_strWhy;

}  // namespace

QString PostgresServer::ProgramFolder() {
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QString strBest;
    QVersionNumber best;
    for (const QString& strVersion : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QVersionNumber version = QVersionNumber::fromString(strVersion);
        if (QFile::exists(root.filePath(strVersion + QStringLiteral("/bin/initdb"))) &&
            version > best) {
            best = version;
            strBest = root.filePath(strVersion + QStringLiteral("/bin"));
        }
    }
    return strBest;
}

PostgresServer::PostgresServer() = default;

PostgresServer::~PostgresServer() {
    if (m_bRunning)
        Stop();
}

bool PostgresServer::RunServerProgram(const QString& strProgram, const QStringList& args,
                                      QString* pOut) {
    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    // The server user may not enter our working folder.
    proc.setWorkingDirectory(QStringLiteral("/"));
    if (IsRoot())
        proc.start(QStringLiteral("runuser"),
                   QStringList{QStringLiteral("-u"), RUN_AS, QStringLiteral("--"),
                               m_strBin + u'/' + strProgram} + args);
    else
        proc.start(m_strBin + u'/' + strProgram, args);
    if (!proc.waitForFinished(PROGRAM_WAIT_MS)) {
        proc.kill();
        proc.waitForFinished();
        m_strError = strProgram + QStringLiteral(" did not finish");
        return false;
    }
    const QString strOut = QString::fromLocal8Bit(proc.readAll());
    if (pOut)
        *pOut = strOut;
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
        m_strError = strProgram + QStringLiteral(" failed: ") + strOut.simplified();
        return false;
    }
    return true;
}

bool PostgresServer::Start() {
    if (m_bRunning)
        return true;
    if (!m_bInitialised) {
        m_strBin = ProgramFolder();
        if (m_strBin.isEmpty()) {
            m_strError = QStringLiteral("PostgreSQL is not installed (/usr/lib/postgresql/*/bin)");
            return false;
        }
        m_top = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/korvell-pg-XXXXXX"));
        // The server user must reach the cluster through our folder, and nothing else in it.
        QFile::setPermissions(m_top->path(), QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner | QFile::ExeOther);
        m_strCluster = m_top->path() + QStringLiteral("/cluster");
        QDir().mkdir(m_strCluster);
        QFile::setPermissions(m_strCluster, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString strPassword =
            QString::number(QRandomGenerator::system()->generate64(), 36) +
            QString::number(QRandomGenerator::system()->generate64(), 36);
        const QString strPwFile = m_strCluster + QStringLiteral("/pwfile");
        QFile pw(strPwFile);
        if (!pw.open(QIODevice::WriteOnly))
            return false;
        pw.write(strPassword.toUtf8() + '\n');
        pw.close();
        if (IsRoot()) {
            GiveTo(m_strCluster, RUN_AS);
            GiveTo(strPwFile, RUN_AS);
        }
        m_nPort = FreePort();
        // The clients' password file: the tests and the programs they start read it by libpq.
        const QString strPassFile = m_top->path() + QStringLiteral("/pgpass");
        QFile pass(strPassFile);
        if (!pass.open(QIODevice::WriteOnly))
            return false;
        pass.write(QStringLiteral("127.0.0.1:%1:*:%2:%3\n")
                       .arg(m_nPort)
                       .arg(SERVER_ROLE, strPassword)
                       .toUtf8());
        pass.close();
        pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        qputenv("PGPASSFILE", QFile::encodeName(strPassFile));
        qunsetenv("PGPASSWORD");
        if (!RunServerProgram(QStringLiteral("initdb"),
                              {QStringLiteral("-D"), m_strCluster + QStringLiteral("/data"),
                               QStringLiteral("-U"), SERVER_ROLE, QStringLiteral("--pwfile"),
                               strPwFile, QStringLiteral("--auth-host=scram-sha-256"),
                               QStringLiteral("--auth-local=scram-sha-256"),
                               QStringLiteral("-E"), QStringLiteral("UTF8"),
                               QStringLiteral("--no-sync")}))
            return false;
        QFile::remove(strPwFile);
        m_bInitialised = true;
    }
    const QString strOptions =
        QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
            .arg(m_nPort)
            .arg(m_strCluster);
    if (!RunServerProgram(QStringLiteral("pg_ctl"),
                          {QStringLiteral("-D"), m_strCluster + QStringLiteral("/data"),
                           QStringLiteral("-l"), m_strCluster + QStringLiteral("/log"),
                           QStringLiteral("-o"), strOptions, QStringLiteral("-w"),
                           QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")}))
        return false;
    m_bRunning = true;
    return true;
}

bool PostgresServer::Stop() {
    if (!m_bRunning)
        return true;
    m_bRunning = false;
    return RunServerProgram(QStringLiteral("pg_ctl"),
                            {QStringLiteral("-D"), m_strCluster + QStringLiteral("/data"),
                             QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                             QStringLiteral("stop")});
}

bool PostgresServer::Restart() {
    return Stop() && Start();
}

QString PostgresServer::Address(const QString& strName) const {
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(SERVER_ROLE).arg(m_nPort).arg(strName);
}

QString PostgresServer::Psql(const QString& strName, const QString& strSql, bool* pOk) const {
    QProcess proc;
    proc.start(m_strBin + QStringLiteral("/psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"),
                QStringLiteral("-t"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                QString::number(m_nPort), QStringLiteral("-U"), SERVER_ROLE,
                QStringLiteral("-d"), strName, QStringLiteral("-c"), strSql});
    const bool bOk = proc.waitForFinished(PROGRAM_WAIT_MS) &&
                     proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
    if (pOk)
        *pOk = bOk;
    return QString::fromUtf8(proc.readAllStandardOutput()).trimmed();
}

QString PostgresServer::CreateDatabase(const QString& strName) {
    bool bOk = false;
    Psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE ") + strName, &bOk);
    return bOk ? Address(strName) : QString();
}

PostgresServer* SharedPostgres(QString& strWhy) {
    if (!g_bTried) {
        g_bTried = true;
        g_server = std::make_unique<PostgresServer>();
        if (!g_server->Start()) {
            g_strWhy = g_server->Error();
            g_server.reset();
        }
    }
    strWhy = g_strWhy;
    return g_server.get();
}

void StopSharedPostgres() {
    g_server.reset();
}
