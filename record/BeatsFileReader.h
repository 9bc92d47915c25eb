// The beats file beside a recording as the EDF+ needs it: each beat's onset and whether the
// analysis accepted it.
#pragma once

#include <fstream>
#include <string>

struct BeatOnset {
    double dOnset;  // seconds on the recording's time axis
    bool bAccepted;
    bool bPremature = false;  // flagged premature: a beat of the pulse, early
};

class BeatsFileReader {
public:
    // False when there is no such file, or when it is not a beats file (the reason in Error()).
    bool Open(const std::string& strPath);
    // The next beat; false at the end of the file, or at a line that is not a beat (the reason
    // in Error()). A last line without its end may be cut short and is never taken.
    bool Next(BeatOnset& beat);
    const std::string& Error() const { return m_strError; }

private:
    std::ifstream m_in;
    long m_nLine = 0;
    int m_nOnsetColumn = -1;
    int m_nFlagsColumn = -1;
    std::string m_strError;
};
