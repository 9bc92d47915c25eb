#include "EdfExport.h"

#include <edflib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "BeatsCsv.h"
#include "BeatsFileReader.h"
#include "CsvRecordReader.h"
#include "EdfFile.h"
#include "EdfTimeAxis.h"

namespace {

enum Signal { SIGNAL_PRESSURE, SIGNAL_PULSE, SIGNAL_COUNT };
const char* const SIGNAL_LABELS[SIGNAL_COUNT] = {"Pressure", "Pulse"};

// The raw values 0..65535 map one to one onto the 16-bit digital range: gain 1, offset
// 32768, so a reader's physical value is the sensor's value exactly.
constexpr int DIGITAL_MIN = -32768;
constexpr int DIGITAL_MAX = 32767;
constexpr double PHYSICAL_MIN = 0;
constexpr double PHYSICAL_MAX = 65535;
constexpr int RAW_TO_DIGITAL = 32768;
// Annotation onsets and durations are in units of 100 microseconds.
constexpr double ANNOTATION_UNITS_PER_SECOND = 10000.0;
constexpr int MAX_ANNOTATION_SIGNALS = 64;
// Annotations beside the events, the beats and the gaps: the rate when the header has no room
// for it, and the padding of the last record.
constexpr long long OTHER_ANNOTATIONS = 2;
constexpr int LONGEST_RECORD_SECONDS = 60;
// A pulse beats at most about 4 times a second (240 a minute); a beats file holding more than
// that over the recording, and a few at its ends, is no beats file of this recording.
constexpr double MOST_BEATS_PER_SECOND = 4;
constexpr long MOST_BEATS_AT_ENDS = 4;
// The fill of the gaps together is at most the time measured, or an hour when that is more: a
// file is never much larger than its data.
constexpr double LEAST_FILL_ALLOWED_S = 3600;
// The hour is of a sensor's samples: its line carries at most 2,844 data replies a second
// (256000 baud, 9 bytes a reply), whatever rate a damaged file's times make up.
constexpr double MOST_SENSOR_RATE = 2844;
// The recording field is 80 characters; EDFlib fills it with "Startdate 14-DEC-2026 X X
// Korvell " before the text of our own.
constexpr std::size_t RECORDING_FIELD_CHARS = 80;
constexpr std::size_t RECORDING_FIELD_TAKEN = 34;
constexpr char EQUIPMENT[] = "Korvell";
// EDF+'s own stand-in for a start that is not known.
constexpr int UNKNOWN_START[6] = {1985, 1, 1, 0, 0, 0};

// What failed, for a trace and standard error, and the reason alone, for a sentence of the
// program's own in the user's language.
struct Failure {
    std::string strError;
    std::string strReason;
    bool Set(const std::string& what, const std::string& path, int nErrno) {
        strReason = std::strerror(nErrno);
        strError = what + " " + path + ": " + strReason;
        return false;
    }
    bool Set(const std::string& strWhat) {
        strError = strReason = strWhat;
        return false;
    }
    bool Set(const EdfFile& file) {
        strError = file.Error();
        strReason = file.Reason();
        return false;
    }
};

// "2026-12-14T09:45:12+01:00": the local date and time of the start (EDF has no zone).
bool ParseStart(const std::string& strStart, int (&v)[6]) {
    return std::sscanf(strStart.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &v[0], &v[1], &v[2], &v[3],
                       &v[4], &v[5]) == 6 &&
           v[0] >= 1985 && v[0] <= 2084;
}

long long Units(double dSeconds) {
    // A beat's onset comes from a file of its own: held to the times a recording can have.
    return std::llround(std::clamp(dSeconds, 0.0, LARGEST_RECORD_TIME_S) *
                        ANNOTATION_UNITS_PER_SECOND);
}

// What the first pass finds: the time axis and how many annotations the file will carry.
struct Survey {
    EdfTimeAxis axis;
    RecordHeader header;
    long long nRows = 0;
    double dFirst = 0;
    double dLast = 0;
    long nEvents = 0;
    long nBeats = 0;
    long nFirstAccepted = -1;

