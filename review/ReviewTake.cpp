#include "ReviewTake.h"

#include <QCryptographicHash>
#include <QFile>
#include <cmath>
#include <sys/stat.h>

#include "BeatsCsv.h"
#include "CsvRecordReader.h"
#include "PulseAnalyzer.h"
#include "RecordingAnalysis.h"

namespace {

// A beats file's rate may differ from the arrivals' by what a busy machine's clock allows;
// beyond this share it was made from another recording.
constexpr double RATE_TOLERANCE = 0.05;
// A beat may end a little past the last row: the row that closed it was the last.
constexpr double END_TOLERANCE_S = 0.5;
// The clock puts the first samples before the first arrival by as long as they were held back
// (a backlog at the start): only far before it is a beat another recording's.
constexpr double START_TOLERANCE_S = 10.0;

}  // namespace

std::string FileSha256(const std::string& strPath) {
    QFile file(QString::fromStdString(strPath));
    if (!file.open(QIODevice::ReadOnly))
        return std::string();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::string();
    return hash.result().toHex().toStdString();
}

bool ReadTakeSamples(const std::string& strCsv, ReviewTake& take, std::string& strError) {
    take.strCsv = strCsv;
    CsvRecordStream stream;
    if (!stream.Open(strCsv)) {
        strError = stream.Error();
        return false;
    }
    take.header = stream.Header();
    RecordRow row{};
    RecordEvent ev;
    for (;;) {
        const CsvLineParser::Item item = stream.Next(row, ev);
        if (item == CsvLineParser::END)
            break;
        if (item == CsvLineParser::FAILED) {
            strError = stream.Error();
            return false;
        }
        if (item != CsvLineParser::ROW)
            continue;
        take.arrivals.push_back(row.dTime);
        take.samples.push_back(row.wSample);
        take.pressures.push_back(row.wPressure);
    }
    take.strWarning = stream.Warning();
    if (take.samples.size() < 2) {
        strError = "the recording holds no measurements";
        return false;
    }
    take.clock.Build(take.arrivals, 0);
    if (!(take.clock.Rate() > 0)) {
        strError = "the recording's times do not advance: it has no sample rate";
        return false;
    }
    take.summary.Build(take.samples);
    take.pressureSummary.Build(take.pressures);
    return true;
}

bool ReadTakeBeats(ReviewTake& take, BeatsSource& source, std::string& strError) {
    const std::string strBeats = BeatsPathFor(take.strCsv);
    source = BeatsSource::ANALYSE;
    struct stat st {};
    if (::stat(strBeats.c_str(), &st) != 0)
        return true;
    take.strBeatsSha256 = FileSha256(strBeats);
    BeatsTable table;
    std::string strWhy;
    if (!ReadBeatsTable(strBeats, table, strWhy)) {
        strError = "the beats file " + strWhy;
        return false;
    }
    const double dArrivalRate = ArrivalRate(take.arrivals);
    if (table.dSampleRate && dArrivalRate > 0 &&
        std::fabs(*table.dSampleRate - dArrivalRate) > RATE_TOLERANCE * dArrivalRate) {
        strError = "the beats file does not belong to the recording: its sample rate is " +
                   FixedText(*table.dSampleRate, 3) + " Hz, the recording's " +
                   FixedText(dArrivalRate, 3) + " Hz";
        return false;
    }
    for (const PulseBeat& beat : table.beats) {
        const bool bAfter = beat.dEnd > take.arrivals.back() + END_TOLERANCE_S;
        if (bAfter || beat.dOnset < take.arrivals.front() - START_TOLERANCE_S) {
            strError = "the beats file does not belong to the recording: a beat at " +
                       FixedText(beat.dOnset, 3) + " s lies " +
                       (bAfter ? "past its end at " + FixedText(take.arrivals.back(), 3)
                               : "before its start at " + FixedText(take.arrivals.front(), 3)) +
                       " s";
            return false;
        }
    }
    if (!table.IsCurrent()) {
        take.strWarning += std::string(take.strWarning.empty() ? "" : "; ") +
                           "the beats file was made by an older analysis: analysed again";
        return true;
    }
    take.beats = std::move(table);
    take.bFromBeatsFile = true;
    if (take.beats.dSampleRate)
        take.clock.Build(take.arrivals, *take.beats.dSampleRate);
    source = BeatsSource::FILE;
    return true;
}

bool AnalyseSamples(const ReviewTake& take, BeatsTable& table,
                    const std::function<void(double)>& progress, const std::atomic<bool>* pCancel) {
    PulseConfig config;
    config.dFixedRate = take.dFixedRate;
    PulseAnalyzer analyzer(config);
    table = BeatsTable();
    table.columns = CurrentBeatColumns();
    const std::size_t nRows = take.samples.size();
    const std::size_t nStep = std::max<std::size_t>(1, nRows / 100);
    // The rows in memory are the file's: fed as AnalyseRecording feeds them.
    for (std::size_t i = 0; i < nRows; ++i) {
        const PulseEvents ev = analyzer.Push(take.arrivals[i], take.pressures[i], take.samples[i]);
        if (ev.beat) {
            table.beats.push_back(*ev.beat);
            table.fields.emplace_back();
        }
        if (i % nStep == 0) {
            if (pCancel != nullptr && pCancel->load())
                return false;
            if (progress)
                progress(static_cast<double>(i) / static_cast<double>(nRows));
        }
    }
    // The beat the analysis still holds at the end is taken, as --analyse takes it.
    if (const PulseEvents last = analyzer.Finish(); last.beat) {
        table.beats.push_back(*last.beat);
        table.fields.emplace_back();
    }
    if (analyzer.Clock().Rate() > 0)
        table.dSampleRate = analyzer.Clock().Rate();
    if (progress)
        progress(1.0);
    return true;
}

void UseAnalysis(ReviewTake& take, BeatsTable&& table) {
    take.beats = std::move(table);
    take.bFromBeatsFile = false;
    if (take.beats.dSampleRate)
        take.clock.Build(take.arrivals, *take.beats.dSampleRate);
}

bool AnalyseTake(ReviewTake& take, const std::function<void(double)>& progress,
                 const std::atomic<bool>* pCancel, std::string& strError) {
    strError.clear();
    BeatsTable table;
    if (!AnalyseSamples(take, table, progress, pCancel)) {
        strError = "the analysis was stopped";
        return false;
    }
    UseAnalysis(take, std::move(table));
    return true;
}

bool OpenTake(const std::string& strCsv, ReviewTake& take, std::string& strError) {
    if (!ReadTakeSamples(strCsv, take, strError))
        return false;
    BeatsSource source = BeatsSource::ANALYSE;
    if (!ReadTakeBeats(take, source, strError))
        return false;
    if (source == BeatsSource::ANALYSE)
        return AnalyseTake(take, {}, nullptr, strError);
    return true;
}
