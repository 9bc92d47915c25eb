#include "ExaminationFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

#include "BeatsCsv.h"
#include "BeatsCsvWriter.h"
#include "EdfExport.h"
#include "PulseReport.h"
#include "ReportCollector.h"
#include "ReportFigures.h"
#include "Store.h"
#include "TakeIdentity.h"
#include "WholeFileWriter.h"

namespace {

constexpr QFileDevice::Permissions OWNER_FILE = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions OWNER_FOLDER =
    OWNER_FILE | QFileDevice::ExeOwner;

// A take analysed from its CSV as --analyse and --report do: the report's data, and the beats
// file when strBeats is given.
struct TakeAnalysis {
    bool bOk = false;
    QString strError;
    ReportInput input;
    bool bCanReport = false;
};

TakeAnalysis AnalyseTake(const QString& strCsv, const QString& strBeats,
                         const QString& strProgram) {
    TakeAnalysis result;
    PulseAnalyzer analyzer;
    ReportCollector collector;
    BeatsCsvWriter beats;
    const std::string program = strProgram.toStdString();
    const bool bBeats = !strBeats.isEmpty();
    // Whole, as --analyse writes it: an export made again into the same folder replaces it.
    if (bBeats && !beats.OpenWhole(QFile::encodeName(strBeats).toStdString(), program,
                                   {QFile::encodeName(strCsv).toStdString()})) {
        result.strError = QString::fromStdString(beats.Error());
        return result;
    }
    const RecordingAnalysis analysis = AnalyseRecording(
        QFile::encodeName(strCsv).toStdString(), analyzer,
        [&](const RecordRow& row, const PulseEvents& events) {
            collector.Add(row.dTime, row.wSample, events);
            if (bBeats && events.beat)
                beats.Add(*events.beat, analyzer.Clock());
        });
    if (!analysis.bOk) {
        result.strError = QString::fromStdString(analysis.strError);
        return result;
    }
    // The last beat waits for a successor that never comes.
    if (const PulseEvents last = analyzer.Finish(); last.beat) {
        collector.AddBeat(*last.beat);
        if (bBeats)
            beats.Add(*last.beat, analyzer.Clock());
    }
    if (bBeats && !beats.Close(analyzer.Clock())) {
        result.strError = QString::fromStdString(beats.Error());
        return result;
    }
    result.input = collector.Build(analyzer);
    result.input.strStart = QString::fromStdString(analysis.header.strStart);
    result.input.strPort = QString::fromStdString(analysis.header.strPort);
    result.input.strProgram = strProgram;
    result.bCanReport = collector.CanReport();
    result.bOk = true;
    return result;
}

// Whole or absent, readable by its owner only, never through a link or into a FIFO.
bool WritePrivate(const QString& strPath, const QByteArray& data, QString& strError) {
    WholeFileWriter file;
    if (!file.Open(QFile::encodeName(strPath).toStdString()) ||
        !file.Write(data.constData(), static_cast<std::size_t>(data.size())) || !file.Commit()) {
        strError = QString::fromLocal8Bit(file.Error().c_str());
        return false;
    }
    return true;
}

ExaminationTakeFigures FiguresOf(const Take& take, const ReportInput& input) {
    const ReportFigures figures = ComputeFigures(input);
    ExaminationTakeFigures f;
    f.strHand = HandWord(take.place.hand);
    f.strPosition = PositionWord(take.place.position);
    f.strDepth = DepthWord(take.place.depth);
    f.strStarted = take.strStarted;
    f.nBeats = figures.nBeats;
    f.nAccepted = figures.nAccepted;
    f.dRate = figures.rhythm.dMeanRate;
    f.params = figures.params;
    if (figures.pressure.bSwept)
        f.dBestPressure = figures.pressure.dBestPressure;
    f.levels = figures.levels;
    f.average = input.average;
    return f;
}

QString CsvField(QString strText) {
    if (strText.contains(u',') || strText.contains(u'"') || strText.contains(u'\n')) {
        strText.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return u'"' + strText + u'"';
    }
    return strText;
}

QString Number(const std::optional<double>& dValue, int nDecimals) {
    return dValue ? QString::number(*dValue, 'f', nDecimals) : QString();
}

}  // namespace

