// The EDF+ of a recording, made from its CSV with EDFlib in two passes that read the CSV as a
// stream: signals "Pressure" and "Pulse" holding the raw 16-bit values as physical values on the
// sensor's steady rate, the gaps filled, and the events, the gaps and the beats as annotations.
#pragma once

#include <string>
#include <vector>

#include "EdfHeaderFields.h"

struct EdfExportResult {
    bool bOk = false;
    // Fewer than two measurements, or none apart in time: nothing to write, and no file.
    bool bNoData = false;
    std::string strError;   // one line: what failed, the system's reason last
    std::string strReason;  // the reason alone: the system's text when it gave one
    std::vector<std::string> warnings;
    long long nRows = 0;
    double dRate = 0;     // the sensor's steady rate, measured
    double dEdfRate = 0;  // the file's: whole samples over whole seconds
    int nGaps = 0;
    double dGapSeconds = 0;  // filled in, not measured
    long nBeats = 0;         // annotated from the beats file beside the CSV
};

// Writes strEdf from strCsv, and from the beats file beside it when there is one. The file
// appears whole or not at all: it is written under another name, synced and renamed, and its
// folder synced. Safe to call from any thread; conversions take turns. A take's header names
// its patient and examination: from pIdentity when given, else the code and examination of
// the recording's own take lines; a recording that is no take keeps EDF+'s "X" in each.
// dFixedRate > 0: the sensor's rate as --sample-rate fixed it, used instead of the one the
// arrival times give.
EdfExportResult ExportCsvToEdf(const std::string& strCsv, const std::string& strEdf,
                               const EdfIdentity* pIdentity = nullptr, double dFixedRate = 0);

// FILE.csv -> FILE.edf; any other name gets ".edf" added.
std::string EdfPathFor(const std::string& strCsvPath);
