#include "EdfExport.h"

#include <edflib.h>
#include <fcntl.h>
#include <unistd.h>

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
};

// "2026-12-14T09:45:12+01:00": the local date and time of the start (EDF has no zone).
bool ParseStart(const std::string& strStart, int (&v)[6]) {
    return std::sscanf(strStart.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &v[0], &v[1], &v[2], &v[3],
                       &v[4], &v[5]) == 6 &&
           v[0] >= 1985 && v[0] <= 2084;
}

long long Units(double dSeconds) {
    return std::max(0LL, std::llround(dSeconds * ANNOTATION_UNITS_PER_SECOND));
}

// The EDF+ under a name of its own beside the final one until it is whole: a program killed
// on the way leaves a ".part" file, never half an EDF+.
class PartFile {
public:
    explicit PartFile(std::string strFinal) : m_strFinal(std::move(strFinal)) {}
    ~PartFile() {
        if (m_handle >= 0)
            edfclose_file(m_handle);
        if (!m_strPart.empty())
            ::unlink(m_strPart.c_str());
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // Creates the part file (never one another conversion is writing) and opens it in EDFlib.
    bool Create(Failure& failure) {
        for (int n = 1; n < 1000; ++n) {
            const std::string part =
                m_strFinal + ".part" + (n == 1 ? std::string() : "-" + std::to_string(n));
            const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0)
                return failure.Set("cannot create", m_strFinal, errno);
            ::close(fd);
            m_strPart = part;
            m_handle = edfopen_file_writeonly(part.c_str(), EDFLIB_FILETYPE_EDFPLUS, SIGNAL_COUNT);
            if (m_handle < 0)
                return failure.Set("cannot create " + m_strFinal + " (EDFlib error " +
                                   std::to_string(m_handle) + ")");
            return true;
        }
        return failure.Set("cannot create", m_strFinal, EEXIST);
    }
    int Handle() const { return m_handle; }

    // Opens path (with the extra open flags given) only to sync it. errno tells why not.
    static bool Sync(const std::string& path, int nFlags) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | nFlags);
        if (fd < 0)
            return false;
        const bool bSynced = ::fsync(fd) == 0;
        const int nErrno = errno;
        ::close(fd);
        errno = nErrno;
        return bSynced;
    }

    // Completes the file, syncs it, puts it in place and syncs the folder that holds it.
    bool Commit(Failure& failure) {
        const int handle = std::exchange(m_handle, -1);
        errno = 0;
        if (edfclose_file(handle) != 0)
            return failure.Set("cannot complete", m_strFinal, errno != 0 ? errno : EIO);
        if (!Sync(m_strPart, 0))
            return failure.Set("cannot sync", m_strFinal, errno);
        if (::rename(m_strPart.c_str(), m_strFinal.c_str()) != 0)
            return failure.Set("cannot rename the finished file to", m_strFinal, errno);
        m_strPart.clear();
        const std::size_t slash = m_strFinal.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string(".")
                                   : slash == 0               ? std::string("/")
                                                              : m_strFinal.substr(0, slash);
        if (!Sync(folder, O_DIRECTORY))
            return failure.Set("cannot sync the folder of", m_strFinal, errno);
        return true;
    }

private:
    std::string m_strFinal;
    std::string m_strPart;
    int m_handle = -1;
};

// What the first pass finds: the time axis and how many annotations the file will carry.
struct Survey {
    EdfTimeAxis axis;
    RecordHeader header;
    long nEvents = 0;
    long nBeats = 0;
    long nFirstAccepted = -1;
};

bool SurveyCsv(CsvRecordStream& csv, double dFixedRate, Survey& survey, Failure& failure) {
    EdfTimeAxisBuilder builder(dFixedRate);
    RecordRow row{};
    RecordEvent ev;
    for (;;) {
        switch (csv.Next(row, ev)) {
            case CsvLineParser::ROW:
                builder.AddRow(row.dTime);
                break;
            case CsvLineParser::EVENT:
                ++survey.nEvents;
                break;
            case CsvLineParser::END:
                survey.axis = builder.Finish();
                survey.header = csv.Header();
                return true;
            default:
                return failure.Set(csv.Error());
        }
    }
}

