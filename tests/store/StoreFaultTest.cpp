// Faults of the database and of the machine: each says what is wrong in one line, and no take
// is lost or stored twice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>

#include "QStringPrinter.h"
#include "Store.h"
#include "StoreFixture.h"
#include "TakeFolder.h"
#include "TakeRecording.h"

namespace {

constexpr int CHILD_WAIT_MS = 60000;
const QString EXAM_UUID = QStringLiteral("5e0f0a3c-1d2b-4c8e-9f71-0a1b2c3d4e5f");

bool OneLine(const QString& strText) {
    return !strText.trimmed().isEmpty() && strText.trimmed().count(u'\n') == 0;
}

struct FaultFixture {
    explicit FaultFixture(StoreTarget::Engine engine) : target(engine) {
        if (!target.Ready())
            return;
        QString strError;
        ParseDatabaseAddress(target.Address(), address, strError);
        address.nWaitMs = 300;
        if (store.Open(address)) {
            Patient patient{0, "P-1", "Name", {}, {}, {}, {}};
            Examination exam;
            exam.strUuid = EXAM_UUID;
            bOk = store.AddPatient(patient) && (exam.nPatientId = patient.nId) &&
                  store.AddExamination(exam);
        }
    }
    // A take of the examination from a recording written for it, its header naming it.
    Take MakeTake(int nVariant, QString* pCsv = nullptr) {
        Take take;
        take.strUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        take.strExaminationUuid = EXAM_UUID;
        take.strPatientCode = "P-1";
        const QString strCsv = target.Folder() + QStringLiteral("/take-%1.csv").arg(nVariant);
        WriteRecording(strCsv, 20, nVariant, TakeHeaderLines(take));
        QString strError;
        EXPECT_TRUE(TakeFromRecording(strCsv, take, strError)) << strError.toStdString();
        if (pCsv)
            *pCsv = strCsv;
        return take;
    }
    StoreTarget target;
    DatabaseAddress address;
    Store store;
    bool bOk = false;
};

TEST(StoreFault, EachSaysWhyAndLosesNothing) {
    const struct {
        const char* name;
        StoreTarget::Engine engine;
        std::function<void(FaultFixture&)> run;
    } rows[] = {
        {"a file this user may only read lists its takes and refuses new ones",
         StoreTarget::SQLITE,
         [](FaultFixture& f) {
             Take take = f.MakeTake(1);
             ASSERT_EQ(f.store.AddTake(take), Store::ADDED);
             f.store.Close();
             const QString strFile = f.address.strPath;
             QFile::setPermissions(strFile, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
             // root writes any file: the program runs as a user the file is not writable for.
             QFile::setPermissions(f.target.Folder(), QFile::ReadOwner | QFile::WriteOwner |
                                   QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
             const QString strUser = ::geteuid() == 0 ? QStringLiteral("nobody") : QString();
             const ProgramRun list =
                 RunKorvell({"--takes", "--database", f.target.Address()}, {}, strUser);
             EXPECT_EQ(list.nExitCode, 0) << list.strErr.toStdString();
             EXPECT_TRUE(list.strOut.contains(take.strUuid));
             EXPECT_TRUE(list.strErr.contains("read-only")) << list.strErr.toStdString();
             const QString strCsv = f.target.Folder() + "/new.csv";
             WriteRecording(strCsv, 10, 9);
             QFile::setPermissions(strCsv, QFile::ReadOwner | QFile::ReadOther);
             const ProgramRun import = RunKorvell(
                 {"--import", strCsv, "--database", f.target.Address(), "--patient", "P-1",
                  "--hand", "left", "--position", "cun", "--depth", "light"},
                 {}, strUser);
             EXPECT_EQ(import.nExitCode, 1);
             EXPECT_TRUE(import.strErr.contains("read-only")) << import.strErr.toStdString();
             EXPECT_EQ(f.target.Query("SELECT count(*) FROM take"), "1");
         }},
        {"a file locked by another program: the take waits, fails in one line, then goes in",
         StoreTarget::SQLITE,
         [](FaultFixture& f) {
             Take take = f.MakeTake(2);
             {
                 QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "locker");
                 other.setDatabaseName(f.address.strPath);
                 ASSERT_TRUE(other.open());
                 QSqlQuery lock(other);
                 ASSERT_TRUE(lock.exec("BEGIN EXCLUSIVE"));
                 EXPECT_EQ(f.store.AddTake(take), Store::FAILED);
                 EXPECT_EQ(f.store.LastFault(), StoreConnection::LOCKED);
                 EXPECT_TRUE(f.store.Error().contains("locked")) << f.store.Error().toStdString();
                 EXPECT_TRUE(OneLine(f.store.Error()));
                 lock.exec("ROLLBACK");
                 other.close();
             }
             QSqlDatabase::removeDatabase("locker");
             EXPECT_EQ(f.store.AddTake(take), Store::ADDED) << f.store.Error().toStdString();
         }},
        {"a damaged file is said to be one",
         StoreTarget::SQLITE,
         [](FaultFixture& f) {
             f.store.Close();
             QFile::remove(f.address.strPath + "-wal");
             QFile::remove(f.address.strPath + "-shm");
             QFile file(f.address.strPath);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write(QByteArray(8192, 'x'));
             file.close();
             const ProgramRun run = RunKorvell({"--takes", "--database", f.target.Address()});
             EXPECT_EQ(run.nExitCode, 1);
             EXPECT_TRUE(run.strErr.contains("damaged")) << run.strErr.toStdString();
             EXPECT_TRUE(OneLine(run.strErr));
         }},
        {"a disk that takes no more: one line, the file whole, and the take goes in later",
         StoreTarget::SQLITE,
         [](FaultFixture& f) {
             f.store.Close();
             const QString strCsv = WriteRecording(f.target.Folder() + "/long.csv", 110, 11);
             const QStringList import = {"--database", f.target.Address(), "--import", strCsv,
                                         "--patient", "P-1", "--hand", "left", "--position",
                                         "chi", "--depth", "deep"};
             // The file may grow by no more than 100 kB: each write past that fails, as on a
             // full disk (the signal such a write raises is ignored, so the write fails instead).
             QProcess limited;
             limited.start("sh", QStringList{"-c", "trap '' XFSZ; ulimit -f 200; exec \"$0\" \"$@\"",
                                             KORVELL_PROGRAM} + import);
             ASSERT_TRUE(limited.waitForFinished(CHILD_WAIT_MS));
             const QString strErr = QString::fromLocal8Bit(limited.readAllStandardError());
             EXPECT_EQ(limited.exitCode(), 1);
             EXPECT_TRUE(OneLine(strErr)) << strErr.toStdString();
             EXPECT_TRUE(strErr.contains("cannot be read or written") || strErr.contains("full"))
                 << strErr.toStdString();
             EXPECT_EQ(f.target.Query("PRAGMA integrity_check"), "ok");
             EXPECT_EQ(f.target.Query("SELECT count(*) FROM take"), "0");
             const ProgramRun later = RunKorvell(import);
             EXPECT_EQ(later.nExitCode, 0) << later.strErr.toStdString();
             EXPECT_EQ(f.target.Query("SELECT count(*) FROM take"), "1");
         }},
        {"the server stopped mid-take: one line, and the take goes in once it is back",
         StoreTarget::POSTGRESQL,
         [](FaultFixture& f) {
             Take take = f.MakeTake(3);
             ASSERT_TRUE(f.store.BeginTake(take)) << f.store.Error().toStdString();
             QString strWhy;
             PostgresServer* pServer = SharedPostgres(strWhy);
             ASSERT_TRUE(pServer->Stop()) << pServer->Error().toStdString();
             EXPECT_EQ(f.store.AddTake(take), Store::FAILED);
             EXPECT_EQ(f.store.LastFault(), StoreConnection::SERVER) << f.store.Error().toStdString();
             EXPECT_TRUE(OneLine(f.store.Error()));
             ASSERT_TRUE(pServer->Start()) << pServer->Error().toStdString();
             EXPECT_EQ(f.store.AddTake(take), Store::ADDED) << f.store.Error().toStdString();
             EXPECT_EQ(f.target.Query("SELECT state FROM take WHERE uuid = '" + take.strUuid + "'"),
                       "complete");
         }},
        {"a server that wants a password libpq has none for says so, and takes one typed",
         StoreTarget::POSTGRESQL,
         [](FaultFixture& f) {
             // The password as the test's own password file holds it: host:port:db:user:pw.
             const QByteArray passFile = qgetenv("PGPASSFILE");
             QFile pass(QFile::decodeName(passFile));
             ASSERT_TRUE(pass.open(QIODevice::ReadOnly));
             const QString strPassword =
                 QString::fromUtf8(pass.readAll()).trimmed().section(u':', 4);
             pass.close();
             ASSERT_FALSE(strPassword.isEmpty());
             QTemporaryDir empty;
             const QString strEmpty = empty.filePath(QStringLiteral("pgpass"));
             QFile none(strEmpty);
             ASSERT_TRUE(none.open(QIODevice::WriteOnly));
             none.close();
             qputenv("PGPASSFILE", QFile::encodeName(strEmpty));
             DatabaseAddress address;
             QString strError;
             ASSERT_TRUE(ParseDatabaseAddress(f.target.Address(), address, strError));
             Store asked;
             EXPECT_FALSE(asked.Open(address));
             EXPECT_EQ(asked.LastFault(), StoreConnection::PASSWORD) << asked.Error().toStdString();
             EXPECT_TRUE(OneLine(asked.Error()));
             address.strPassword = QStringLiteral("not it");
             Store wrong;
             EXPECT_FALSE(wrong.Open(address));
             EXPECT_EQ(wrong.LastFault(), StoreConnection::PASSWORD);
             EXPECT_FALSE(wrong.Error().contains(QStringLiteral("not it"))) << "never printed";
             EXPECT_FALSE(address.Describe().contains(QStringLiteral("not it")));
             address.strPassword = strPassword;
             Store typed;
             EXPECT_TRUE(typed.Open(address)) << typed.Error().toStdString();
             qputenv("PGPASSFILE", passFile);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FaultFixture fixture(row.engine);
        if (!fixture.target.Ready()) {
            ADD_FAILURE() << fixture.target.Why().toStdString();
            continue;
        }
        ASSERT_TRUE(fixture.bOk) << fixture.store.Error().toStdString();
        row.run(fixture);
    }
}

// A take whose program is killed mid-take, or whose database was away when it ended, is stored
// from its CSV at the next start: once, and as recovered when its program was killed.
TEST(StoreFault, PendingTakesAreStoredOnceAtTheNextStart) {
    for (const StoreTarget::Engine engine : {StoreTarget::SQLITE, StoreTarget::POSTGRESQL}) {
        SCOPED_TRACE(engine == StoreTarget::SQLITE ? "SQLite" : "PostgreSQL");
        FaultFixture f(engine);
        ASSERT_TRUE(f.target.Ready()) << f.target.Why().toStdString();
        ASSERT_TRUE(f.bOk) << f.store.Error().toStdString();
        const QString strTakes = f.target.Folder() + "/takes";

        QString strKilledCsv;
        Take killed = f.MakeTake(4, &strKilledCsv);
        {
            // A writer killed mid-line leaves half a row.
            QFile csv(strKilledCsv);
            ASSERT_TRUE(csv.open(QIODevice::Append));
            csv.write("21.0");
        }
        QProcess child;
        child.start(KORVELL_TAKE_CHILD, {strTakes, strKilledCsv, f.target.Address(),
                                         killed.strUuid, EXAM_UUID, "P-1"});
        ASSERT_TRUE(child.waitForReadyRead(CHILD_WAIT_MS)) << child.readAllStandardError().toStdString();
        ASSERT_EQ(child.readLine().trimmed(), "recording");
        EXPECT_EQ(f.target.Query("SELECT state FROM take WHERE uuid = '" + killed.strUuid + "'"),
                  "recording");
        // Another program starting now leaves a take being recorded alone.
        TakeFolder folder(strTakes);
        EXPECT_EQ(StorePendingTakes(f.store, folder).nStored, 0);
        child.kill();  // SIGKILL
        ASSERT_TRUE(child.waitForFinished(CHILD_WAIT_MS));

        QString strAwayCsv;
        Take away = f.MakeTake(5, &strAwayCsv);
        QString strError;
        ASSERT_TRUE(folder.Begin(away.strUuid, strAwayCsv, f.address.Describe(), strError))
            << strError.toStdString();
        folder.End(away.strUuid);
        // A take for another store is left for that one.
        Take other = f.MakeTake(6);
        ASSERT_TRUE(folder.Begin(other.strUuid, strAwayCsv, "sqlite:/elsewhere.sqlite", strError));
        folder.End(other.strUuid);

        TakeFolder next(strTakes);
        const PendingResult result = StorePendingTakes(f.store, next);
        EXPECT_EQ(result.nStored, 2) << result.errors.join("; ").toStdString();
        EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join("; ").toStdString();
        const std::optional<Take> recovered = f.store.LoadTake(killed.strUuid);
        ASSERT_TRUE(recovered);
        EXPECT_EQ(recovered->state, TakeState::RECOVERED);
        EXPECT_EQ(recovered->beats.size(), killed.beats.size());
        EXPECT_GT(recovered->beats.size(), 10u);
        EXPECT_EQ(f.store.LoadTake(away.strUuid)->state, TakeState::COMPLETE);
        EXPECT_EQ(f.target.Query("SELECT state FROM take ORDER BY state"), "complete\nrecovered");
        EXPECT_EQ(StorePendingTakes(f.store, next).nStored, 0);
        EXPECT_EQ(next.Pending().size(), 1u);
        EXPECT_EQ(f.store.AddTake(away), Store::ALREADY);
        EXPECT_EQ(f.target.Query("SELECT count(*) FROM take"), "2");
    }
}

}  // namespace
