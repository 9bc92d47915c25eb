// The store's takes: begun, stored whole once, listed, loaded, moved and removed.
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

#include "Store.h"
#include "StoreValues.h"
#include "TakeSamples.h"

namespace {

// Beats go in by this many rows a statement: a round trip per beat would be most of the time a
// take takes to store on a server.
constexpr int BEATS_PER_INSERT = 100;


// The columns a whole take writes, in the order WholeValues binds them.
const QString WHOLE_COLUMNS = QStringLiteral(
    "hand, position, depth, started, duration_s, sample_rate, state, beats, accepted, rate_bpm, "
    "sdnn_ms, rmssd_ms, premature_per_min, best_pressure, beats_columns, csv, csv_bytes, "
    "csv_compression");
constexpr int WHOLE_COUNT = 18;

// stored: the take's samples compressed, made before the transaction so no other writer waits
// on it.
QVariantList WholeValues(const Take& take, const QByteArray& stored) {
    const TakeSummary& s = take.summary;
    return {HandWord(take.place.hand), PositionWord(take.place.position),
            DepthWord(take.place.depth), take.strStarted, take.dDuration, take.dSampleRate,
            TakeStateWord(take.state), qlonglong(s.nBeats), qlonglong(s.nAccepted),
            Number(s.dRate), Number(s.dSdnnMs), Number(s.dRmssdMs), Number(s.dPrematurePerMin),
            Number(s.dBestPressure), Text(take.strBeatsColumns), stored,
            qlonglong(take.csv.size()), QString::fromLatin1(SAMPLES_COMPRESSION)};
}

// Each summary column from the take's review where it has one, else from its row: a missing
// figure of the review stays missing.
QString ReviewedOr(const QString& strColumns) {
    QStringList parts;
    for (const QString& strColumn : strColumns.split(QStringLiteral(", ")))
        parts << QStringLiteral("CASE WHEN r.take_id IS NULL THEN t.%1 ELSE r.%1 END")
                     .arg(strColumn);
    return parts.join(QStringLiteral(", "));
}

QString Marks(int nCount) {
    QString strMarks;
    for (int i = 0; i < nCount; ++i) strMarks += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return strMarks;
}

}  // namespace

bool Store::ExaminationForTake(const Take& take, qint64& nExamination) {
    QSqlQuery query(m_db.Database());
    if (!m_db.Exec(query, QStringLiteral("SELECT id FROM examination WHERE uuid = ?"),
                   {take.strExaminationUuid}))
        return false;
    if (query.next()) {
        nExamination = query.value(0).toLongLong();
        return true;
    }
    // A take stored late whose examination never reached the store: the examination is made
    // again under the patient's code, and a patient unknown here is kept by its code alone
    // (the name is never in a take's files) until someone names it.
    if (take.strExaminationUuid.isEmpty() || take.strPatientCode.isEmpty() ||
        !CheckPatientCode(take.strPatientCode).isEmpty())
        return m_db.Refuse(QStringLiteral("the take %1 names no examination of this store")
                               .arg(take.strUuid));
    QSqlQuery patient(m_db.Database());
    if (!m_db.Exec(patient,
                   QStringLiteral("INSERT INTO patient (code, name, created) VALUES (?, '', ?) "
                                  "ON CONFLICT (code) DO NOTHING"),
                   {take.strPatientCode, NowIso()}) ||
        !m_db.Exec(patient, QStringLiteral("SELECT id FROM patient WHERE code = ?"),
                   {take.strPatientCode}) ||
        !patient.next())
        return false;
    QSqlQuery exam(m_db.Database());
    if (!m_db.Exec(exam,
                   QStringLiteral("INSERT INTO examination (uuid, patient_id, started, "
                                  "operator_name) VALUES (?, ?, ?, ?) RETURNING id"),
                   {take.strExaminationUuid, patient.value(0).toLongLong(), take.strStarted,
                    SystemUser()}) ||
        !exam.next())
        return false;
    nExamination = exam.value(0).toLongLong();
    return true;
}

