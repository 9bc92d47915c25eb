// The store's small rules without a database server: database addresses, the checks of what a
// person types, and a take stored on the store's own thread with its answer on ours.
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>

#include "DatabaseAddress.h"
#include "QStringPrinter.h"
#include "StoreFixture.h"
#include "StoreThread.h"
#include "TakeRecording.h"
#include "WaitFor.h"

namespace {

TEST(StoreLogic, DatabaseAddresses) {
    const struct {
        const char* name;
        QString text;
        bool bOk;
        DatabaseAddress::Engine engine;
        QString host, user, dbname, path;
        int nPort;
        QString error;
    } rows[] = {
        {"an SQLite file", "sqlite:/data/k.sqlite", true, DatabaseAddress::SQLITE, "", "", "",
         "/data/k.sqlite", 0, ""},
        {"a server with user and port", "postgresql://clinic@db.local:5433/korvell", true,
         DatabaseAddress::POSTGRESQL, "db.local", "clinic", "korvell", "", 5433, ""},
        {"a socket folder, percent-encoded", "postgresql://%2Fvar%2Frun%2Fpostgresql/korvell",
         true, DatabaseAddress::POSTGRESQL, "/var/run/postgresql", "", "korvell", "", 0, ""},
        {"the short scheme, no host", "postgres:///korvell", true, DatabaseAddress::POSTGRESQL,
         "", "", "korvell", "", 0, ""},
        {"a password in the address", "postgresql://clinic:hunter2@db/korvell", false,
         DatabaseAddress::POSTGRESQL, "", "", "", "", 0, "~/.pgpass"},
        {"no database name", "postgresql://db/", false, DatabaseAddress::POSTGRESQL, "", "", "",
         "", 0, "dbname"},
        {"a port that is no port", "postgresql://db:99999/k", false, DatabaseAddress::POSTGRESQL,
         "", "", "", "", 0, "port"},
        {"settings after the name", "postgresql://db/k?sslmode=disable", false,
         DatabaseAddress::POSTGRESQL, "", "", "", "", 0, "PG*"},
        {"another kind of database", "mysql://db/k", false, DatabaseAddress::SQLITE, "", "", "",
         "", 0, "sqlite:PATH"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DatabaseAddress address;
        QString strError;
        ASSERT_EQ(ParseDatabaseAddress(row.text, address, strError), row.bOk) << strError.toStdString();
        if (!row.bOk) {
            EXPECT_TRUE(strError.contains(row.error)) << strError.toStdString();
            EXPECT_FALSE(strError.contains("hunter2"));
            continue;
        }
        EXPECT_EQ(address.engine, row.engine);
        EXPECT_EQ(address.strHost, row.host);
        EXPECT_EQ(address.strUser, row.user);
        EXPECT_EQ(address.strName, row.dbname);
        EXPECT_EQ(address.strPath, row.path);
        EXPECT_EQ(address.nPort, row.nPort);
    }
}

TEST(StoreLogic, TheDefaultFileIsTheUsersAlone) {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    qunsetenv("KORVELL_DATABASE");
    DatabaseAddress address;
    QString strError;
    ASSERT_TRUE(ChooseDatabase({}, address, strError));
    EXPECT_EQ(address.strPath, home.path() + "/Korvell/korvell.sqlite");
    Store store;
    ASSERT_TRUE(store.Open(address)) << store.Error().toStdString();
    EXPECT_EQ(QFile::permissions(home.path() + "/Korvell") & 0x0777, 0x0700);
    EXPECT_EQ(QFile::permissions(address.strPath),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // The write-ahead log follows the file's mode.
    Patient patient{0, "Z-1", "Name", {}, {}, {}, {}};
    ASSERT_TRUE(store.AddPatient(patient));
    ASSERT_TRUE(QFile::exists(address.strPath + "-wal"));
    EXPECT_EQ(QFile::permissions(address.strPath + "-wal") & 0x0077, 0);
    qputenv("KORVELL_DATABASE", "postgresql://db/k");
    ASSERT_TRUE(ChooseDatabase({}, address, strError));
    EXPECT_EQ(address.engine, DatabaseAddress::POSTGRESQL);
    ASSERT_TRUE(ChooseDatabase("sqlite:/x.sqlite", address, strError));
    EXPECT_EQ(address.strPath, "/x.sqlite");
    qunsetenv("KORVELL_DATABASE");
}

TEST(StoreLogic, PatientChecks) {
    const QDate today(2027, 1, 3);
    EXPECT_TRUE(CheckPatientCode("A-1; 'x'").isEmpty());
    EXPECT_FALSE(CheckPatientCode("").isEmpty());
    EXPECT_FALSE(CheckPatientCode(" A").isEmpty());
    EXPECT_FALSE(CheckPatientCode("A\tB").isEmpty());
    EXPECT_TRUE(CheckPatientName(QString(200, u'x')).isEmpty());
    EXPECT_FALSE(CheckPatientName(QString(201, u'x')).isEmpty());
    EXPECT_FALSE(CheckPatientName(QString("a") + QChar(0x2028) + "b").isEmpty());
    EXPECT_TRUE(CheckBirthDate(today, today).isEmpty());
    EXPECT_FALSE(CheckBirthDate(today.addDays(1), today).isEmpty());
    EXPECT_FALSE(ParseIsoDate("1970-1-1").isValid());
    EXPECT_FALSE(ParseIsoDate("1970-02-30").isValid());
}

// A guided take's CSV says each change of level as an event line; each beat keeps the level it
// began in, and the take's own lines in the header name it.
TEST(StoreLogic, ATakeFromItsRecordingKeepsItsPlaceAndEachBeatsLevel) {
    QTemporaryDir dir;
    Take named;
    named.strUuid = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
    named.strExaminationUuid = "9b2d6a1e-0c4f-4e8b-a7d5-1e2f3a4b5c6d";
    named.strPatientCode = "G-1";
    named.place = {Hand::RIGHT, Position::CHI, Depth::GUIDED};
    const QString strCsv = WriteRecording(dir.path() + "/guided.csv", 30, 0, TakeHeaderLines(named));
    QFile file(strCsv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    file.close();
    for (const auto& [dAt, strLevel] : {std::pair{10.0, "light"}, std::pair{20.0, "deep"}}) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].startsWith(QString::number(dAt, 'f', 3) + ",")) {
                lines.insert(i, QStringLiteral("# %1 level %2").arg(dAt, 0, 'f', 3).arg(strLevel));
                break;
            }
        }
    }
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join('\n').toUtf8());
    file.close();

    Take take;
    QString strError;
    ASSERT_TRUE(TakeFromRecording(strCsv, take, strError)) << strError.toStdString();
    EXPECT_EQ(take.strUuid, named.strUuid);
    EXPECT_EQ(take.strExaminationUuid, named.strExaminationUuid);
    EXPECT_EQ(take.strPatientCode, "G-1");
    EXPECT_EQ(take.place.position, Position::CHI);
    EXPECT_EQ(take.place.depth, Depth::GUIDED);
    ASSERT_GT(take.beats.size(), 20u);
    for (const BeatRow& beat : take.beats) {
        SCOPED_TRACE(beat.nNumber);
        EXPECT_EQ(beat.strLevel, beat.dOnset < 10 ? "" : beat.dOnset < 20 ? "light" : "deep");
    }
}