bool LoadExamination(Store& store, const QString& strUuid, StoredExamination& visit,
                     QString& strError) {
    std::optional<Examination> examination = store.FindExamination(strUuid);
    // The number --takes lists an examination by stands for it too.
    bool bNumber = false;
    const qint64 nId = strUuid.toLongLong(&bNumber);
    for (const Patient& patient : bNumber && !examination ? store.FindPatients(QString())
                                                          : std::vector<Patient>())
        for (const Examination& of : store.ExaminationsOf(patient.nId))
            if (of.nId == nId)
                examination = of;
    if (!examination) {
        strError = store.Error().isEmpty()
                       ? QStringLiteral("no examination %1 in the store").arg(strUuid)
                       : store.Error();
        return false;
    }
    visit.examination = *examination;
    bool bFound = false;
    for (const Patient& patient : store.FindPatients(QString()))
        if (patient.nId == examination->nPatientId) {
            visit.patient = patient;
            bFound = true;
        }
    if (!bFound) {
        strError = store.Error().isEmpty()
                       ? QStringLiteral("the patient of examination %1 is not in the store")
                             .arg(strUuid)
                       : store.Error();
        return false;
    }
    std::vector<TakeListRow> rows = store.ListTakes(visit.patient.strCode);
    if (!store.Error().isEmpty()) {
        strError = store.Error();
        return false;
    }
    std::reverse(rows.begin(), rows.end());  // oldest first
    visit.takes.clear();
    for (const TakeListRow& row : rows) {
        if (row.nExamination != examination->nId)
            continue;
        std::optional<Take> take = store.LoadTake(row.strTake, true);
        if (!take) {
            strError = store.Error().isEmpty()
                           ? QStringLiteral("take %1 cannot be read").arg(row.strTake)
                           : store.Error();
            return false;
        }
        visit.takes.push_back(std::move(*take));
    }
    return true;
}

bool ExaminationReportOf(const StoredExamination& visit, const QString& strProgram,
                         ExaminationReportInput& input, QString& strError) {
    input.identity = ReportIdentityOf(visit.patient, visit.examination, TakePlace());
    input.identity.strHand.clear();
    input.identity.strPosition.clear();
    input.identity.strDepth.clear();
    input.strConditions = visit.examination.strConditions;
    input.strPatientNotes = visit.patient.strNotes;
    input.strProgram = strProgram;
    // The takes' CSVs go to a private folder of the system's only while they are analysed.
    QTemporaryDir temp;
    if (!temp.isValid()) {
        strError = QStringLiteral("cannot make a temporary folder: %1").arg(temp.errorString());
        return false;
    }
    for (const Take& take : visit.takes) {
        const QString strCsv = temp.filePath(take.strUuid + QStringLiteral(".csv"));
        if (!WritePrivate(strCsv, take.csv, strError))
            return false;
        const TakeAnalysis analysis = AnalyseTake(strCsv, QString(), strProgram);
        QFile::remove(strCsv);
        if (!analysis.bOk) {
            strError = QStringLiteral("take %1: %2").arg(take.strUuid, analysis.strError);
            return false;
        }
        input.takes.push_back(FiguresOf(take, analysis.input));
    }
    return true;
}

