// The truth of every generated beat as CSV, a line each, flushed as it comes, so a test can
// follow it while the simulator runs.
#pragma once

#include <cstdio>
#include <string>

#include "SimPulse.h"

class TruthLog {
public:
    TruthLog() = default;
    ~TruthLog();
    TruthLog(const TruthLog&) = delete;
    TruthLog& operator=(const TruthLog&) = delete;

    // Creates the file with its header line.
    bool Open(const std::string& strPath, std::string& strError);
    void Record(const SimBeatTruth& truth);

private:
    std::FILE* m_pFile = nullptr;
};
