#include "ExportEdfCommand.h"

#include <cstdio>
#include <string>

#include "EdfExport.h"
#include "EdfTimeAxis.h"

int RunExportEdf(const std::string& csvPath, double dFixedRate) {
    const char* csv = csvPath.c_str();
    const std::string edf = EdfPathFor(csv);
    const EdfExportResult result = ExportCsvToEdf(csv, edf, nullptr, dFixedRate);
    for (const std::string& warning : result.warnings)
        std::fprintf(stderr, "korvell: %s: warning: %s\n", csv, warning.c_str());
    if (!result.bOk) {
        std::fprintf(stderr, "korvell: %s: %s\n", csv, result.strError.c_str());
        return 1;
    }
    std::fprintf(stderr, "korvell: %s: %lld measurements at %s Hz written to %s", csv, result.nRows,
                 FormatDecimal(result.dRate, 3).c_str(), edf.c_str());
    if (result.nGaps > 0)
        std::fprintf(stderr, ", %d gaps (%s s) filled", result.nGaps,
                     FormatDecimal(result.dGapSeconds, 3).c_str());
    if (result.nBeats > 0)
        std::fprintf(stderr, ", %ld beats annotated", result.nBeats);
    std::fputs("\n", stderr);
    return 0;
}
