#include "StoreCommands.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QUuid>
#include <optional>

#include "CommandLine.h"
#include "DatabaseAddress.h"
#include "Store.h"
#include "TakeFolder.h"
#include "TakeRecording.h"

namespace {

// The columns of --takes, in order.
const QStringList TAKE_COLUMNS = {
    QStringLiteral("take"),      QStringLiteral("examination"), QStringLiteral("patient"),
    QStringLiteral("started"),   QStringLiteral("hand"),        QStringLiteral("position"),
    QStringLiteral("depth"),     QStringLiteral("duration_s"),  QStringLiteral("beats"),
    QStringLiteral("accepted"),  QStringLiteral("rate_bpm"),    QStringLiteral("sdnn_ms"),
    QStringLiteral("rmssd_ms"),  QStringLiteral("premature_per_min"),
    QStringLiteral("best_pressure"), QStringLiteral("state")};

int Fail(const QString& strWhy) {
    std::fprintf(stderr, "korvell: %s\n", strWhy.toLocal8Bit().constData());
    return 1;
}


// A field as CSV writes it: quoted when it holds a comma, a quote or a line end.
QString CsvField(const QString& strText) {
    if (!strText.contains(u',') && !strText.contains(u'"') && !strText.contains(u'\n') &&
        !strText.contains(u'\r'))
        return strText;
    QString strQuoted = strText;
    strQuoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + strQuoted + u'"';
}

QJsonValue JsonNumber(const std::optional<double>& dValue, int nDecimals) {
    if (!dValue)
        return QJsonValue::Null;
    return QString::number(*dValue, 'f', nDecimals).toDouble();
}

QString CsvNumber(const std::optional<double>& dValue, int nDecimals) {
    return dValue ? QString::number(*dValue, 'f', nDecimals) : QString();
}

QJsonObject JsonRow(const TakeListRow& row) {
    QJsonObject object;
    object.insert(TAKE_COLUMNS[0], row.strTake);
    object.insert(TAKE_COLUMNS[1], row.nExamination);
    object.insert(TAKE_COLUMNS[2], row.strPatient);
    object.insert(TAKE_COLUMNS[3], row.strStarted);
    object.insert(TAKE_COLUMNS[4], HandWord(row.place.hand));
    object.insert(TAKE_COLUMNS[5], PositionWord(row.place.position));
    object.insert(TAKE_COLUMNS[6], DepthWord(row.place.depth));
    object.insert(TAKE_COLUMNS[7], JsonNumber(row.dDuration, 3));
    object.insert(TAKE_COLUMNS[8], qint64(row.summary.nBeats));
    object.insert(TAKE_COLUMNS[9], qint64(row.summary.nAccepted));
    object.insert(TAKE_COLUMNS[10], JsonNumber(row.summary.dRate, 1));
    object.insert(TAKE_COLUMNS[11], JsonNumber(row.summary.dSdnnMs, 1));
    object.insert(TAKE_COLUMNS[12], JsonNumber(row.summary.dRmssdMs, 1));
    object.insert(TAKE_COLUMNS[13], JsonNumber(row.summary.dPrematurePerMin, 2));
    object.insert(TAKE_COLUMNS[14], JsonNumber(row.summary.dBestPressure, 0));
    object.insert(TAKE_COLUMNS[15], TakeStateWord(row.state));
    return object;
}

QString CsvRow(const TakeListRow& row) {
    const QStringList fields = {
        row.strTake, QString::number(row.nExamination), CsvField(row.strPatient),
        CsvField(row.strStarted), HandWord(row.place.hand), PositionWord(row.place.position),
        DepthWord(row.place.depth), CsvNumber(row.dDuration, 3),
        QString::number(row.summary.nBeats), QString::number(row.summary.nAccepted),
        CsvNumber(row.summary.dRate, 1), CsvNumber(row.summary.dSdnnMs, 1),
        CsvNumber(row.summary.dRmssdMs, 1), CsvNumber(row.summary.dPrematurePerMin, 2),
        CsvNumber(row.summary.dBestPressure, 0), TakeStateWord(row.state)};
    return fields.join(u',');
}

// The namespace of the uuids of the examinations imports make, one a patient a day: two
// imports at once make the same one.
const QUuid IMPORT_NAMESPACE(QStringLiteral("2d0c5c8e-0b7f-4f55-8a61-4405e7a91b3d"));

// The patient's examination on the take's day, or a new one.
bool ExaminationOfDay(Store& store, const Patient& patient, Take& take, QString& strError) {
    const QString strDay = take.strStarted.left(10);
    for (const Examination& exam : store.ExaminationsOf(patient.nId)) {
        if (!strDay.isEmpty() && exam.strStarted.startsWith(strDay)) {
            take.strExaminationUuid = exam.strUuid;
            return true;
        }
    }
    if (!store.Error().isEmpty()) {
        strError = store.Error();
        return false;
    }
    Examination exam;
    exam.strUuid = QUuid::createUuidV5(IMPORT_NAMESPACE, patient.strCode + u' ' + strDay)
                       .toString(QUuid::WithoutBraces);
    exam.nPatientId = patient.nId;
    exam.strStarted = take.strStarted;
    if (!store.AddExamination(exam)) {
        strError = store.Error();
        return false;
    }
    take.strExaminationUuid = exam.strUuid;
    return true;
}

}  // namespace

