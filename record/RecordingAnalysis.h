// The pulse analysis over a recording's CSV, a row at a time in memory that does not grow with
// the file: the same analysis the window runs live, fed the same measurements at the same
// times, so it finds the same beats.
#pragma once

#include <functional>
#include <string>

#include "PulseAnalyzer.h"
#include "Recording.h"

struct RecordingAnalysis {
    bool bOk = false;
    std::string strError;    // one line: why the file cannot be used
    std::string strWarning;  // empty, or what was skipped (a half last row)
    RecordHeader header;
    long nRows = 0;
};

// Runs analyzer over every measurement of strCsv; onRow sees each with what it brought.
RecordingAnalysis AnalyseRecording(
    const std::string& strCsv, PulseAnalyzer& analyzer,
    const std::function<void(const RecordRow&, const PulseEvents&)>& onRow);
