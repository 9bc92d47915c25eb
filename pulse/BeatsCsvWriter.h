// Writes the beats file as beats come: buffered, flushed when asked, synced when closed.
#pragma once

#include <string>

#include "PulseBeat.h"

class SampleClock;

class BeatsCsvWriter {
public:
    ~BeatsCsvWriter();
    // Creates (or empties) the file. strProgram: "Korvell 1.0.0.1".
    bool Open(const std::string& strPath, const std::string& strProgram);
    bool IsOpen() const { return m_fd >= 0; }
    // The header goes out before the first row, stating the clock as it is then.
    void Add(const PulseBeat& beat, const SampleClock& clock);
    // Writes what is buffered.
    bool Flush();
    // The header if no beat came, a last line with the rate as measured at the end; synced.
    bool Close(const SampleClock& clock);
    long RowCount() const { return m_nRows; }
    // Why the last call failed: "cannot write /path: No space left on device".
    const std::string& Error() const { return m_strError; }

private:
    static constexpr std::size_t BUFFER_MOST = 64 * 1024;
    bool Fail(const char* pszWhat, int nErrno);
    int m_fd = -1;
    std::string m_strPath;
    std::string m_strProgram;
    std::string m_strBuffer;
    bool m_bHeader = false;
    long m_nRows = 0;
    std::string m_strError;
};
