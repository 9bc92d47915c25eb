#include "TakeRecording.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <string_view>
#include <utility>
#include <vector>

#include "BeatsCsv.h"
#include "CsvRecordReader.h"
#include "PulseAnalyzer.h"
#include "PulseSummary.h"
#include "TakeSamples.h"

namespace {

// The namespace of the uuids made from a recording's SHA-256.
const QUuid RECORDING_NAMESPACE(QStringLiteral("6f1d7a52-3c2b-4e0a-9b8e-4405a1c0ffee"));
// A guided take's change of level: "# 12.345 level light".
constexpr std::string_view LEVEL_EVENT = "level ";

// The take's lines among the header's '#' lines, before the column line.
void ReadTakeHeader(const QByteArray& csv, Take& take) {
    qsizetype nStart = 0;
    while (nStart < csv.size()) {
        qsizetype nEnd = csv.indexOf('\n', nStart);
        if (nEnd < 0)
            nEnd = csv.size();
        const QString strLine = QString::fromUtf8(csv.mid(nStart, nEnd - nStart)).trimmed();
        nStart = nEnd + 1;
        if (!strLine.startsWith(u'#'))
            break;
        const QString strKey = strLine.section(u' ', 1, 1);
        const QString strValue = strLine.section(u' ', 2).trimmed();
        if (strKey == QLatin1String("take") && !QUuid(strValue).isNull())
            take.strUuid = QUuid(strValue).toString(QUuid::WithoutBraces);
        else if (strKey == QLatin1String("examination") && !QUuid(strValue).isNull())
            take.strExaminationUuid = QUuid(strValue).toString(QUuid::WithoutBraces);
        else if (strKey == QLatin1String("patient"))
            take.strPatientCode = strValue;
        else if (strKey == QLatin1String("hand") && HandFromWord(strValue))
            take.place.hand = *HandFromWord(strValue);
        else if (strKey == QLatin1String("position") && PositionFromWord(strValue))
            take.place.position = *PositionFromWord(strValue);
        else if (strKey == QLatin1String("depth") && DepthFromWord(strValue))
            take.place.depth = *DepthFromWord(strValue);
    }
}

std::optional<double> Ms(const std::optional<double>& dSeconds) {
    if (!dSeconds)
        return std::nullopt;
    return *dSeconds * 1000.0;
}

}  // namespace

QString TakeHeaderLines(const Take& take) {
    return QStringLiteral("# take %1\n# examination %2\n# patient %3\n# hand %4\n# position %5\n"
                          "# depth %6\n")
        .arg(take.strUuid, take.strExaminationUuid, take.strPatientCode,
             HandWord(take.place.hand), PositionWord(take.place.position),
             DepthWord(take.place.depth));
}

bool AddTakeFile(Take& take, const QString& strKind, const QString& strPath) {
    TakeFile file;
    file.strKind = strKind;
    file.strPath = QFileInfo(strPath).absoluteFilePath();
    if (!FileSha256(strPath, file.strSha256, file.nBytes))
        return false;
    take.files.push_back(file);
    return true;
}

bool TakeFromRecording(const QString& strCsv, Take& take, QString& strError) {
    QFile file(strCsv);
    if (!file.open(QIODevice::ReadOnly)) {
        strError = QStringLiteral("cannot read %1: %2").arg(strCsv, file.errorString());
        return false;
    }
    take.csv = file.readAll();
    file.close();
    Recording rec;
    const CsvReadResult read =
        ParseCsvRecording(std::string_view(take.csv.constData(), std::size_t(take.csv.size())), rec);
    if (!read.bOk) {
        strError = QStringLiteral("%1: not a recording: %2")
                       .arg(strCsv, QString::fromStdString(read.strError));
        return false;
    }
    if (rec.rows.empty()) {
        strError = QStringLiteral("%1: the recording holds no measurements").arg(strCsv);
        return false;
    }
    ReadTakeHeader(take.csv, take);
    const QString strSha = Sha256(take.csv);
    if (take.strUuid.isEmpty())
        take.strUuid = QUuid::createUuidV5(RECORDING_NAMESPACE, strSha).toString(QUuid::WithoutBraces);
    take.files.clear();
    take.files.push_back({QStringLiteral("csv"), QFileInfo(strCsv).absoluteFilePath(), strSha,
                          take.csv.size()});
    take.strStarted = QString::fromStdString(rec.header.strStart);

    PulseAnalyzer analyzer;
    RhythmAccumulator rhythm;
    std::vector<std::pair<double, double>> points;
    std::size_t nEvent = 0;
    QString strLevel;
    take.beats.clear();
    take.summary = TakeSummary();
    const auto takeBeat = [&](PulseBeat beat) {
        // The level pressed when the beat began.
        for (; nEvent < rec.events.size() && rec.events[nEvent].dTime <= beat.dOnset; ++nEvent) {
            const std::string_view what = rec.events[nEvent].strWhat;
            if (what.substr(0, LEVEL_EVENT.size()) == LEVEL_EVENT)
                strLevel = QString::fromStdString(std::string(what.substr(LEVEL_EVENT.size())));
        }
        beat.strLevel = strLevel.toStdString();
        std::string strRow = BeatsCsvRow(beat);
        while (!strRow.empty() && (strRow.back() == '\n' || strRow.back() == '\r')) strRow.pop_back();
        take.beats.push_back({beat.nNumber, beat.dOnset, strLevel,
                              QString::fromStdString(BeatFlagsText(beat.nFlags)),
                              QString::fromStdString(strRow)});
        rhythm.Add(beat);
        ++take.summary.nBeats;
        if (beat.IsAccepted()) {
            ++take.summary.nAccepted;
            if (beat.params[PARAM_H1])
                points.emplace_back(beat.dPressure, *beat.params[PARAM_H1]);
        }
    };
    for (const RecordRow& row : rec.rows)
        if (const PulseEvents events = analyzer.Push(row.dTime, row.wPressure, row.wSample);
            events.beat)
            takeBeat(*events.beat);
    // The last beat waits for a successor that never comes.
    if (const PulseEvents last = analyzer.Finish(); last.beat)
        takeBeat(*last.beat);
    const RhythmSummary summary = rhythm.Result();
    take.summary.dRate = summary.dMeanRate;
    take.summary.dSdnnMs = Ms(summary.dSdnn);
    take.summary.dRmssdMs = Ms(summary.dRmssd);
    take.summary.dPrematurePerMin = summary.dPrematurePerMin;
    const PressureCurve pressure = BinPressure(points);
    if (pressure.bSwept)
        take.summary.dBestPressure = pressure.dBestPressure;
    take.dDuration = rec.rows.back().dTime - rec.rows.front().dTime;
    take.dSampleRate = analyzer.Clock().HasRate() ? analyzer.Clock().Rate() : 0.0;
    take.strBeatsColumns = QString::fromLatin1(BEATS_COLUMN_LINE);
    return true;
}