    long long Records() const {
        return (axis.SampleCount() + axis.nSamplesPerRecord - 1) / axis.nSamplesPerRecord;
    }
    long long Annotations() const {
        return nEvents + nBeats + static_cast<long long>(axis.fills.size()) + OTHER_ANNOTATIONS;
    }
};

bool SurveyCsv(CsvRecordStream& csv, EdfTimeAxisBuilder& builder, Survey& survey,
               Failure& failure) {
    RecordRow row{};
    RecordEvent ev;
    for (;;) {
        switch (csv.Next(row, ev)) {
            case CsvLineParser::ROW:
                builder.AddRow(row.dTime);
                if (survey.nRows++ == 0)
                    survey.dFirst = row.dTime;
                survey.dLast = row.dTime;
                break;
            case CsvLineParser::EVENT:
                ++survey.nEvents;
                break;
            case CsvLineParser::END:
                survey.header = csv.Header();
                return true;
            default:
                return failure.Set(csv.Error());
        }
    }
}

// How many beats, and the first the analysis accepted (-1: none); refused when there are more
// than a pulse can have over the recording.
bool SurveyBeats(const std::string& strBeats, Survey& survey, Failure& failure) {
    BeatsFileReader beats;
    BeatOnset beat{};
    if (!beats.Open(strBeats))
        return true;
    for (; beats.Next(beat); ++survey.nBeats)
        if (beat.bAccepted && survey.nFirstAccepted < 0)
            survey.nFirstAccepted = survey.nBeats;
    const double dSpan = survey.dLast - survey.dFirst;
    const long nMost = static_cast<long>(MOST_BEATS_PER_SECOND * dSpan) + MOST_BEATS_AT_ENDS;
    if (survey.nBeats <= nMost)
        return true;
    return failure.Set(strBeats + ": " + std::to_string(survey.nBeats) + " beats in " +
                       FormatDecimal(dSpan, 3) + " s, more than a pulse can have (at most " +
                       std::to_string(nMost) + "), no EDF+ written");
}

// The time axis with records short enough that every annotation has its place: each record
// holds one for each annotation signal, and there are at most 64 of those.
bool ChooseAxis(EdfTimeAxisBuilder& builder, Survey& survey, Failure& failure) {
    for (int nLongest = LONGEST_RECORD_SECONDS;;) {
        survey.axis = builder.Finish(nLongest);
        const EdfTimeAxis& axis = survey.axis;
        if (axis.nRows < 2 || axis.nSamplesPerRecord <= 0)
            return true;
        const long long nRoom = survey.Records() * MAX_ANNOTATION_SIGNALS;
        if (survey.Annotations() <= nRoom)
            return true;
        if (axis.nRecordSeconds <= 1)
            return failure.Set(std::to_string(survey.Annotations()) +
                               " events, beats and gaps to annotate, more than an EDF+ of " +
                               std::to_string(survey.Records()) + " records holds (" +
                               std::to_string(nRoom) + "), no EDF+ written");
        const double dShorter =
            axis.nRecordSeconds * static_cast<double>(nRoom) / static_cast<double>(survey.Annotations());
        nLongest = std::clamp(static_cast<int>(dShorter), 1, axis.nRecordSeconds - 1);
    }
}

// The fill of all gaps together stays within what the data can account for; refused at the
// row after the gap that would take it further.
bool CheckFill(const Survey& survey, Failure& failure) {
    const EdfTimeAxis& axis = survey.axis;
    const double dMeasured = static_cast<double>(axis.nRows) / axis.dRate;
    const double dAllowed =
        std::max(dMeasured * axis.EdfRate(),
                 LEAST_FILL_ALLOWED_S * std::min(axis.EdfRate(), MOST_SENSOR_RATE));
    long long nFilled = 0;
    for (const EdfGapFill& fill : axis.fills) {
        nFilled += fill.nSamples;
        const double dFilled = static_cast<double>(nFilled) / axis.EdfRate();
        if (static_cast<double>(nFilled) > dAllowed)
            return failure.Set(
                "row " + std::to_string(fill.nRow + 1) + ": a gap of " +
                FormatDecimal(static_cast<double>(fill.nSamples) / axis.EdfRate(), 3) +
                " s takes the EDF+'s fill to " + FormatDecimal(dFilled, 3) +
                " s, more than the " + FormatDecimal(dMeasured, 3) +
                " s measured or an hour, no EDF+ written");
    }
    return true;
}

// The patient field (code, sex, birth date, name) and the recording field's examination code
// and operator of a take.
bool SetIdentity(int handle, const EdfIdentity& identity) {
    const EdfHeaderFields fields = EdfFieldsOf(identity);
    if (edf_set_patientcode(handle, fields.strCode.c_str()) != 0 ||
        edf_set_patientname(handle, fields.strName.c_str()) != 0 ||
        edf_set_admincode(handle, fields.strExamination.c_str()) != 0 ||
        edf_set_technician(handle, fields.strOperator.c_str()) != 0)
        return false;
    if ((identity.strSex == "M" || identity.strSex == "F") &&
        edf_set_gender(handle, identity.strSex == "M" ? 1 : 0) != 0)
        return false;
    return identity.nBirthYear <= 0 ||
           edf_set_birthdate(handle, identity.nBirthYear, identity.nBirthMonth,
                             identity.nBirthDay) == 0;
}

bool SetUp(int handle, const Survey& survey, const EdfIdentity& identity,
           const std::string& strRecording, std::vector<std::string>& warnings) {
    const EdfTimeAxis& axis = survey.axis;
    for (int s = 0; s < SIGNAL_COUNT; ++s) {
        if (edf_set_samplefrequency(handle, s, static_cast<int>(axis.nSamplesPerRecord)) != 0 ||
            edf_set_digital_minimum(handle, s, DIGITAL_MIN) != 0 ||
            edf_set_digital_maximum(handle, s, DIGITAL_MAX) != 0 ||
            edf_set_physical_minimum(handle, s, PHYSICAL_MIN) != 0 ||
            edf_set_physical_maximum(handle, s, PHYSICAL_MAX) != 0 ||
            edf_set_label(handle, s, SIGNAL_LABELS[s]) != 0 ||
            edf_set_physical_dimension(handle, s, "") != 0)
            return false;
    }
    if (axis.nRecordSeconds != 1 &&
        edf_set_datarecord_duration(handle, axis.nRecordSeconds * 100000) != 0)
        return false;
    int start[6];
    if (!ParseStart(survey.header.strStart, start)) {
        std::copy(std::begin(UNKNOWN_START), std::end(UNKNOWN_START), start);
        warnings.push_back(
            "no start time in the recording (a '# start' line): the EDF+ says "
            "1985-01-01 00:00:00, EDF+'s mark of a start not known");
    }
    if (edf_set_startdatetime(handle, start[0], start[1], start[2], start[3], start[4], start[5]) !=
        0)
        return false;
    edf_set_equipment(handle, EQUIPMENT);
    if (!identity.IsEmpty() && !SetIdentity(handle, identity))
        return false;
    if (!strRecording.empty())
        edf_set_recording_additional(handle, strRecording.c_str());
    const long long nRecords = survey.Records();
    // Each record carries as many annotations as there are annotation signals.
    const long long nAnnotations = survey.Annotations();
    const int nAnnotSignals = static_cast<int>(
        std::clamp<long long>((nAnnotations + nRecords - 1) / nRecords, 1, MAX_ANNOTATION_SIGNALS));
    return edf_set_number_of_annotation_signals(handle, nAnnotSignals) == 0;
}

// Gathers the samples of one data record and hands each signal's to EDFlib when it is full.
class RecordBuffer {
public:
    RecordBuffer(int handle, long nSamples)
        : m_handle(handle),
          m_pressure(static_cast<std::size_t>(nSamples)),
          m_pulse(static_cast<std::size_t>(nSamples)) {}
    bool Add(std::uint16_t wPressure, std::uint16_t wPulse) {
        m_pressure[m_nFill] = static_cast<short>(wPressure - RAW_TO_DIGITAL);
        m_pulse[m_nFill] = static_cast<short>(wPulse - RAW_TO_DIGITAL);
        ++m_nWritten;
        if (++m_nFill < m_pressure.size())
            return true;
        m_nFill = 0;
        errno = 0;
        return edfwrite_digital_short_samples(m_handle, m_pressure.data()) == 0 &&
               edfwrite_digital_short_samples(m_handle, m_pulse.data()) == 0;
    }
    // Samples of each signal handed over so far.
    long long Written() const { return m_nWritten; }
    // Samples still needed to complete the last record.
    long long Missing() const {
        return m_nFill == 0 ? 0 : static_cast<long long>(m_pressure.size() - m_nFill);
    }

private:
    int m_handle;
    std::vector<short> m_pressure;
    std::vector<short> m_pulse;
    std::size_t m_nFill = 0;
    long long m_nWritten = 0;
};

class EdfWriter {
public:
    EdfWriter(int handle, const EdfTimeAxis& axis, std::string strPath)
        : m_handle(handle),
          m_axis(axis),
          m_buffer(handle, axis.nSamplesPerRecord),
          m_strPath(std::move(strPath)) {}