// How many beats, and the first the analysis accepted (-1: none).
void SurveyBeats(const std::string& strBeats, Survey& survey) {
    BeatsFileReader beats;
    BeatOnset beat{};
    if (!beats.Open(strBeats))
        return;
    for (; beats.Next(beat); ++survey.nBeats)
        if (beat.bAccepted && survey.nFirstAccepted < 0)
            survey.nFirstAccepted = survey.nBeats;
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
    const long long nRecords =
        (axis.SampleCount() + axis.nSamplesPerRecord - 1) / axis.nSamplesPerRecord;
    // Each record carries as many annotations as there are annotation signals.
    const long long nAnnotations =
        survey.nEvents + survey.nBeats + static_cast<long long>(axis.fills.size()) + 2;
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
long AnnotateBeats(EdfWriter& writer, const EdfTimeAxis& axis, const std::string& strBeats,
                   long nFirstAccepted, std::vector<std::string>& warnings) {
    long n = 0;
    const auto annotate = [&](const BeatOnset& beat) {
        writer.Annotate(axis.EdfTime(beat.dOnset), -1, beat.bAccepted ? "beat" : "beat?");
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
        for (long i = 0; beats.Next(beat); ++i)
            if (nFirstAccepted <= 0 || i != nFirstAccepted)
                annotate(beat);
    if (!beats.Error().empty())
        warnings.push_back(beats.Error());
    return n;
}

bool Convert(const std::string& strCsv, const std::string& strEdf, const EdfIdentity* pIdentity,
             double dFixedRate, EdfExportResult& result, Failure& failure) {
    CsvRecordStream csv;
    Survey survey;
    if (!csv.Open(strCsv))
        return failure.Set(csv.Error());
    if (!SurveyCsv(csv, dFixedRate, survey, failure))
        return false;
    if (!csv.Warning().empty())
        result.warnings.push_back(csv.Warning());
    const EdfTimeAxis& axis = survey.axis;
    result.nRows = axis.nRows;
    if (axis.nRows < 2 || axis.nSamplesPerRecord <= 0) {
        result.bNoData = true;
        return failure.Set(axis.nRows < 2 ? "fewer than two measurements, no EDF+ written"
                                          : "the measurements span no time, no EDF+ written");
    }
    const std::string strBeats = BeatsPathFor(strCsv);
    SurveyBeats(strBeats, survey);

    const EdfIdentity identity =
        pIdentity != nullptr ? *pIdentity : EdfIdentityOfTake(survey.header.strExtraLines);
    const std::string rate = RateText(axis.dRate, dFixedRate > 0);
    bool bRateFits = RECORDING_FIELD_TAKEN + rate.size() <= RECORDING_FIELD_CHARS;
    if (!identity.IsEmpty()) {
        const EdfHeaderFields fields = EdfFieldsOf(identity);
        bRateFits = RecordingFieldTaken(fields.strExamination, fields.strOperator, EQUIPMENT) +
                        rate.size() <= EDF_RECORDING_ROOM;
    }
    PartFile file(strEdf);
    if (!file.Create(failure))
        return false;
    if (!SetUp(file.Handle(), survey, identity, bRateFits ? rate : std::string(), result.warnings))
        return failure.Set("cannot set up the EDF+ header of " + strEdf);
    EdfWriter writer(file.Handle(), axis, strEdf);
    if (!bRateFits)
        writer.Annotate(0, -1, rate);
    if (!csv.Rewind())
        return failure.Set(csv.Error());
    if (!writer.WriteCsv(csv, failure))
        return false;
    result.nBeats = AnnotateBeats(writer, axis, strBeats, survey.nFirstAccepted, result.warnings);
    if (!file.Commit(failure))
        return false;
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
