#include "BeatsFileReader.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <vector>

#include "BeatsCsv.h"
#include "PrivateFile.h"

namespace {

std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t comma = line.find(',');
        fields.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos)
            return fields;
        line.remove_prefix(comma + 1);
    }
}

}  // namespace

bool BeatsFileReader::NextLine(std::string_view& line, bool& bWhole) {
    if (!m_lines.Next(line, bWhole)) {
        if (!m_lines.Error().empty())
            m_strError = m_strPath + ": line " + std::to_string(m_lines.LineNumber() + 1) +
                         ": not a beats file: " + m_lines.Error();
        return false;
    }
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return true;
}

bool BeatsFileReader::Open(const std::string& strPath) {
    m_strPath = strPath;
    m_strError.clear();
    m_strWarning.clear();
    m_nOnsetColumn = m_nFlagsColumn = -1;
    m_lines.Close();
    struct stat st {};
    if (::stat(strPath.c_str(), &st) != 0 && errno == ENOENT)
        return false;
    std::string reason;
    const int fd = OpenRegularFile(strPath, reason);
    if (fd < 0) {
        m_strError = "cannot open " + strPath + ": " + reason;
        return false;
    }
    m_lines.Attach(fd);
    std::string_view line;
    bool bWhole = false;
    while (NextLine(line, bWhole)) {
        if (line.empty() || line.front() == '#')
            continue;
        // Found by name, so that a column added later moves nothing.
        const std::vector<std::string_view> columns = SplitFields(line);
        m_nColumns = columns.size();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i] == "onset_s")
                m_nOnsetColumn = static_cast<int>(i);
            else if (columns[i] == "flags")
                m_nFlagsColumn = static_cast<int>(i);
        }
        if (m_nOnsetColumn >= 0 && m_nFlagsColumn >= 0)
            return true;
        break;
    }
    if (m_strError.empty())
        m_strError = strPath + ": not a beats file: no column line " + BEATS_COLUMN_LINE;
    return false;
}

bool BeatsFileReader::Next(BeatOnset& beat) {
    if (m_nOnsetColumn < 0)
        return false;
    std::string_view line;
    bool bWhole = false;
    while (NextLine(line, bWhole)) {
        if (line.empty() || line.front() == '#')
            continue;
        const std::vector<std::string_view> fields = SplitFields(line);
        if (!bWhole && fields.size() != m_nColumns) {
            m_strWarning = m_strPath + ": line " + std::to_string(m_lines.LineNumber()) +
                           ": half last row skipped";
            return false;
        }
        const std::size_t nOnset = static_cast<std::size_t>(m_nOnsetColumn);
        const std::size_t nFlags = static_cast<std::size_t>(m_nFlagsColumn);
        const std::string_view onset = nOnset < fields.size() ? fields[nOnset] : std::string_view();
        // Whatever decimal point the user's locale has: the file always has '.'.
        const std::from_chars_result r =
            std::from_chars(onset.data(), onset.data() + onset.size(), beat.dOnset);
        if (nFlags >= fields.size() || onset.empty() || r.ec != std::errc() ||
            r.ptr != onset.data() + onset.size() || !std::isfinite(beat.dOnset)) {
            m_strError = "beats file line " + std::to_string(m_lines.LineNumber()) + ": not a beat";
            return false;
        }
        beat.bAccepted = fields[nFlags].empty();
        beat.bPremature =
            ("|" + std::string(fields[nFlags]) + "|").find("|premature|") != std::string::npos;
        return true;
    }
    return false;
}
