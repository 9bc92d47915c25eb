#include "EdfExport.h"

#include <edflib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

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
// One data record is one second; annotation onsets are in units of 100 microseconds.
constexpr double ANNOTATION_UNITS_PER_SECOND = 10000.0;
constexpr int MAX_ANNOTATION_SIGNALS = 64;

// "2026-12-14T09:45:12+01:00": the local date and time of the start (EDF has no zone).
bool ParseStart(const std::string& strStart, int (&v)[6]) {
    return std::sscanf(strStart.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &v[0], &v[1], &v[2], &v[3],
                       &v[4], &v[5]) == 6 &&
           v[0] >= 1985 && v[0] <= 2084;
}

// An open file; one not completed is removed, so a half-written EDF+ is never left behind.
class EdfFile {
public:
    explicit EdfFile(std::string strPath) : m_strPath(std::move(strPath)) {}
    ~EdfFile() {
        if (m_handle >= 0) {
            edfclose_file(m_handle);
            ::unlink(m_strPath.c_str());
        }
    }
    int m_handle = -1;
    std::string m_strPath;
};

bool SetUp(int handle, const Recording& rec, int nRate, long nPadded, int nRecords) {
    for (int s = 0; s < SIGNAL_COUNT; ++s) {
        if (edf_set_samplefrequency(handle, s, nRate) != 0 ||
            edf_set_digital_minimum(handle, s, DIGITAL_MIN) != 0 ||
            edf_set_digital_maximum(handle, s, DIGITAL_MAX) != 0 ||
            edf_set_physical_minimum(handle, s, PHYSICAL_MIN) != 0 ||
            edf_set_physical_maximum(handle, s, PHYSICAL_MAX) != 0 ||
            edf_set_label(handle, s, SIGNAL_LABELS[s]) != 0 ||
            edf_set_physical_dimension(handle, s, "") != 0)
            return false;
    }
    int start[6];
    if (ParseStart(rec.header.strStart, start) &&
        edf_set_startdatetime(handle, start[0], start[1], start[2], start[3], start[4], start[5]) !=
            0)
        return false;
    edf_set_equipment(handle, "Korvell");
    // The recording field says how the rate was found and where the padding begins.
    // The field has about 45 characters left after the date and the equipment.
    char info[128];
    std::snprintf(info, sizeof info, "rate %d Hz measured, last %ld padded", nRate, nPadded);
    edf_set_recording_additional(handle, info);
    const long nEvents = static_cast<long>(rec.events.size()) + 1;
    const int nAnnotSignals = static_cast<int>(
        std::clamp<long>((nEvents + nRecords - 1) / nRecords, 1, MAX_ANNOTATION_SIGNALS));
    return edf_set_number_of_annotation_signals(handle, nAnnotSignals) == 0;
}

long long Onset(double dSeconds) {
    return std::max(0LL, std::llround(dSeconds * ANNOTATION_UNITS_PER_SECOND));
}

}  // namespace

int MeasuredRate(const Recording& rec) {
    if (rec.rows.size() < 2)
        return 0;
    // n measurements span n - 1 intervals from the first to the last.
    const double dElapsed = rec.rows.back().dTime - rec.rows.front().dTime;
    if (!(dElapsed > 0))
        return 0;
    const double dRate = static_cast<double>(rec.rows.size() - 1) / dElapsed;
    return static_cast<int>(std::max(1.0, std::round(dRate)));
}

std::string EdfPathFor(const std::string& strCsvPath) {
    const std::string ext = ".csv";
    if (strCsvPath.size() > ext.size() &&
        strCsvPath.compare(strCsvPath.size() - ext.size(), ext.size(), ext) == 0)
        return strCsvPath.substr(0, strCsvPath.size() - ext.size()) + ".edf";
    return strCsvPath + ".edf";
}

bool ExportEdf(const Recording& rec, const std::string& strPath, std::string& strError) {
    const int nRate = MeasuredRate(rec);
    if (rec.rows.size() < 2) {
        strError = "fewer than two measurements, no EDF+ written";
        return false;
    }
    if (nRate <= 0) {
        strError = "the measurements span no time, no EDF+ written";
        return false;
    }
    const long nRows = static_cast<long>(rec.rows.size());
    const int nRecords = static_cast<int>((nRows + nRate - 1) / nRate);
    const long nPadded = static_cast<long>(nRecords) * nRate - nRows;

    EdfFile file(strPath);
    file.m_handle = edfopen_file_writeonly(strPath.c_str(), EDFLIB_FILETYPE_EDFPLUS, SIGNAL_COUNT);
    if (file.m_handle < 0) {
        strError =
            "cannot create " + strPath + " (EDFlib error " + std::to_string(file.m_handle) + ")";
        return false;
    }
    if (!SetUp(file.m_handle, rec, nRate, nPadded, nRecords)) {
        strError = "cannot set up the EDF+ header of " + strPath;
        return false;
    }
    // Signal by signal, one data record at a time. The last record is filled up to a whole
    // second with the last measurement repeated; an annotation marks where that starts.
    std::vector<short> buf(static_cast<std::size_t>(nRate));
    for (int r = 0; r < nRecords; ++r) {
        for (int s = 0; s < SIGNAL_COUNT; ++s) {
            for (int i = 0; i < nRate; ++i) {
                const long n = std::min(static_cast<long>(r) * nRate + i, nRows - 1);
                const RecordRow& row = rec.rows[static_cast<std::size_t>(n)];
                const int raw = s == SIGNAL_PRESSURE ? row.wPressure : row.wSample;
                buf[static_cast<std::size_t>(i)] = static_cast<short>(raw - RAW_TO_DIGITAL);
            }
            if (edfwrite_digital_short_samples(file.m_handle, buf.data()) != 0) {
                strError = "cannot write " + strPath;
                return false;
            }
        }
    }
    const double dOrigin = rec.rows.front().dTime;
    for (const RecordEvent& ev : rec.events)
        edfwrite_annotation_utf8(file.m_handle, Onset(ev.dTime - dOrigin), -1, ev.strWhat.c_str());
    if (nPadded > 0)
        edfwrite_annotation_utf8(
            file.m_handle, Onset(static_cast<double>(nRows) / nRate),
            std::llround(static_cast<double>(nPadded) / nRate * ANNOTATION_UNITS_PER_SECOND),
            "padding, not measured");
    const int handle = file.m_handle;
    file.m_handle = -1;
    if (edfclose_file(handle) != 0) {
        ::unlink(strPath.c_str());
        strError = "cannot complete " + strPath;
        return false;
    }
    return true;
}
