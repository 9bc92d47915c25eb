// A take's review in the store: the corrected beats and the changes kept with the take, and
// the figures over the corrected beats.
#include <QSqlQuery>
#include <QVariant>

#include "Store.h"
#include "StoreValues.h"

namespace {

const QString REVIEW_COLUMNS = QStringLiteral(
    "reviewed_by, reviewed_at, edits, changed, beats, accepted, rate_bpm, sdnn_ms, rmssd_ms, "
    "premature_per_min, best_pressure, reviewed_csv, edits_csv");

QVariantList ReviewValues(const TakeReview& review) {
    const TakeSummary& s = review.summary;
    return {review.strReviewedBy, review.strReviewedAt, qlonglong(review.nEdits),
            qlonglong(review.nChanged), qlonglong(s.nBeats), qlonglong(s.nAccepted),
            Number(s.dRate), Number(s.dSdnnMs), Number(s.dRmssdMs), Number(s.dPrematurePerMin),
            Number(s.dBestPressure),
            // Text columns: the files are UTF-8 text, and one type reads alike on both engines.
            QString::fromUtf8(review.reviewedCsv), QString::fromUtf8(review.editsCsv)};
}

}  // namespace

bool Store::SaveReview(const QString& strUuid, const TakeReview& review) {
    if (!Ready() || !m_db.BeginWrite())
        return false;
    QSqlQuery query(m_db.Database());
    if (!m_db.Exec(query,
                   QStringLiteral("SELECT t.id, r.edits FROM take t LEFT JOIN take_review r "
                                  "ON r.take_id = t.id WHERE t.uuid = ?"),
                   {strUuid})) {
        m_db.Rollback();
        return false;
    }
    if (!query.next()) {
        m_db.Rollback();
        return m_db.Refuse(QStringLiteral("no take %1 in the store").arg(strUuid));
    }
    const qint64 nTake = query.value(0).toLongLong();
    if (!query.value(1).isNull() && query.value(1).toLongLong() > review.nEdits) {
        m_db.Rollback();
        return m_db.Refuse(QStringLiteral("the stored review of the take %1 holds more changes "
                                          "than this one: it is kept as it is")
                               .arg(strUuid));
    }
    query.finish();
    QString strUpdate;
    for (const QString& strColumn : REVIEW_COLUMNS.split(QStringLiteral(", ")))
        strUpdate += (strUpdate.isEmpty() ? QString() : QStringLiteral(", ")) + strColumn +
                     QStringLiteral(" = excluded.") + strColumn;
    QVariantList values{nTake};
    values << ReviewValues(review);
    QString strMarks = QStringLiteral("?");
    for (int i = 1; i < values.size(); ++i) strMarks += QStringLiteral(", ?");
    QSqlQuery upsert(m_db.Database());
    if (!m_db.Exec(upsert,
                   QStringLiteral("INSERT INTO take_review (take_id, ") + REVIEW_COLUMNS +
                       QStringLiteral(") VALUES (") + strMarks +
                       QStringLiteral(") ON CONFLICT (take_id) DO UPDATE SET ") + strUpdate,
                   values)) {
        m_db.Rollback();
        return false;
    }
    return m_db.Commit();
}

std::optional<TakeReview> Store::LoadReview(const QString& strUuid) {
    if (!Ready())
        return std::nullopt;
    QSqlQuery query(m_db.Database());
    if (!m_db.Exec(query,
                   QStringLiteral("SELECT r.") +
                       REVIEW_COLUMNS.split(QStringLiteral(", ")).join(QStringLiteral(", r.")) +
                       QStringLiteral(" FROM take_review r JOIN take t ON t.id = r.take_id "
                                      "WHERE t.uuid = ?"),
                   {strUuid}))
        return std::nullopt;
    m_db.ClearError();
    if (!query.next())
        return std::nullopt;
    TakeReview review;
    review.strReviewedBy = query.value(0).toString();
    review.strReviewedAt = query.value(1).toString();
    review.nEdits = query.value(2).toLongLong();
    review.nChanged = query.value(3).toLongLong();
    review.summary.nBeats = query.value(4).toLongLong();
    review.summary.nAccepted = query.value(5).toLongLong();
    review.summary.dRate = Optional(query.value(6));
    review.summary.dSdnnMs = Optional(query.value(7));
    review.summary.dRmssdMs = Optional(query.value(8));
    review.summary.dPrematurePerMin = Optional(query.value(9));
    review.summary.dBestPressure = Optional(query.value(10));
    review.reviewedCsv = query.value(11).toString().toUtf8();
    review.editsCsv = query.value(12).toString().toUtf8();
    return review;
}