    // The second pass: the rows with the gaps filled, the events where they happened.
    bool WriteCsv(CsvRecordStream& csv, Failure& failure) {
        RecordRow row{};
        RecordEvent ev;
        long long nRow = 0;
        std::size_t nFill = 0;
        for (;;) {
            switch (csv.Next(row, ev)) {
                case CsvLineParser::ROW:
                    if (nFill < m_axis.fills.size() && m_axis.fills[nFill].nRow == nRow)
                        if (!Fill(m_axis.fills[nFill++].nSamples, FILL_GAP))
                            return WriteFailed(failure);
                    m_last = row;
                    if (!m_buffer.Add(row.wPressure, row.wSample))
                        return WriteFailed(failure);
                    ++nRow;
                    break;
                case CsvLineParser::EVENT:
                    Annotate(m_axis.EdfTime(ev.dTime), -1, ev.strWhat);
                    break;
                case CsvLineParser::END:
                    // The last record is filled up to its end with the last measurement.
                    return Fill(m_buffer.Missing(), FILL_PADDING) || WriteFailed(failure);
                default:
                    return failure.Set(csv.Error());
            }
        }
    }

    void Annotate(double dOnset, double dDuration, const std::string& strText) {
        edfwrite_annotation_utf8(m_handle, Units(dOnset), dDuration < 0 ? -1 : Units(dDuration),
                                 strText.c_str());
    }

private:
    enum FillKind { FILL_GAP, FILL_PADDING };
    // Samples not measured, the last measurement repeated, marked by an annotation; a gap's
    // gives its length.
    bool Fill(long long nSamples, FillKind kind) {
        if (nSamples <= 0)
            return true;
        const double dRate = m_axis.EdfRate();
        const double dStart = static_cast<double>(m_buffer.Written()) / dRate;
        const double dLength = static_cast<double>(nSamples) / dRate;
        Annotate(dStart, dLength,
                 kind == FILL_GAP ? "gap, not measured: " + FormatDecimal(dLength, 3) + " s"
                                  : std::string("padding, not measured"));
        for (long long i = 0; i < nSamples; ++i)
            if (!m_buffer.Add(m_last.wPressure, m_last.wSample))
                return false;
        return true;
    }
    bool WriteFailed(Failure& failure) const {
        return failure.Set("cannot write", m_strPath, errno != 0 ? errno : EIO);
    }

