#include "CsvRecordReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace {

// A whole recording in memory takes about as much as its text: beyond this, read it as a stream.
constexpr long long MAX_WHOLE_FILE_BYTES = 1LL << 30;

std::string LineError(std::size_t nLine, const std::string& what) {
    return "line " + std::to_string(nLine) + ": " + what;
}

// A time as the error names it: whole milliseconds, however large.
std::string FormatTimeText(double dSeconds) {
    char text[64] = {};
    std::snprintf(text, sizeof text, "%.3f", dSeconds);
    // The user's locale may have set another decimal point.
    for (char& c : text)
        if (c != '\0' && (c < '0' || c > '9') && c != '-')
            c = '.';
    std::string out = text;
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.')
            out.pop_back();
    }
    return out;
}

// A decimal time with no sign, as the writer puts it: digits, a point, digits.
bool ParseTime(std::string_view text, double& dTime) {
    // The character check below leaves no way in for a sign, an exponent, "inf" or "nan", all of
    // which a plain number parser might take.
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
    // "5", "5." and ".5" pass; "." has no digit and "1.2.3" has two points.
    if (!bDigit || nPoints > 1)
        return false;
    // Whatever decimal point the user's locale has: the file always has '.'.
    const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), dTime);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(dTime);
}

bool ParseWord(std::string_view text, std::uint16_t& w) {
    // Five digits keep v at 99999 or less, so the sum cannot overflow; 65536 to 99999 are turned
    // away after the loop.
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

// For "12.345,1234,567" a is 6 and b is 11, so the middle field is 11 - 6 - 1 = 4 characters. A
// further comma stays in the last field, where ParseWord refuses it. On false, row may already
// hold some of the new values.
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
    // "# 12.500 cable out" gives the time 12.5 and the text "cable out"; later spaces belong to
    // the text. With no space after the time there is no event.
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
    else if (key == "take" || key == "examination" || key == "patient" || key == "hand" ||
             key == "position" || key == "depth")
        header.strExtraLines += "# " + std::string(key) + ' ' + value + '\n';
}

}  // namespace

CsvLineParser::Item CsvLineParser::Take(std::string_view line, bool bWhole, RecordRow& row,
                                        RecordEvent& ev) {
    ++m_nLine;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (!m_bColumns) {
        if (line.empty())
            return NOTHING;
        if (line.front() == '#') {
            TakeHeaderField(line, m_header);
            return NOTHING;
        }
        if (line != CSV_COLUMN_LINE) {
            m_strError = LineError(m_nLine, "not a Korvell recording: expected the column line " +
                                                std::string(CSV_COLUMN_LINE));
            return FAILED;
        }
        m_bColumns = true;
        return NOTHING;
    }
    // A writer killed mid-line leaves its last line without an end; even when it parses it may
    // be cut short ("12.345,1234,567" of "...,5678"), so it is never taken.
    if (!bWhole) {
        m_strWarning = LineError(m_nLine, "half last row skipped");
        return NOTHING;
    }
    if (line.empty())
        return NOTHING;
    if (line.front() == '#') {
        if (!ParseEvent(line, ev))
            return NOTHING;
        if (ev.dTime > LARGEST_RECORD_TIME_S) {
            m_strError =
                LineError(m_nLine, "event time " + FormatTimeText(ev.dTime) + " s cannot be represented");
            return FAILED;
        }
        return EVENT;
    }
    if (!ParseRow(line, row)) {
        m_strError = LineError(
            m_nLine, "not a row time_s,pressure,sample: " + std::string(line.substr(0, 40)));
        return FAILED;
    }
    if (row.dTime < m_dLast) {
        m_strError = LineError(m_nLine, "time goes backwards");
        return FAILED;
    }
    ++m_nRows;
    if (m_nRows > 1 && row.dTime - m_dLast > LONGEST_TIME_JUMP_S)
        return Corrupt("time jumps by " + FormatTimeText(row.dTime - m_dLast) +
                       " s (more than 24 hours)");
    if (row.dTime > LARGEST_RECORD_TIME_S)
        return Corrupt("time " + FormatTimeText(row.dTime) + " s cannot be represented");
    m_dLast = row.dTime;
    return ROW;
}

CsvLineParser::Item CsvLineParser::Corrupt(const std::string& strWhat) {
    m_strError = LineError(m_nLine, "row " + std::to_string(m_nRows) + ": " + strWhat);
    return FAILED;
}

