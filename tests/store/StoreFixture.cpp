#include "StoreFixture.h"

#include <sys/stat.h>

#include <QAtomicInt>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

namespace {

constexpr int RUN_WAIT_MS = 120000;
// The record's clean pulse starts 22 s in, at 125 a second.
constexpr long CLEAN_FROM_ROW = 23 * 125;
QAtomicInt g_nDatabases;

}  // namespace

QString WriteRecording(const QString& strPath, double dSeconds, int nVariant,
                       const QString& strTakeLines) {
    QFile in(QStringLiteral(KORVELL_PULSE_DATA "/abp-3975656_0013.csv"));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QFile out(strPath);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    QTextStream text(&out);
    text << "# program Korvell 1.0.0.1\n# port COM1 /dev/ttyS0\n"
            "# start 2026-12-15T10:00:00+08:00\n"
         << strTakeLines << "time_s,pressure,sample\n";
    in.readLine();
    long n = 0;
    long nRow = 0;
    while (!in.atEnd()) {
        const QList<QByteArray> fields = in.readLine().trimmed().split(',');
        // Past the record's flush and zeroing: its clean pulse.
        if (fields.size() != 2 || nRow++ < CLEAN_FROM_ROW)
            continue;
        const double dTime = double(n) / 125.0;
        if (dTime > dSeconds)
            break;
        const double dRaw = std::clamp(400.0 + (fields[1].toDouble() - 40.0) * 30.0, 0.0, 65535.0);
        text << QString::number(dTime, 'f', 3) << ',' << 1200 + nVariant << ','
             << int(dRaw) << '\n';
        ++n;
    }
    return strPath;
}

StoreTarget::StoreTarget(Engine engine) : m_engine(engine) {
    m_strFolder = m_dir.path();
    if (engine == SQLITE) {
        m_strAddress = QStringLiteral("sqlite:") + m_strFolder + QStringLiteral("/korvell.sqlite");
        return;
    }
    PostgresServer* pServer = SharedPostgres(m_strWhy);
    if (!pServer)
        return;
    m_strDatabase = QStringLiteral("korvell_test_%1").arg(g_nDatabases.fetchAndAddRelaxed(1));
    m_strAddress = pServer->CreateDatabase(m_strDatabase);
    if (m_strAddress.isEmpty())
        m_strWhy = QStringLiteral("cannot create a database on the test server");
}

QString StoreTarget::Query(const QString& strSql, bool* pOk) const {
    if (m_engine == POSTGRESQL) {
        QString strWhy;
        return SharedPostgres(strWhy)->Psql(m_strDatabase, strSql, pOk);
    }
    QProcess proc;
    proc.start(QStringLiteral("sqlite3"),
               {QStringLiteral("-batch"), QStringLiteral("-bail"),
                m_strAddress.mid(int(qstrlen("sqlite:"))), strSql});
    const bool bOk = proc.waitForFinished(RUN_WAIT_MS) && proc.exitCode() == 0;
    if (pOk)
        *pOk = bOk;
    return QString::fromUtf8(proc.readAllStandardOutput()).trimmed();
}

ProgramRun RunKorvell(const QStringList& args, const QByteArray& input, const QString& strUser) {
    QProcess proc;
    proc.setWorkingDirectory(QStringLiteral("/"));
    // Another user runs a copy from a folder anyone may enter: the build tree may lie in one
    // only its owner may (a clean clone in a private temporary folder).
    QTemporaryDir shared;
    QString strProgram = QStringLiteral(KORVELL_PROGRAM);
    if (!strUser.isEmpty()) {
        const QString strCopy = shared.filePath(QStringLiteral("korvell"));
        ::chmod(QFile::encodeName(shared.path()).constData(), 0755);
        if (QFile::copy(strProgram, strCopy))
            strProgram = strCopy;
    }
    if (strUser.isEmpty())
        proc.start(strProgram, args);
    else
        proc.start(QStringLiteral("runuser"),
                   QStringList{QStringLiteral("-u"), strUser, QStringLiteral("--"), strProgram} +
                       args);
    ProgramRun run;
    if (!proc.waitForStarted(RUN_WAIT_MS))
        return run;
    proc.write(input);
    proc.closeWriteChannel();
    if (!proc.waitForFinished(RUN_WAIT_MS)) {
        proc.kill();
        proc.waitForFinished();
        return run;
    }
    run.nExitCode = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -2;
    run.strOut = QString::fromLocal8Bit(proc.readAllStandardOutput());
    run.strErr = QString::fromLocal8Bit(proc.readAllStandardError());
    return run;
}
