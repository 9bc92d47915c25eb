#include "StoredTake.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <utility>
#include <vector>

#include "BeatsCsv.h"
#include "Store.h"
#include "StoredReviewFiles.h"
#include "TakeSamples.h"
#include "WholeFile.h"

namespace {

// The header is a few dozen lines; a file that has none in this many is no take.
constexpr int HEADER_LINES_MOST = 200;

std::string Local(const QString& strPath) {
    return QFile::encodeName(strPath).toStdString();
}

// The take's own recording, if it is still where it was written and unchanged.
QString OwnRecording(const Take& take) {
    for (const TakeFile& file : take.files) {
        if (file.strKind != QLatin1String("csv") || !QFileInfo::exists(file.strPath))
            continue;
        QString strSha;
        qint64 nBytes = 0;
        if (FileSha256(file.strPath, strSha, nBytes) && strSha == file.strSha256)
            return file.strPath;
    }
    return {};
}

// The beats file of the stored rows, as the analysis that stored them wrote it.
QByteArray BeatsFile(const Take& take) {
    QByteArray text = "# program Korvell (from the store)\n";
    if (take.dSampleRate > 0)
        text += "# sample_rate " + QByteArray::number(take.dSampleRate, 'f', 3) + " Hz\n";
    text += take.strBeatsColumns.toUtf8() + '\n';
    for (const BeatRow& row : take.beats) text += row.strLine.toUtf8() + '\n';
    return text;
}

}  // namespace

QString TakeUuidOf(const QString& strCsv) {
    QFile file(strCsv);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (int n = 0; n < HEADER_LINES_MOST && !file.atEnd(); ++n) {
        const QByteArray line = file.readLine(1024).trimmed();
        if (!line.startsWith('#'))
            break;
        if (line.startsWith("# take ")) {
            const QUuid uuid(QString::fromLatin1(line.mid(7).trimmed()));
            return uuid.isNull() ? QString() : uuid.toString(QUuid::WithoutBraces);
        }
    }
    return {};
}

bool PrepareStoredTake(Store& store, const QString& strUuid, const QString& strFolder,
                       QString& strCsv, QString& strError) {
    const std::optional<Take> take = store.LoadTake(strUuid);
    if (!take) {
        strError = store.Error().isEmpty() ? QStringLiteral("no take %1 in the store").arg(strUuid)
                                           : store.Error();
        return false;
    }
    strCsv = OwnRecording(*take);
    std::vector<std::pair<std::string, std::string>> files;
    if (strCsv.isEmpty()) {
        if (take->csv.isEmpty()) {
            strError = QStringLiteral("the store holds no samples of the take %1").arg(strUuid);
            return false;
        }
        // Named by the uuid as a uuid reads, whatever text a shared database holds for it, so
        // the name never leaves the folder.
        const QUuid id(strUuid);
        strCsv = QDir(strFolder).filePath(
            (id.isNull() ? QStringLiteral("take") : id.toString(QUuid::WithoutBraces)) +
            QStringLiteral(".csv"));
        files.emplace_back(Local(strCsv), take->csv.toStdString());
        if (!take->beats.empty() && !take->strBeatsColumns.isEmpty())
            files.emplace_back(BeatsPathFor(Local(strCsv)), BeatsFile(*take).toStdString());
    }
    const std::optional<TakeReview> review = store.LoadReview(strUuid);
    if (!review && !store.Error().isEmpty()) {
        strError = store.Error();
        return false;
    }
    const long nHere = files.empty() ? EditsSavedBeside(strCsv) : 0;
    if (review && nHere >= 0 && review->nEdits > nHere) {
        files.emplace_back(Local(ReviewedFileOf(strCsv)), review->reviewedCsv.toStdString());
        files.emplace_back(Local(EditsFileOf(strCsv)), review->editsCsv.toStdString());
    }
    std::string strWhy;
    if (!files.empty() && !WriteWholeFiles(files, strWhy)) {
        strError = QString::fromStdString(strWhy);
        return false;
    }
    return true;
}

bool SaveStoredReview(Store& store, const QString& strUuid, const ReviewSession& session,
                      QString& strError) {
    TakeReview review;
    if (!ReviewForStore(session, review, strError))
        return false;
    if (!store.SaveReview(strUuid, review)) {
        strError = store.Error();
        return false;
    }
    return true;
}
