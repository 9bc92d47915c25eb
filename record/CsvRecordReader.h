// Reads a recording's CSV back: the header, the rows and the event lines, with a clear error
// for a file that is not a recording and a warning for a half last row (a killed writer).
#pragma once

#include <string>
#include <string_view>

#include "Recording.h"

struct CsvReadResult {
    bool bOk = false;
    std::string strError;    // one line: what is wrong, with the line number
    std::string strWarning;  // empty, or what was skipped
};

CsvReadResult ParseCsvRecording(std::string_view text, Recording& rec);
CsvReadResult ReadCsvRecording(const std::string& strPath, Recording& rec);