    int m_handle;
    const EdfTimeAxis& m_axis;
    RecordBuffer m_buffer;
    std::string m_strPath;
    RecordRow m_last{};
};

// The rate as measured, in the header's recording field when it fits there whole, else as an
// annotation at the start: a number cut short would read as another number.
std::string RateText(double dRate, bool bFixed) {
    return "rate " + FormatDecimal(dRate, 3) + (bFixed ? " Hz fixed" : " Hz measured");
}

// Biosig, and the viewers built on it, take a text for one they met before when it begins
// that one: a "beat" after a "beat?" would read as "beat?". The first accepted beat is stored
// first, wherever it lies; readers place annotations by their onsets, not by their order.
// At most nMost: the file has room for the beats the survey counted, no more.
long AnnotateBeats(EdfWriter& writer, const EdfTimeAxis& axis, const std::string& strBeats,
                   long nFirstAccepted, long nMost, std::vector<std::string>& warnings) {
    long n = 0;
    const auto annotate = [&](const BeatOnset& beat) {
        writer.Annotate(axis.EdfTime(beat.dOnset), -1,
                        beat.bAccepted ? "beat" : beat.bPremature ? "premature" : "beat?");
        ++n;
    };
    BeatOnset beat{};
    BeatsFileReader first;
    if (nFirstAccepted > 0 && first.Open(strBeats)) {
        for (long i = 0; first.Next(beat); ++i) {
            if (i == nFirstAccepted) {
                annotate(beat);
                break;
            }
        }
    }
    BeatsFileReader beats;
    if (beats.Open(strBeats))
        for (long i = 0; n < nMost && beats.Next(beat); ++i)
            if (nFirstAccepted <= 0 || i != nFirstAccepted)
                annotate(beat);
    if (!beats.Error().empty())
        warnings.push_back(beats.Error());
    if (!beats.Warning().empty())
        warnings.push_back(beats.Warning());
    return n;
}

bool Convert(const std::string& strCsv, const std::string& strEdf, const EdfIdentity* pIdentity,
             double dFixedRate, EdfExportResult& result, Failure& failure) {
    CsvRecordStream csv;
    Survey survey;
    EdfTimeAxisBuilder builder(dFixedRate);
    if (!csv.Open(strCsv))
        return failure.Set(csv.Error());
    if (!SurveyCsv(csv, builder, survey, failure))
        return false;
    if (!csv.Warning().empty())
        result.warnings.push_back(csv.Warning());
    const std::string strBeats = BeatsPathFor(strCsv);
    if (survey.nRows >= 2 &&
        (!SurveyBeats(strBeats, survey, failure) || !ChooseAxis(builder, survey, failure)))
        return false;
    const EdfTimeAxis& axis = survey.axis;
    result.nRows = survey.nRows;
    if (axis.nRows < 2 || axis.nSamplesPerRecord <= 0) {
        result.bNoData = true;
        return failure.Set(axis.nRows < 2 ? "fewer than two measurements, no EDF+ written"
                                          : "the measurements span no time, no EDF+ written");
    }
    if (!CheckFill(survey, failure))
        return false;

    const EdfIdentity identity =
        pIdentity != nullptr ? *pIdentity : EdfIdentityOfTake(survey.header.strExtraLines);
    const std::string rate = RateText(axis.dRate, dFixedRate > 0);
    bool bRateFits = RECORDING_FIELD_TAKEN + rate.size() <= RECORDING_FIELD_CHARS;
    if (!identity.IsEmpty()) {
        const EdfHeaderFields fields = EdfFieldsOf(identity);
        bRateFits = RecordingFieldTaken(fields.strExamination, fields.strOperator, EQUIPMENT) +
                        rate.size() <= EDF_RECORDING_ROOM;
    }
    EdfFile file;
    if (!file.Create(strEdf, {strCsv, strBeats}, SIGNAL_COUNT))
        return failure.Set(file);
    if (!SetUp(file.Handle(), survey, identity, bRateFits ? rate : std::string(), result.warnings))
        return failure.Set("cannot set up the EDF+ header of " + strEdf);
    EdfWriter writer(file.Handle(), axis, strEdf);
    if (!bRateFits)
        writer.Annotate(0, -1, rate);
    if (!csv.Rewind())
        return failure.Set(csv.Error());
    if (!writer.WriteCsv(csv, failure))
        return false;
    result.nBeats = AnnotateBeats(writer, axis, strBeats, survey.nFirstAccepted, survey.nBeats,
                                  result.warnings);
    if (!file.Commit())
        return failure.Set(file);
    result.bOk = true;
    result.dRate = axis.dRate;
    result.dEdfRate = axis.EdfRate();
    result.nGaps = static_cast<int>(axis.fills.size());
    for (const EdfGapFill& fill : axis.fills)
        result.dGapSeconds += static_cast<double>(fill.nSamples) / axis.EdfRate();
    return true;
}

}  // namespace

std::string EdfPathFor(const std::string& strCsvPath) {
    const std::string ext = ".csv";
    if (strCsvPath.size() > ext.size() &&
        strCsvPath.compare(strCsvPath.size() - ext.size(), ext.size(), ext) == 0)
        return strCsvPath.substr(0, strCsvPath.size() - ext.size()) + ".edf";
    return strCsvPath + ".edf";
}

EdfExportResult ExportCsvToEdf(const std::string& strCsv, const std::string& strEdf,
                               const EdfIdentity* pIdentity, double dFixedRate) {
    // EDFlib keeps its open files in one table of its own: one conversion at a time.
    static std::mutex s_edflib;
    const std::lock_guard<std::mutex> lock(s_edflib);
    EdfExportResult result;
    Failure failure;
    if (!Convert(strCsv, strEdf, pIdentity, dFixedRate, result, failure)) {
        result.strError = failure.strError;
        result.strReason = failure.strReason;
    }
    return result;
}