// Whatever rec held is dropped first. On a failure it may keep the rows and events read before the
// bad line, so bOk must be checked before rec is used.
CsvReadResult ParseCsvRecording(std::string_view text, Recording& rec) {
    CsvReadResult result;
    rec = Recording();
    if (text.empty()) {
        result.strError = "empty file, not a Korvell recording";
        return result;
    }
    CsvLineParser parser;
    RecordRow row{};
    RecordEvent ev;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        const bool bWhole = eol != std::string_view::npos;
        const std::string_view line = text.substr(0, bWhole ? eol : text.size());
        // A last line without '\n' uses up the rest of the text, which ends the loop.
        text.remove_prefix(bWhole ? eol + 1 : text.size());
        switch (parser.Take(line, bWhole, row, ev)) {
            case CsvLineParser::ROW:
                rec.rows.push_back(row);
                break;
            case CsvLineParser::EVENT:
                rec.events.push_back(std::move(ev));
                break;
            case CsvLineParser::FAILED:
                result.strError = parser.Error();
                return result;
            default:
                break;
        }
    }
    rec.header = parser.Header();
    result.strWarning = parser.Warning();
    // Reached when the text held nothing but lines that come before the column line.
    if (!parser.HasColumns()) {
        result.strError = "not a Korvell recording: no column line " + std::string(CSV_COLUMN_LINE);
        return result;
    }
    result.bOk = true;
    return result;
}

CsvRecordStream::~CsvRecordStream() = default;

bool CsvRecordStream::Open(const std::string& strPath) {
    m_lines.Close();
    m_strError.clear();
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_strError = "cannot open: " + std::string(std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        m_strError = "a directory, not a recording";
        ::close(fd);
        return false;
    }
    m_lines.Attach(fd);
    return ReadHeader();
}

bool CsvRecordStream::Rewind() {
    if (!m_lines.Rewind()) {
        m_strError = m_lines.Error();
        return false;
    }
    return ReadHeader();
}

bool CsvRecordStream::ReadHeader() {
    m_parser = CsvLineParser();
    RecordRow row{};
    RecordEvent ev;
    while (!m_parser.HasColumns()) {
        switch (ReadItem(row, ev)) {
            case CsvLineParser::FAILED:
                return false;
            case CsvLineParser::END:
                if (m_strError.empty())
                    m_strError = m_lines.LineNumber() == 0
                                     ? "empty file, not a Korvell recording"
                                     : "not a Korvell recording: no column line " +
                                           std::string(CSV_COLUMN_LINE);
                return false;
            default:
                break;
        }
    }
    return true;
}

CsvLineParser::Item CsvRecordStream::Next(RecordRow& row, RecordEvent& ev) {
    for (;;) {
        const CsvLineParser::Item item = ReadItem(row, ev);
        if (item != CsvLineParser::NOTHING)
            return item;
    }
}

CsvLineParser::Item CsvRecordStream::ReadItem(RecordRow& row, RecordEvent& ev) {
    std::string_view line;
    bool bWhole = false;
    if (!m_lines.Next(line, bWhole)) {
        if (m_lines.IsTooLong())
            m_strError = LineError(m_lines.LineNumber() + 1,
                                   "not a Korvell recording: " + m_lines.Error());
        else
            m_strError = m_lines.Error();
        return m_strError.empty() ? CsvLineParser::END : CsvLineParser::FAILED;
    }
    const CsvLineParser::Item item = m_parser.Take(line, bWhole, row, ev);
    if (item == CsvLineParser::FAILED)
        m_strError = m_parser.Error();
    return item;
}

CsvReadResult ReadCsvRecording(const std::string& strPath, Recording& rec) {
    CsvReadResult result;
    rec = Recording();
    CsvRecordStream stream;
    if (!stream.Open(strPath)) {
        result.strError = stream.Error();
        return result;
    }
    struct stat st {};
    // A file of exactly the limit is still read, and when stat fails the size is simply not
    // checked.
    if (::stat(strPath.c_str(), &st) == 0 && st.st_size > MAX_WHOLE_FILE_BYTES) {
        result.strError = "too large to read whole";
        return result;
    }
    RecordRow row{};
    RecordEvent ev;
    for (;;) {
        const CsvLineParser::Item item = stream.Next(row, ev);
        if (item == CsvLineParser::ROW) {
            rec.rows.push_back(row);
        } else if (item == CsvLineParser::EVENT) {
            rec.events.push_back(std::move(ev));
        } else if (item == CsvLineParser::END) {
            break;
        } else {
            result.strError = stream.Error();
            return result;
        }
    }
    // Taken after END, because a half last row is only noticed there.
    rec.header = stream.Header();
    result.strWarning = stream.Warning();
    result.bOk = true;
    return result;
}