TEST(StoreLogic, ATakeIsStoredOnTheStoresThreadAndAnsweredOnOurs) {
    StoreTarget target(StoreTarget::SQLITE);
    DatabaseAddress address;
    QString strError;
    ASSERT_TRUE(ParseDatabaseAddress(target.Address(), address, strError));
    Take take;
    ASSERT_TRUE(TakeFromRecording(WriteRecording(target.Folder() + "/rec.csv", 60), take, strError));
    take.strExaminationUuid = "7f0e1d2c-3b4a-4958-8776-655443322110";
    take.strPatientCode = "T-1";
    QObject context;
    std::optional<Store::AddResult> result;
    QThread* pStoreThread = nullptr;
    StoreThread thread(address);
    thread.Run<Store::AddResult>(
        [&pStoreThread, take](Store& store) mutable {
            pStoreThread = QThread::currentThread();
            return store.AddTake(take);
        },
        &context, [&result](const Store::AddResult& r) {
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            result = r;
        });
    ASSERT_EVENTUALLY(result.has_value(), 30000);
    EXPECT_EQ(*result, Store::ADDED);
    EXPECT_NE(pStoreThread, qApp->thread());
    EXPECT_EQ(target.Query("SELECT count(*) FROM beat"), QString::number(take.beats.size()));

    // A window closed while its take is stored hears nothing, and nothing breaks.
    bool bHeard = false;
    auto pGone = std::make_unique<QObject>();
    thread.Run<Store::AddResult>([take](Store& store) mutable { return store.AddTake(take); },
                                 pGone.get(), [&bHeard](const Store::AddResult&) { bHeard = true; });
    pGone.reset();
    thread.Wait();
    QCoreApplication::processEvents();
    EXPECT_FALSE(bHeard);
}

}  // namespace
