#include "ExportEdfCommand.h"

#include <cstdio>
#include <string>

#include "CsvRecordReader.h"
#include "EdfExport.h"

int RunExportEdf(const std::string& csvPath) {
    const char* csv = csvPath.c_str();
    Recording rec;
    const CsvReadResult read = ReadCsvRecording(csv, rec);
    if (!read.strWarning.empty())
        std::fprintf(stderr, "korvell: %s: warning: %s\n", csv, read.strWarning.c_str());
    if (!read.bOk) {
        std::fprintf(stderr, "korvell: %s: %s\n", csv, read.strError.c_str());
        return 1;
    }
    const std::string edf = EdfPathFor(csv);
    std::string strError;
    if (!ExportEdf(rec, edf, strError)) {
        std::fprintf(stderr, "korvell: %s: %s\n", csv, strError.c_str());
        return 1;
    }
    std::fprintf(stderr, "korvell: %s: %zu measurements at %d Hz written to %s\n", csv,
                 rec.rows.size(), MeasuredRate(rec), edf.c_str());
    return 0;
}