bool OpenCommandStore(const CommandLine& options, Store& store, QString& strError) {
    DatabaseAddress address;
    if (!ChooseDatabase(options.strDatabase, address, strError))
        return false;
    if (!store.Open(address)) {
        strError = store.Error();
        return false;
    }
    if (!store.Notice().isEmpty())
        std::fprintf(stderr, "korvell: %s\n", store.Notice().toLocal8Bit().constData());
    // Takes that could not be stored when they ended, or whose program was killed, go in
    // first; one that still cannot says why and stays pending.
    if (!store.IsReadOnly()) {
        TakeFolder folder;
        for (const QString& strWhy : StorePendingTakes(store, folder).errors)
            std::fprintf(stderr, "korvell: a pending take: %s\n", strWhy.toLocal8Bit().constData());
    }
    return true;
}

int RunTakes(const CommandLine& options) {
    Store store;
    QString strError;
    if (!OpenCommandStore(options, store, strError))
        return Fail(strError);
    const std::vector<TakeListRow> rows = store.ListTakes(options.strPatient);
    if (!store.Error().isEmpty())
        return Fail(store.Error());
    QTextStream out(stdout);
    if (options.strFormat == QLatin1String("json")) {
        QJsonArray array;
        for (const TakeListRow& row : rows) array.append(JsonRow(row));
        out << QJsonDocument(array).toJson(QJsonDocument::Indented);
        return 0;
    }
    out << TAKE_COLUMNS.join(u',') << '\n';
    for (const TakeListRow& row : rows) out << CsvRow(row) << '\n';
    return 0;
}

int RunImport(const CommandLine& options, std::FILE* pNameInput) {
    Patient given;
    given.strCode = options.strPatient;
    if (options.bPatientName) {
        given.strName = options.strPatientName;
        if (given.strName == QLatin1String("-"))
            given.strName = ReadPatientName(pNameInput).value_or(QString());
    }
    given.strSex = options.strSex;
    given.strLatinName = options.strPatientLatin;
    if (!options.strBirth.isEmpty())
        given.birth = QDate::fromString(options.strBirth, Qt::ISODate);
    // What was typed is checked even for a patient already stored; the stored one is kept.
    QString strWhy = CheckPatientCode(given.strCode);
    if (strWhy.isEmpty() && options.bPatientName)
        strWhy = CheckPatientName(given.strName);
    if (strWhy.isEmpty() && !given.birth.isNull())
        strWhy = CheckBirthDate(given.birth, QDate::currentDate());
    if (!strWhy.isEmpty())
        return Fail(strWhy);

    Take take;
    QString strError;
    if (!TakeFromRecording(options.strImport, take, strError))
        return Fail(strError);
    take.strPatientCode = given.strCode;
    take.place.hand = *HandFromWord(options.strHand);
    take.place.position = *PositionFromWord(options.strPosition);
    take.place.depth = *DepthFromWord(options.strDepth);
    take.state = TakeState::COMPLETE;

    Store store;
    if (!OpenCommandStore(options, store, strError))
        return Fail(strError);
    const QByteArray file = QFile::encodeName(options.strImport);
    if (store.LoadTake(take.strUuid, false)) {
        std::printf("%s: already stored as take %s\n", file.constData(),
                    take.strUuid.toLatin1().constData());
        return 0;
    }
    if (!store.Error().isEmpty())
        return Fail(store.Error());
    std::optional<Patient> patient = store.FindPatient(given.strCode);
    if (!store.Error().isEmpty())
        return Fail(store.Error());
    if (!patient) {
        if (!options.bPatientName)
            return Fail(QStringLiteral("the patient %1 is new: give --patient-name").arg(given.strCode));
        if (store.AddPatient(given)) {
            patient = given;
        } else if (store.LastFault() == StoreConnection::REFUSED &&
                   (patient = store.FindPatient(given.strCode))) {
            // Another program added the same patient just now.
        } else {
            return Fail(store.Error());
        }
    }
    if (!ExaminationOfDay(store, *patient, take, strError))
        return Fail(strError);
    switch (store.AddTake(take)) {
    case Store::ADDED:
        std::printf("%s: stored as take %s: %ld beats, %ld accepted\n", file.constData(),
                    take.strUuid.toLatin1().constData(), take.summary.nBeats,
                    take.summary.nAccepted);
        return 0;
    case Store::ALREADY:
        std::printf("%s: already stored as take %s\n", file.constData(),
                    take.strUuid.toLatin1().constData());
        return 0;
    case Store::FAILED:
        break;
    }
    return Fail(store.Error());
}

std::optional<QString> ReadPatientName(std::FILE* pInput) {
    QByteArray text;
    char buffer[512];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pInput)) > 0 && text.size() < 4096)
        text.append(buffer, qsizetype(n));
    while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);
    return QString::fromUtf8(text);
}
