#include "StoredReviewFiles.h"

#include <QFile>
#include <QFileInfo>
#include <vector>

#include "ReviewFiles.h"
#include "ReviewSession.h"
#include "StoredTake.h"

namespace {

bool ReadAll(const QString& strPath, QByteArray& bytes) {
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

}  // namespace

QString ReviewedFileOf(const QString& strCsv) {
    return QFile::decodeName(ReviewedPathFor(QFile::encodeName(strCsv).toStdString()).c_str());
}

QString EditsFileOf(const QString& strCsv) {
    return QFile::decodeName(EditsPathFor(QFile::encodeName(strCsv).toStdString()).c_str());
}

long EditsSavedBeside(const QString& strCsv) {
    const QString strEdits = EditsFileOf(strCsv);
    if (!QFileInfo::exists(strEdits))
        return 0;
    std::vector<BeatEdit> edits;
    std::string strWhy;
    // A file that cannot be read is kept: it counts as more than any.
    if (!ReadEdits(QFile::encodeName(strEdits).toStdString(), edits, strWhy))
        return -1;
    return static_cast<long>(edits.size());
}

bool ReviewForStore(const ReviewSession& session, TakeReview& review, QString& strError) {
    review = TakeReview();
    const QString strCsv = QFile::decodeName(session.Take().strCsv.c_str());
    const QString strReviewed = ReviewedFileOf(strCsv);
    const QString strEdits = EditsFileOf(strCsv);
    if (!ReadAll(strReviewed, review.reviewedCsv) || !ReadAll(strEdits, review.editsCsv)) {
        strError = QStringLiteral("the saved review cannot be read back");
        return false;
    }
    const std::vector<BeatEdit>& edits = session.Edits();
    review.nEdits = static_cast<long>(edits.size());
    review.strReviewedBy =
        QString::fromStdString(edits.empty() ? SystemUser() : edits.back().strUser);
    review.strReviewedAt = QString::fromStdString(UtcNow());
    TakeSummary& s = review.summary;
    for (const ReviewedBeat& rb : session.Beats()) {
        review.nChanged += rb.nMarks != 0 ? 1 : 0;
        s.nBeats += rb.IsRejected() ? 0 : 1;
        s.nAccepted += rb.IsCounted() ? 1 : 0;
    }
    const TakeFigures figures = session.Figures();
    s.dRate = figures.rhythm.dMeanRate;
    if (figures.rhythm.dSdnn)
        s.dSdnnMs = *figures.rhythm.dSdnn * 1000.0;
    if (figures.rhythm.dRmssd)
        s.dRmssdMs = *figures.rhythm.dRmssd * 1000.0;
    s.dPrematurePerMin = figures.rhythm.dPrematurePerMin;
    if (figures.pressure.bSwept)
        s.dBestPressure = figures.pressure.dBestPressure;
    return true;
}
