// Writes the beats file as beats come: buffered, flushed when asked, synced when closed. Live
// beside a recording it grows at a fresh name; made from a recording it appears whole at the
// close, or not at all.
#pragma once

#include <string>
#include <vector>

#include "PulseBeat.h"
#include "WholeFileWriter.h"

class SampleClock;

class BeatsCsvWriter {
public:
    ~BeatsCsvWriter();
    // Live: creates the file where none stands (never through a link), readable by its owner
    // only, written out as it grows. strProgram: "Korvell 1.0.0.1".
    bool Open(const std::string& strPath, const std::string& strProgram);
    // Whole: the file replaces what stands at strPath only when Close() succeeds; refused for a
    // FIFO, a device, a directory or one of inputs, the files being read.
    bool OpenWhole(const std::string& strPath, const std::string& strProgram,
                   const std::vector<std::string>& inputs);
    bool IsOpen() const { return m_fd >= 0 || m_whole.IsOpen(); }
    // The header goes out before the first row, stating the clock as it is then.
    void Add(const PulseBeat& beat, const SampleClock& clock);
    // Writes what is buffered.
    bool Flush();
    // The header if no beat came, a last line with the rate as measured at the end; synced,
    // and a whole file put in place.
    bool Close(const SampleClock& clock);
    long RowCount() const { return m_nRows; }
    // Why the last call failed: "cannot write /path: No space left on device".
    const std::string& Error() const { return m_strError; }

private:
    static constexpr std::size_t BUFFER_MOST = 64 * 1024;
    void Start(const std::string& strPath, const std::string& strProgram);
    bool Fail(const char* pszWhat, int nErrno);
    bool FailWhole();
    int m_fd = -1;
    WholeFileWriter m_whole;
    std::string m_strPath;
    std::string m_strProgram;
    std::string m_strBuffer;
    bool m_bHeader = false;
    long m_nRows = 0;
    std::string m_strError;
};
