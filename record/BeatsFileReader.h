// The beats file beside a recording as the EDF+ needs it: each beat's onset and whether the
// analysis accepted it.
#pragma once

#include <string>

#include "LineReader.h"

struct BeatOnset {
    double dOnset;  // seconds on the recording's time axis
    bool bAccepted;
    bool bPremature = false;  // flagged premature: a beat of the pulse, early
};

class BeatsFileReader {
public:
    // False when there is no such file, or when it is not a beats file (the reason in Error()):
    // a FIFO or a device there is refused without waiting on it.
    bool Open(const std::string& strPath);
    // The next beat; false at the end of the file, or at a line that is not a beat (the reason
    // in Error()). Lines may end in CRLF; a last line without its end is taken when it holds
    // every column, else skipped with a warning (a writer killed mid-line).
    bool Next(BeatOnset& beat);
    const std::string& Error() const { return m_strError; }
    const std::string& Warning() const { return m_strWarning; }

private:
    // A beats row is a few hundred bytes; a file of longer lines is no beats file.
    static constexpr std::size_t LONGEST_LINE = 64 * 1024;

    bool NextLine(std::string_view& line, bool& bWhole);

    LineReader m_lines{LONGEST_LINE};
    std::string m_strPath;
    std::size_t m_nColumns = 0;
    int m_nOnsetColumn = -1;
    int m_nFlagsColumn = -1;
    std::string m_strError;
    std::string m_strWarning;
};
