// The store's figures: a five-minute take stored (on the store's own thread, as the window
// stores it), the take list of a database of 10,000 takes, and what 10,000 takes weigh, on an
// SQLite file and on a PostgreSQL server the benchmark starts itself. Prints one table.
//
//   korvell_bench_store [--takes N] [--rounds N] [--no-postgresql]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "PostgresServer.h"
#include "Store.h"
#include "StoreThread.h"
#include "TakeRecording.h"
#include "TakeSamples.h"

namespace {

constexpr double TAKE_SECONDS = 300;
constexpr double SAMPLE_RATE = 250;  // the sensor's usual rate
constexpr double STORE_TARGET_MS = 100;
constexpr double LIST_TARGET_MS = 200;

// Five minutes as the sensor gives them: the real arterial pulse of the test data at 250 a
// second with the sensor's noise, a pressure that drifts as a hand does, arrival times in the
// bunches of eight an adapter hands over.
QByteArray FiveMinuteCsv() {
    // The record's clean pulse, 23 s to 133 s at 125 a second, again and again.
    QFile in(QStringLiteral(KORVELL_PULSE_DATA "/abp-3975656_0013.csv"));
    std::vector<double> abp;
    if (in.open(QIODevice::ReadOnly)) {
        in.readLine();
        for (long nRow = 0; !in.atEnd(); ++nRow) {
            const QList<QByteArray> fields = in.readLine().trimmed().split(',');
            if (fields.size() == 2 && nRow >= 23 * 125 && nRow < 133 * 125)
                abp.push_back(fields[1].toDouble());
        }
    }
    if (abp.size() < 2)
        abp = {80, 120};
    QByteArray csv = "# program Korvell 1.0.0.1\n# port COM1 /dev/ttyUSB0\n"
                     "# start 2027-01-03T09:00:00+08:00\ntime_s,pressure,sample\n";
    std::uint32_t nNoise = 12345;
    const long nRows = long(TAKE_SECONDS * SAMPLE_RATE);
    for (long n = 0; n < nRows; ++n) {
        const double dAt = double(n) / SAMPLE_RATE * 125.0;  // the record is at 125 a second
        const std::size_t i = std::size_t(dAt) % (abp.size() - 1);
        const double dFrac = dAt - std::floor(dAt);
        const double dValue = abp[i] + (abp[i + 1] - abp[i]) * dFrac;
        nNoise = nNoise * 1664525u + 1013904223u;
        const int nJitter = int(nNoise >> 29) - 3;
        const int nSample = std::clamp(int(400 + (dValue - 40) * 30) + nJitter, 0, 65535);
        const int nPressure = 1500 + int(200 * std::sin(double(n) / nRows * 6.28)) + (nJitter / 2);
        const double dArrival = double((n / 8) * 8 + 7) / SAMPLE_RATE;
        char line[48];
        const int nLength = std::snprintf(line, sizeof line, "%.3f,%d,%d\n", dArrival, nPressure,
                                          nSample);
        csv.append(line, nLength);
    }
    return csv;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Engine {
    QString strName;
    DatabaseAddress address;
};

// Stores the take rounds times with new uuids on a StoreThread: the median time on the store's
// thread, and the longest the asking thread was held.
void StoreFigures(const Engine& engine, const Take& base, int nRounds, double& dStoreMs,
                  double& dCallerUs) {
    StoreThread thread(engine.address);
    std::vector<double> storeMs, callerUs;
    for (int i = 0; i < nRounds; ++i) {
        Take take = base;
        take.strUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        double dMs = -1;
        QElapsedTimer caller;
        caller.start();
        thread.Run([take, &dMs](Store& store) mutable {
            QElapsedTimer timer;
            timer.start();
            if (store.AddTake(take) == Store::ADDED)
                dMs = double(timer.nsecsElapsed()) / 1e6;
            else
                std::fprintf(stderr, "bench-store: %s\n", store.Error().toLocal8Bit().constData());
        });
        callerUs.push_back(double(caller.nsecsElapsed()) / 1e3);
        thread.Wait();
        storeMs.push_back(dMs);
    }
    dStoreMs = Median(storeMs);
    dCallerUs = *std::max_element(callerUs.begin(), callerUs.end());
}

// nTakes takes under one examination, each with the five-minute take's samples and beats,
// written in one transaction of the benchmark's own (through the store it would take minutes).
bool FillTakes(const Engine& engine, const Take& base, int nTakes, bool bBeats) {
    Store store;
    if (!store.Open(engine.address))
        return false;
    Patient patient{0, QStringLiteral("BENCH"), QStringLiteral("Bench"), {}, {}, {}, {}};
    if (!store.FindPatient(patient.strCode) && !store.AddPatient(patient))
        return false;
    patient = *store.FindPatient(patient.strCode);
    Examination exam;
    exam.nPatientId = patient.nId;
    if (!store.AddExamination(exam))
        return false;
    store.Close();
    QSqlDatabase db = QSqlDatabase::addDatabase(
        engine.address.engine == DatabaseAddress::SQLITE ? QStringLiteral("QSQLITE")
                                                         : QStringLiteral("QPSQL"),
        QStringLiteral("bench-fill"));
    if (engine.address.engine == DatabaseAddress::SQLITE) {
        db.setDatabaseName(engine.address.strPath);
    } else {
        db.setHostName(engine.address.strHost);
        db.setPort(engine.address.nPort);
        db.setUserName(engine.address.strUser);
        db.setDatabaseName(engine.address.strName);
    }
    if (!db.open())
        return false;
    const QByteArray stored = CompressSamples(base.csv);
    {
        QSqlQuery query(db);
        query.exec(QStringLiteral("BEGIN"));
        QSqlQuery take(db), beat(db);
        take.prepare(QStringLiteral(
            "INSERT INTO take (uuid, examination_id, hand, position, depth, started, duration_s, "
            "sample_rate, state, beats, accepted, rate_bpm, sdnn_ms, rmssd_ms, beats_columns, "
            "csv, csv_bytes, csv_compression) VALUES (?, ?, 'left', 'cun', 'light', ?, ?, ?, "
            "'complete', ?, ?, ?, ?, ?, ?, ?, ?, 'qcompress') RETURNING id"));
        beat.prepare(QStringLiteral(
            "INSERT INTO beat (take_id, number, onset_s, level, flags, line) VALUES (?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < nTakes; ++i) {
            for (const QVariant& v : QVariantList{
                     QUuid::createUuid().toString(QUuid::WithoutBraces), exam.nId,
                     QStringLiteral("2027-01-%1T09:00:00+08:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                     base.dDuration, base.dSampleRate, qlonglong(base.summary.nBeats),
                     qlonglong(base.summary.nAccepted), base.summary.dRate.value_or(0),
                     base.summary.dSdnnMs.value_or(0), base.summary.dRmssdMs.value_or(0),
                     base.strBeatsColumns, stored, qlonglong(base.csv.size())})
                take.addBindValue(v);
            if (!take.exec() || !take.next())
                return false;
            const qlonglong nId = take.value(0).toLongLong();
            take.finish();
            for (const BeatRow& row : bBeats ? base.beats : std::vector<BeatRow>()) {
                for (const QVariant& v : QVariantList{nId, qlonglong(row.nNumber), row.dOnset,
                                                      row.strLevel, row.strFlags, row.strLine})
                    beat.addBindValue(v);
                if (!beat.exec())
                    return false;
            }
        }
        query.exec(QStringLiteral("COMMIT"));
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
    return true;
}

double ListMs(const Engine& engine, int nRounds, std::size_t& nRows) {
    std::vector<double> ms;
    for (int i = 0; i < nRounds; ++i) {
        Store store;
        store.Open(engine.address);
        QElapsedTimer timer;
        timer.start();
        nRows = store.ListTakes().size();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return Median(ms);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int nTakes = 10000;
    int nRounds = 10;
    bool bPostgres = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--takes") && i + 1 < args.size())
            nTakes = args[++i].toInt();
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            nRounds = args[++i].toInt();
        else if (args[i] == QLatin1String("--no-postgresql"))
            bPostgres = false;
        else {
            std::fprintf(stderr, "usage: korvell_bench_store [--takes N] [--rounds N] [--no-postgresql]\n");
            return 2;
        }
    }
    QTemporaryDir dir;
    const QString strCsv = dir.path() + QStringLiteral("/take.csv");
    {
        QFile file(strCsv);
        file.open(QIODevice::WriteOnly);
        file.write(FiveMinuteCsv());
    }
    Take take;
    QString strError;
    QElapsedTimer timer;
    timer.start();
    if (!TakeFromRecording(strCsv, take, strError)) {
        std::fprintf(stderr, "bench-store: %s\n", strError.toLocal8Bit().constData());
        return 1;
    }
    const double dAnalyseMs = double(timer.nsecsElapsed()) / 1e6;
    take.strExaminationUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    take.strPatientCode = QStringLiteral("BENCH");

    // The samples compressed at zlib's level the store uses and at its default, 6.
    timer.restart();
    const qsizetype n6 = CompressSamples(take.csv).size();
    const double d6Ms = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    const qsizetype n9 = qCompress(take.csv, 6).size();
    const double d9Ms = double(timer.nsecsElapsed()) / 1e6;
    const double dSampleBytes = TAKE_SECONDS * SAMPLE_RATE * 4;  // two 16-bit values a sample
    std::printf("five-minute take: %ld samples, CSV %.2f MB (samples as 16-bit values %.2f MB), "
                "%zu beats; analysed in %.0f ms\n",
                long(TAKE_SECONDS * SAMPLE_RATE), take.csv.size() / 1e6, dSampleBytes / 1e6,
                take.beats.size(), dAnalyseMs);
    std::printf("CSV compressed by qCompress (zlib): level %d %.0f kB (%.1fx, %.0f ms), level 6 "
                "%.0f kB (%.1fx, %.0f ms)\n",
                SAMPLES_LEVEL, n6 / 1e3, double(take.csv.size()) / n6, d6Ms, n9 / 1e3,
                double(take.csv.size()) / n9, d9Ms);

    std::vector<Engine> engines;
    Engine sqlite{QStringLiteral("SQLite"), {}};
    sqlite.address.strPath = dir.path() + QStringLiteral("/korvell.sqlite");
    engines.push_back(sqlite);
    std::unique_ptr<PostgresServer> server;
    if (bPostgres) {
        server = std::make_unique<PostgresServer>();
        const QString strAddress = server->Start() ? server->CreateDatabase(QStringLiteral("bench"))
                                                   : QString();
        Engine postgres{QStringLiteral("PostgreSQL"), {}};
        if (!strAddress.isEmpty() && ParseDatabaseAddress(strAddress, postgres.address, strError))
            engines.push_back(postgres);
        else
            std::fprintf(stderr, "bench-store: no PostgreSQL: %s\n",
                         server->Error().toLocal8Bit().constData());
    }
    bool bMet = true;
    std::printf("\n%-11s %12s %12s %14s %14s %14s\n", "engine", "store (ms)", "caller (us)",
                "takes listed", "list (ms)", "size (MB)");
    for (const Engine& engine : engines) {
        double dStoreMs = 0, dCallerUs = 0;
        StoreFigures(engine, take, nRounds, dStoreMs, dCallerUs);
        const bool bBeats = engine.address.engine == DatabaseAddress::SQLITE;
        if (!FillTakes(engine, take, nTakes - nRounds, bBeats)) {
            std::fprintf(stderr, "bench-store: cannot fill the %s database\n",
                         engine.strName.toLocal8Bit().constData());
            return 1;
        }
        std::size_t nRows = 0;
        const double dListMs = ListMs(engine, 5, nRows);
        double dMb = 0;
        if (engine.address.engine == DatabaseAddress::SQLITE)
            dMb = double(QFileInfo(engine.address.strPath).size() +
                         QFileInfo(engine.address.strPath + QStringLiteral("-wal")).size()) / 1e6;
        else
            dMb = server->Psql(engine.address.strName,
                               QStringLiteral("SELECT pg_database_size(current_database())"))
                      .toDouble() / 1e6;
        std::printf("%-11s %12.1f %12.1f %14zu %14.1f %14.0f\n",
                    engine.strName.toLocal8Bit().constData(), dStoreMs, dCallerUs, nRows, dListMs,
                    dMb);
        bMet = bMet && dStoreMs >= 0 && dStoreMs <= STORE_TARGET_MS && dListMs <= LIST_TARGET_MS;
    }
    std::printf("\ntargets: a five-minute take stored in at most %.0f ms off the window's thread; "
                "the list of %d takes in at most %.0f ms. PostgreSQL's database holds the takes' "
                "samples but not their beats.\n",
                STORE_TARGET_MS, nTakes, LIST_TARGET_MS);
    std::printf("%s\n", bMet ? "all targets met" : "a target was missed");
    return bMet ? 0 : 1;
}
