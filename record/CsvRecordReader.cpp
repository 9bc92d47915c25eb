#include "CsvRecordReader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

constexpr std::size_t MAX_FILE_BYTES = std::size_t{1} << 30;

std::string LineError(std::size_t nLine, const std::string& what) {
    return "line " + std::to_string(nLine) + ": " + what;
}

// A decimal time with no sign, as the writer puts it: digits, a point, digits.
bool ParseTime(std::string_view text, double& dTime) {
    if (text.empty() || text.size() > 20)
        return false;
    bool bDigit = false;
    int nPoints = 0;
    for (char c : text) {
        if (c == '.')
            ++nPoints;
        else if (c >= '0' && c <= '9')
            bDigit = true;
        else
            return false;
    }
    if (!bDigit || nPoints > 1)
        return false;
    dTime = std::strtod(std::string(text).c_str(), nullptr);
    return std::isfinite(dTime);
}

bool ParseWord(std::string_view text, std::uint16_t& w) {
    if (text.empty() || text.size() > 5)
        return false;
    unsigned v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > 0xFFFF)
        return false;
    w = static_cast<std::uint16_t>(v);
    return true;
}

bool ParseRow(std::string_view line, RecordRow& row) {
    const std::size_t a = line.find(',');
    const std::size_t b = a == std::string_view::npos ? a : line.find(',', a + 1);
    if (b == std::string_view::npos)
        return false;
    return ParseTime(line.substr(0, a), row.dTime) &&
           ParseWord(line.substr(a + 1, b - a - 1), row.wPressure) &&
           ParseWord(line.substr(b + 1), row.wSample);
}

// "# <time> <what>"; false for a comment that is not an event.
bool ParseEvent(std::string_view line, RecordEvent& ev) {
    line.remove_prefix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    const std::size_t sp = line.find(' ');
    if (sp == std::string_view::npos || !ParseTime(line.substr(0, sp), ev.dTime))
        return false;
    ev.strWhat = std::string(line.substr(sp + 1));
    return true;
}

void TakeHeaderField(std::string_view line, RecordHeader& header) {
    line.remove_prefix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    const std::size_t sp = line.find(' ');
    if (sp == std::string_view::npos)
        return;
    const std::string_view key = line.substr(0, sp);
    const std::string value(line.substr(sp + 1));
    if (key == "program")
        header.strProgram = value;
    else if (key == "port")
        header.strPort = value;
    else if (key == "start")
        header.strStart = value;
}

}  // namespace

CsvReadResult ParseCsvRecording(std::string_view text, Recording& rec) {
    CsvReadResult result;
    rec = Recording();
    if (text.empty()) {
        result.strError = "empty file, not a Korvell recording";
        return result;
    }
    bool bColumns = false;
    double dLast = 0;
    std::size_t nLine = 0;
    while (!text.empty()) {
        ++nLine;
        const std::size_t eol = text.find('\n');
        const bool bWhole = eol != std::string_view::npos;
        std::string_view line = text.substr(0, bWhole ? eol : text.size());
        text.remove_prefix(bWhole ? eol + 1 : text.size());
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!bColumns) {
            if (line.empty() || line.front() == '#') {
                TakeHeaderField(line, rec.header);
                continue;
            }
            if (line != CSV_COLUMN_LINE) {
                result.strError =
                    LineError(nLine, "not a Korvell recording: expected the column line " +
                                         std::string(CSV_COLUMN_LINE));
                return result;
            }
            bColumns = true;
            continue;
        }
        // A writer killed mid-line leaves its last line without an end; even when it parses
        // it may be cut short ("12.345,1234,567" of "...,5678"), so it is never taken.
        if (!bWhole) {
            result.strWarning = LineError(nLine, "half last row skipped");
            break;
        }
        if (line.empty())
            continue;
        if (line.front() == '#') {
            RecordEvent ev;
            if (ParseEvent(line, ev))
                rec.events.push_back(std::move(ev));
            continue;
        }
        RecordRow row{};
        if (!ParseRow(line, row)) {
            result.strError = LineError(
                nLine, "not a row time_s,pressure,sample: " + std::string(line.substr(0, 40)));
            return result;
        }
        if (row.dTime < dLast) {
            result.strError = LineError(nLine, "time goes backwards");
            return result;
        }
        dLast = row.dTime;
        rec.rows.push_back(row);
    }
    if (!bColumns) {
        result.strError = "not a Korvell recording: no column line " + std::string(CSV_COLUMN_LINE);
        return result;
    }
    result.bOk = true;
    return result;
}

CsvReadResult ReadCsvRecording(const std::string& strPath, Recording& rec) {
    CsvReadResult result;
    std::ifstream in(strPath, std::ios::binary);
    if (!in) {
        result.strError = "cannot open: " + std::string(std::strerror(errno));
        return result;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        result.strError = "cannot read: " + std::string(std::strerror(errno));
        return result;
    }
    const std::string strText = text.str();
    if (strText.size() > MAX_FILE_BYTES) {
        result.strError = "too large for a recording";
        return result;
    }
    return ParseCsvRecording(strText, rec);
}
