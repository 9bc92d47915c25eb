// A synthetic recording of many hours at the line rate, with a stall in the middle, converted
// by the program as a user runs it (korvell --export-edf): the conversion's peak memory and its
// time. Prints one table row and exits 1 when the conversion fails or its peak passes the
// limit.
//
//   korvell_bench_edf_export DIR [--hours H] [--rate HZ] [--limit-mb MB]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CsvRecordWriter.h"

extern char** environ;

namespace {

constexpr double STALL_S = 6.0;
constexpr long FLUSH_ROWS = 65536;

struct Options {
    std::string strDir;
    double dHours = 24;
    double dRate = 2844;
    double dLimitMb = 100;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    if (argc < 2)
        return false;
    options.strDir = argv[1];
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const double dValue = std::strtod(argv[i + 1], nullptr);
        if (!(dValue > 0))
            return false;
        if (name == "--hours")
            options.dHours = dValue;
        else if (name == "--rate")
            options.dRate = dValue;
        else if (name == "--limit-mb")
            options.dLimitMb = dValue;
        else
            return false;
    }
    return true;
}

// Arrivals as a USB adapter hands them over, a lump every 10 ms; a pulse-like sample, a slowly
// moving pressure; the data stops for STALL_S in the middle and those measurements are lost.
long WriteCsv(const std::string& strPath, const Options& options) {
    CsvRecordWriter writer;
    if (!writer.Open(strPath,
                     {"Korvell 1.0.0.1", "COM1 /dev/ttyUSB0", "2026-12-14T09:45:12+01:00"})) {
        std::fprintf(stderr, "%s\n", writer.Error().c_str());
        return -1;
    }
    const long nMeasured = std::lround(options.dHours * 3600 * options.dRate);
    const long nStallFrom = nMeasured / 2;
    const long nStallTo = nStallFrom + std::lround(STALL_S * options.dRate);
    for (long n = 0; n < nMeasured; ++n) {
        if (n >= nStallFrom && n < nStallTo)
            continue;
        const double dTime = std::ceil((n / options.dRate + 0.0003) / 0.01) * 0.01;
        const double dBeat = std::fmod(n / options.dRate, 60.0 / 72) * 72 / 60;
        const auto wSample =
            static_cast<std::uint16_t>(30000 + 8000 * std::exp(-30 * dBeat * dBeat));
        writer.WriteRow(dTime, static_cast<std::uint16_t>(2000 + n / 100000 % 500), wSample);
        if (writer.RowCount() % FLUSH_ROWS == 0 && !writer.Flush())
            break;
    }
    if (!writer.Close()) {
        std::fprintf(stderr, "%s\n", writer.Error().c_str());
        return -1;
    }
    return writer.RowCount();
}

double FileGb(const std::string& strPath) {
    struct stat st {};
    return ::stat(strPath.c_str(), &st) == 0 ? static_cast<double>(st.st_size) / 1e9 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s DIR [--hours H] [--rate HZ] [--limit-mb MB]\n", argv[0]);
        return 2;
    }
    const std::string csv = options.strDir + "/korvell-bench.csv";
    const std::string edf = options.strDir + "/korvell-bench.edf";
    std::fprintf(stderr, "writing %g h at %g Hz to %s\n", options.dHours, options.dRate,
                 csv.c_str());
    const long nRows = WriteCsv(csv, options);
    if (nRows < 0)
        return 1;

    std::fprintf(stderr, "converting\n");
    const char* program = KORVELL_PROGRAM;
    char* args[] = {const_cast<char*>(program), const_cast<char*>("--export-edf"),
                    const_cast<char*>(csv.c_str()), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, args, environ) != 0) {
        std::perror(program);
        return 1;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        std::perror("wait4");
        return 1;
    }
    const double dSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double dPeakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kB
    const bool bOk = WIFEXITED(status) && WEXITSTATUS(status) == 0;

    std::printf(
        "| hours | rate Hz | rows | CSV GB | EDF GB | seconds | peak RSS MB | limit MB |\n");
    std::printf(
        "|-------|---------|------|--------|--------|---------|-------------|----------|\n");
    std::printf("| %g | %g | %ld | %.2f | %.2f | %.0f | %.1f | %g |\n", options.dHours,
                options.dRate, nRows, FileGb(csv), FileGb(edf), dSeconds, dPeakMb,
                options.dLimitMb);
    if (!bOk)
        std::fprintf(stderr, "the conversion failed\n");
    return bOk && dPeakMb < options.dLimitMb ? 0 : 1;
}