ExaminationExport ExportExamination(const StoredExamination& visit, const QString& strFolder,
                               bool bAnonymise, const QString& strProgram) {
    ExaminationExport result;
    QDir folder(strFolder);
    if (!folder.exists() && !QDir().mkpath(strFolder)) {
        result.strError = QStringLiteral("cannot create the folder %1").arg(strFolder);
        return result;
    }
    if (!QFile::setPermissions(strFolder, OWNER_FOLDER)) {
        result.strError = QStringLiteral("cannot make the folder %1 private").arg(strFolder);
        return result;
    }
    const Patient patient = bAnonymise ? Anonymised(visit.patient) : visit.patient;
    const EdfIdentity edfIdentity = EdfIdentityOf(patient, visit.examination);
    QString strSummary = QStringLiteral(
        "take,examination,patient,started,hand,position,depth,duration_s,beats,accepted,rate_bpm,"
        "best_pressure,state,csv,edf,beats_file,report\n");
    int nTake = 0;
    for (const Take& take : visit.takes) {
        const QString strBase =
            QStringLiteral("take-%1-%2-%3-%4")
                .arg(++nTake, 2, 10, QLatin1Char('0'))
                .arg(HandWord(take.place.hand), PositionWord(take.place.position),
                     DepthWord(take.place.depth));
        const QString strCsv = folder.filePath(strBase + QStringLiteral(".csv"));
        const QString strBeats =
            QFile::decodeName(BeatsPathFor(QFile::encodeName(strCsv).toStdString()).c_str());
        const QString strEdf = folder.filePath(strBase + QStringLiteral(".edf"));
        const QString strPdf = folder.filePath(strBase + QStringLiteral(".pdf"));
        if (!WritePrivate(strCsv, take.csv, result.strError))
            return result;
        result.written << strCsv;
        TakeAnalysis analysis = AnalyseTake(strCsv, strBeats, strProgram);
        if (!analysis.bOk) {
            result.strError = QStringLiteral("%1: %2").arg(strCsv, analysis.strError);
            return result;
        }
        QFile::setPermissions(strBeats, OWNER_FILE);
        result.written << strBeats;
        const EdfExportResult edf = ExportCsvToEdf(QFile::encodeName(strCsv).toStdString(),
                                                   QFile::encodeName(strEdf).toStdString(),
                                                   &edfIdentity);
        if (edf.bOk) {
            QFile::setPermissions(strEdf, OWNER_FILE);
            result.written << strEdf;
        } else if (!edf.bNoData) {
            result.strError = QString::fromStdString(edf.strError);
            return result;
        }
        ExaminationTakeFigures figures = FiguresOf(take, analysis.input);
        bool bReport = false;
        if (analysis.bCanReport) {
            ReportInput& input = analysis.input;
            input.strSource = strCsv;
            input.identity = ReportIdentityOf(patient, visit.examination, take.place);
            QString strError;
            if (!WritePulseReport(input, strPdf, &strError)) {
                result.strError = QStringLiteral("cannot write %1: %2").arg(strPdf, strError);
                return result;
            }
            QFile::setPermissions(strPdf, OWNER_FILE);
            result.written << strPdf;
            bReport = true;
        }
        const QStringList fields = {
            take.strUuid, visit.examination.strUuid, CsvField(patient.strCode),
            take.strStarted, HandWord(take.place.hand), PositionWord(take.place.position),
            DepthWord(take.place.depth), QString::number(take.dDuration, 'f', 3),
            QString::number(figures.nBeats), QString::number(figures.nAccepted),
            Number(figures.dRate, 1), Number(figures.dBestPressure, 0), TakeStateWord(take.state),
            QFileInfo(strCsv).fileName(), edf.bOk ? QFileInfo(strEdf).fileName() : QString(),
            QFileInfo(strBeats).fileName(), bReport ? QFileInfo(strPdf).fileName() : QString()};
        strSummary += fields.join(u',') + u'\n';
    }
    const QString strTakes = folder.filePath(QStringLiteral("takes.csv"));
    if (!WritePrivate(strTakes, strSummary.toUtf8(), result.strError))
        return result;
    result.written << strTakes;
    result.bOk = true;
    return result;
}
