#include "ExportEdfCommand.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "CsvRecordReader.h"
#include "EdfExport.h"

namespace {

constexpr char OPTION[] = "--export-edf";

// The file named after --export-edf or in --export-edf=FILE; nullptr when the option is absent.
const char* FindExportFile(int argc, char** argv, bool& bMissing) {
    const std::size_t n = std::strlen(OPTION);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], OPTION) == 0) {
            bMissing = i + 1 >= argc;
            return bMissing ? "" : argv[i + 1];
        }
        if (std::strncmp(argv[i], OPTION, n) == 0 && argv[i][n] == '=') {
            bMissing = argv[i][n + 1] == '\0';
            return argv[i] + n + 1;
        }
    }
    return nullptr;
}

}  // namespace

bool RunExportEdf(int argc, char** argv, int& nStatus) {
    bool bMissing = false;
    const char* csv = FindExportFile(argc, argv, bMissing);
    if (csv == nullptr)
        return false;
    if (bMissing) {
        std::fprintf(stderr, "korvell: --export-edf needs a recording: --export-edf FILE.csv\n");
        nStatus = 2;
        return true;
    }
    Recording rec;
    const CsvReadResult read = ReadCsvRecording(csv, rec);
    if (!read.strWarning.empty())
        std::fprintf(stderr, "korvell: %s: warning: %s\n", csv, read.strWarning.c_str());
    if (!read.bOk) {
        std::fprintf(stderr, "korvell: %s: %s\n", csv, read.strError.c_str());
        nStatus = 1;
        return true;
    }
    const std::string edf = EdfPathFor(csv);
    std::string strError;
    if (!ExportEdf(rec, edf, strError)) {
        std::fprintf(stderr, "korvell: %s: %s\n", csv, strError.c_str());
        nStatus = 1;
        return true;
    }
    std::fprintf(stderr, "korvell: %s: %zu measurements at %d Hz written to %s\n", csv,
                 rec.rows.size(), MeasuredRate(rec), edf.c_str());
    nStatus = 0;
    return true;
}