bool Store::BeginTake(const Take& take) {
    if (!Ready() || !m_db.BeginWrite())
        return false;
    qint64 nExamination = 0;
    QSqlQuery query(m_db.Database());
    const bool bOk =
        ExaminationForTake(take, nExamination) &&
        m_db.Exec(query,
                  QStringLiteral("INSERT INTO take (uuid, examination_id, hand, position, depth, "
                                 "started, sample_rate, state) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                                 "ON CONFLICT (uuid) DO NOTHING"),
                  {take.strUuid, nExamination, HandWord(take.place.hand),
                   PositionWord(take.place.position), DepthWord(take.place.depth),
                   take.strStarted, take.dSampleRate, TakeStateWord(TakeState::RECORDING)});
    if (!bOk) {
        m_db.Rollback();
        return false;
    }
    return m_db.Commit();
}

Store::AddResult Store::AddTake(Take& take) {
    const QByteArray stored = CompressSamples(take.csv);
    if (!Ready() || !m_db.BeginWrite())
        return FAILED;
    QSqlQuery query(m_db.Database());
    if (!m_db.Exec(query, QStringLiteral("SELECT id, state FROM take WHERE uuid = ?"),
                   {take.strUuid})) {
        m_db.Rollback();
        return FAILED;
    }
    if (query.next()) {
        take.nId = query.value(0).toLongLong();
        if (query.value(1).toString() != TakeStateWord(TakeState::RECORDING)) {
            m_db.Rollback();
            return ALREADY;
        }
        QVariantList values = WholeValues(take, stored);
        values << take.nId;
        QString strSet;
        for (const QString& strColumn : WHOLE_COLUMNS.split(QStringLiteral(", ")))
            strSet += (strSet.isEmpty() ? QString() : QStringLiteral(", ")) + strColumn +
                      QStringLiteral(" = ?");
        QSqlQuery update(m_db.Database());
        if (!m_db.Exec(update, QStringLiteral("UPDATE take SET ") + strSet +
                                   QStringLiteral(" WHERE id = ?"), values) ||
            !WriteWhole(take.nId, take)) {
            m_db.Rollback();
            return FAILED;
        }
        return m_db.Commit() ? ADDED : FAILED;
    }
    qint64 nExamination = 0;
    if (!ExaminationForTake(take, nExamination)) {
        m_db.Rollback();
        return FAILED;
    }
    QVariantList values{take.strUuid, nExamination};
    values << WholeValues(take, stored);
    QSqlQuery insert(m_db.Database());
    if (!m_db.Exec(insert,
                   QStringLiteral("INSERT INTO take (uuid, examination_id, ") + WHOLE_COLUMNS +
                       QStringLiteral(") VALUES (") + Marks(WHOLE_COUNT + 2) +
                       QStringLiteral(") ON CONFLICT (uuid) DO NOTHING RETURNING id"),
                   values)) {
        m_db.Rollback();
        return FAILED;
    }
    if (!insert.next()) {
        // Another station stored it between our look and our insert.
        m_db.Rollback();
        return ALREADY;
    }
    take.nId = insert.value(0).toLongLong();
    insert.finish();
    if (!WriteWhole(take.nId, take)) {
        m_db.Rollback();
        return FAILED;
    }
    return m_db.Commit() ? ADDED : FAILED;
}

bool Store::WriteWhole(qint64 nTake, const Take& take) {
    QSqlQuery clear(m_db.Database());
    return m_db.Exec(clear, QStringLiteral("DELETE FROM beat WHERE take_id = ?"), {nTake}) &&
           m_db.Exec(clear, QStringLiteral("DELETE FROM take_file WHERE take_id = ?"), {nTake}) &&
           InsertBeats(nTake, take.beats) && InsertFiles(nTake, take.files);
}

bool Store::InsertBeats(qint64 nTake, const std::vector<BeatRow>& beats) {
    QSqlQuery query(m_db.Database());
    for (std::size_t nFirst = 0; nFirst < beats.size(); nFirst += BEATS_PER_INSERT) {
        const std::size_t nEnd = std::min(beats.size(), nFirst + BEATS_PER_INSERT);
        QString strSql = QStringLiteral(
            "INSERT INTO beat (take_id, number, onset_s, level, flags, line) VALUES ");
        QVariantList values;
        for (std::size_t i = nFirst; i < nEnd; ++i) {
            const BeatRow& beat = beats[i];
            strSql += (i == nFirst ? QString() : QStringLiteral(", ")) +
                      QStringLiteral("(?, ?, ?, ?, ?, ?)");
            values << nTake << qlonglong(beat.nNumber) << beat.dOnset << Text(beat.strLevel)
                   << beat.strFlags << beat.strLine;
        }
        if (!m_db.Exec(query, strSql, values))
            return false;
    }
    return true;
}

bool Store::InsertFiles(qint64 nTake, const std::vector<TakeFile>& files) {
    QSqlQuery query(m_db.Database());
    for (const TakeFile& file : files) {
        if (!m_db.Exec(query,
                       QStringLiteral("INSERT INTO take_file (take_id, kind, path, sha256, bytes) "
                                      "VALUES (?, ?, ?, ?, ?)"),
                       {nTake, file.strKind, file.strPath, file.strSha256, file.nBytes}))
            return false;
    }
    return true;
}

std::optional<Take> Store::LoadTake(const QString& strUuid, bool bSamples) {
    if (!Ready())
        return std::nullopt;
    QSqlQuery query(m_db.Database());
    if (!m_db.Exec(query,
                   QStringLiteral("SELECT t.id, e.uuid, p.code, t.") +
                       WHOLE_COLUMNS.split(QStringLiteral(", ")).join(QStringLiteral(", t.")) +
                       QStringLiteral(" FROM take t JOIN examination e ON e.id = t.examination_id"
                                      " JOIN patient p ON p.id = e.patient_id WHERE t.uuid = ?"),
                   {strUuid}))
        return std::nullopt;
    m_db.ClearError();
    if (!query.next())
        return std::nullopt;
    Take take;
    take.nId = query.value(0).toLongLong();
    take.strUuid = strUuid;
    take.strExaminationUuid = query.value(1).toString();
    take.strPatientCode = query.value(2).toString();
    take.place.hand = HandFromWord(query.value(3).toString()).value_or(Hand::LEFT);
    take.place.position = PositionFromWord(query.value(4).toString()).value_or(Position::OTHER);
    take.place.depth = DepthFromWord(query.value(5).toString()).value_or(Depth::MEDIUM);
    take.strStarted = query.value(6).toString();
    take.dDuration = query.value(7).toDouble();
    take.dSampleRate = query.value(8).toDouble();
    take.state = TakeStateFromWord(query.value(9).toString()).value_or(TakeState::RECORDING);
    take.summary.nBeats = query.value(10).toLongLong();
    take.summary.nAccepted = query.value(11).toLongLong();
    take.summary.dRate = Optional(query.value(12));
    take.summary.dSdnnMs = Optional(query.value(13));
    take.summary.dRmssdMs = Optional(query.value(14));
    take.summary.dPrematurePerMin = Optional(query.value(15));
    take.summary.dBestPressure = Optional(query.value(16));
    take.strBeatsColumns = query.value(17).toString();
    if (bSamples) {
        const QByteArray stored = query.value(18).toByteArray();
        if (!stored.isEmpty()) {
            take.csv = ExpandSamples(stored);
            if (take.csv.size() != query.value(19).toLongLong()) {
                m_db.Refuse(QStringLiteral("the stored samples of the take %1 are damaged")
                                .arg(strUuid));
                return std::nullopt;
            }
        }
    }
    QSqlQuery beats(m_db.Database());
    if (!m_db.Exec(beats,
                   QStringLiteral("SELECT number, onset_s, level, flags, line FROM beat "
                                  "WHERE take_id = ? ORDER BY number"),
                   {take.nId}))
        return std::nullopt;
    while (beats.next())
        take.beats.push_back({beats.value(0).toLongLong(), beats.value(1).toDouble(),
                              beats.value(2).toString(), beats.value(3).toString(),
                              beats.value(4).toString()});
    QSqlQuery files(m_db.Database());
    if (!m_db.Exec(files,
                   QStringLiteral("SELECT kind, path, sha256, bytes FROM take_file "
                                  "WHERE take_id = ? ORDER BY kind"),
                   {take.nId}))
        return std::nullopt;
    while (files.next())
        take.files.push_back({files.value(0).toString(), files.value(1).toString(),
                              files.value(2).toString(), files.value(3).toLongLong()});
    return take;
}

std::vector<TakeListRow> Store::ListTakes(const QString& strPatientCode) {
    std::vector<TakeListRow> rows;
    if (!Ready())
        return rows;
    QSqlQuery query(m_db.Database());
    query.setForwardOnly(true);
    QString strSql = QStringLiteral(
        "SELECT t.uuid, t.examination_id, p.code, t.started, t.hand, t.position, t.depth, "
        "t.duration_s, ") +
        ReviewedOr(QStringLiteral("beats, accepted, rate_bpm, sdnn_ms, rmssd_ms, "
                                  "premature_per_min, best_pressure")) +
        QStringLiteral(", t.state, r.take_id FROM take t "
        "JOIN examination e ON e.id = t.examination_id JOIN patient p ON p.id = e.patient_id "
        "LEFT JOIN take_review r ON r.take_id = t.id");
    QVariantList values;
    if (!strPatientCode.isEmpty()) {
        strSql += QStringLiteral(" WHERE p.code = ?");
        values << strPatientCode;
    }
    strSql += QStringLiteral(" ORDER BY t.started DESC, t.id DESC");
    if (!m_db.Exec(query, strSql, values))
        return rows;
    while (query.next()) {
        TakeListRow row;
        row.strTake = query.value(0).toString();
        row.nExamination = query.value(1).toLongLong();
        row.strPatient = query.value(2).toString();
        row.strStarted = query.value(3).toString();
        row.place.hand = HandFromWord(query.value(4).toString()).value_or(Hand::LEFT);
        row.place.position = PositionFromWord(query.value(5).toString()).value_or(Position::OTHER);
        row.place.depth = DepthFromWord(query.value(6).toString()).value_or(Depth::MEDIUM);
        row.dDuration = Optional(query.value(7));
        row.summary.nBeats = query.value(8).toLongLong();
        row.summary.nAccepted = query.value(9).toLongLong();
        row.summary.dRate = Optional(query.value(10));
        row.summary.dSdnnMs = Optional(query.value(11));
        row.summary.dRmssdMs = Optional(query.value(12));
        row.summary.dPrematurePerMin = Optional(query.value(13));
        row.summary.dBestPressure = Optional(query.value(14));
        row.state = TakeStateFromWord(query.value(15).toString()).value_or(TakeState::RECORDING);
        row.bReviewed = !query.value(16).isNull();
        rows.push_back(row);
    }
    return rows;
}

std::vector<QString> Store::TakesInState(TakeState state) {
    std::vector<QString> uuids;
    if (!Ready())
        return uuids;
    QSqlQuery query(m_db.Database());
    if (!m_db.Exec(query, QStringLiteral("SELECT uuid FROM take WHERE state = ? ORDER BY id"),
                   {TakeStateWord(state)}))
        return uuids;
    while (query.next()) uuids.push_back(query.value(0).toString());
    return uuids;
}

bool Store::MoveTake(const QString& strUuid, const TakePlace& place) {
    if (!Ready())
        return false;
    QSqlQuery query(m_db.Database());
    if (!m_db.Exec(query,
                   QStringLiteral("UPDATE take SET hand = ?, position = ?, depth = ? WHERE uuid = ?"),
                   {HandWord(place.hand), PositionWord(place.position), DepthWord(place.depth),
                    strUuid}))
        return false;
    return query.numRowsAffected() > 0 ||
           m_db.Refuse(QStringLiteral("no take %1 in the store").arg(strUuid));
}

bool Store::RemoveTake(const QString& strUuid) {
    if (!Ready() || !m_db.BeginWrite())
        return false;
    QSqlQuery query(m_db.Database());
    // The beats, review and files go first: they would go with the take by cascade, but an SQLite
    // file opened by another program may have foreign keys off.
    const QString strTake = QStringLiteral("(SELECT id FROM take WHERE uuid = ?)");
    if (!m_db.Exec(query, QStringLiteral("DELETE FROM beat WHERE take_id = ") + strTake,
                   {strUuid}) ||
        !m_db.Exec(query, QStringLiteral("DELETE FROM take_review WHERE take_id = ") + strTake,
                   {strUuid}) ||
        !m_db.Exec(query, QStringLiteral("DELETE FROM take_file WHERE take_id = ") + strTake,
                   {strUuid}) ||
        !m_db.Exec(query, QStringLiteral("DELETE FROM take WHERE uuid = ?"), {strUuid})) {
        m_db.Rollback();
        return false;
    }
    if (query.numRowsAffected() <= 0) {
        m_db.Rollback();
        return m_db.Refuse(QStringLiteral("no take %1 in the store").arg(strUuid));
    }
    return m_db.Commit();
}
