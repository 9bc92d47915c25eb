#include "BeatsFileReader.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "BeatsCsv.h"

namespace {

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t nStart = 0;
    for (;;) {
        const std::size_t comma = line.find(',', nStart);
        fields.push_back(line.substr(nStart, comma - nStart));
        if (comma == std::string::npos)
            return fields;
        nStart = comma + 1;
    }
}

}  // namespace

bool BeatsFileReader::Open(const std::string& strPath) {
    m_strError.clear();
    m_nLine = 0;
    m_in.open(strPath, std::ios::binary);
    if (!m_in) {
        if (errno != ENOENT)
            m_strError = "cannot open " + strPath + ": " + std::strerror(errno);
        return false;
    }
    std::string line;
    while (std::getline(m_in, line)) {
        ++m_nLine;
        if (line.empty() || line.front() == '#')
            continue;
        // Found by name, so that a column added later moves nothing.
        const std::vector<std::string> columns = SplitFields(line);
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
    m_strError = strPath + ": not a beats file: no column line " + BEATS_COLUMN_LINE;
    return false;
}

bool BeatsFileReader::Next(BeatOnset& beat) {
    std::string line;
    while (std::getline(m_in, line)) {
        ++m_nLine;
        if (m_in.eof())
            return false;
        if (line.empty() || line.front() == '#')
            continue;
        const std::vector<std::string> fields = SplitFields(line);
        const std::size_t nOnset = static_cast<std::size_t>(m_nOnsetColumn);
        const std::size_t nFlags = static_cast<std::size_t>(m_nFlagsColumn);
        const std::string onset = nOnset < fields.size() ? fields[nOnset] : std::string();
        // Whatever decimal point the user's locale has: the file always has '.'.
        const std::from_chars_result r =
            std::from_chars(onset.data(), onset.data() + onset.size(), beat.dOnset);
        if (nFlags >= fields.size() || onset.empty() || r.ec != std::errc() ||
            r.ptr != onset.data() + onset.size() || !std::isfinite(beat.dOnset)) {
            m_strError = "beats file line " + std::to_string(m_nLine) + ": not a beat";
            return false;
        }
        beat.bAccepted = fields[nFlags].empty();
        beat.bPremature = ("|" + fields[nFlags] + "|").find("|premature|") != std::string::npos;
        return true;
    }
    return false;
}
