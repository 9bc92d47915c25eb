// The report's cost: korvell --report on recordings of the simulator's pulse model, an hour at
// 250 a second, run as a child so that its CPU time and peak memory are its own. Prints one
// row per recording and exits non-zero when a row misses a target (5 s of CPU, 300 MB, 1 MB a
// page).
//
//   korvell_bench_report [seconds, default 3600] [folder for the files, default /tmp]
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "CsvRecordWriter.h"
#include "SimPulse.h"

namespace {

constexpr double CPU_TARGET_S = 5;
constexpr double MEMORY_TARGET_MB = 300;
constexpr double ONE_PAGE_TARGET_MB = 1;  // and as much again for each further page

// One row of the table: the recording to simulate and how long it lasts.
struct Case {
    const char* name;
    SimRhythm rhythm;
    bool bSweep;
    double dSeconds;  // 0: as the command line says
};

// Replaces any file at strPath with a simulated recording whose times start at 0 and advance by
// one sample period. Returns false as soon as opening, writing, flushing or closing fails.
bool WriteRecording(const std::string& strPath, const Case& c, double dSeconds) {
    SimPulseSettings settings;
    settings.rhythm = c.rhythm;
    if (c.bSweep)
        settings.sweep = SimPressureSweep{200, 2000, 120, std::nullopt};
    SimPulse sim(settings);
    CsvRecordWriter writer;
    ::unlink(strPath.c_str());
    if (!writer.Open(strPath, {"Korvell bench", "COM1 /dev/ttyS0", "2026-01-01T08:00:00+08:00"}))
        return false;
    // At 250 samples a second, 3600 s gives 900,000 rows.
    const auto n = static_cast<long>(dSeconds * settings.dSampleRate);
    for (long i = 0; i < n; ++i) {
        const SimSample s = sim.Next();
        // The flush comes at row 0 and then every 10,000 rows, so an error that only a flush
        // reports ends the loop early.
        if (!writer.WriteRow(static_cast<double>(i) / settings.dSampleRate, s.wPressure,
                             s.wSample) ||
            (i % 10000 == 0 && !writer.Flush()))
            return false;
    }
    return writer.Close();
}

// What one child process cost. The starting status of -1 stands when the child could not be
// started or waited for, and main counts it as a miss.
struct Run {
    int nStatus = -1;
    double dCpu = 0;     // seconds, user and system
    double dPeakMb = 0;  // resident
};

// Runs the program as a child and waits for it, so the figures exclude the work of simulating and
// writing the recording.
Run RunReport(const std::string& strCsv, const std::string& strPdf) {
    Run run;
    const pid_t pid = ::fork();
    // The child reaches _exit only if execl fails; 127 is the shell's status for a command that
    // cannot be run. _exit, unlike exit, does not write out the table text that fork copied from
    // the parent's stdout buffer.
    if (pid == 0) {
        ::execl(KORVELL_PROGRAM, KORVELL_PROGRAM, "--report", strCsv.c_str(), "-o", strPdf.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int nWait = 0;
    // wait4 reports the usage of this child alone. getrusage with RUSAGE_CHILDREN would add up the
    // CPU time of all earlier rows and keep their highest peak.
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &nWait, 0, &usage) != pid)
        return run;
    // A child ended by a signal has no exit status and is recorded as -1.
    run.nStatus = WIFEXITED(nWait) ? WEXITSTATUS(nWait) : -1;
    // Whole seconds and microseconds are summed apart: 1.25 s user and 0.50 s system give 1 +
    // 750000 / 1e6 = 1.75.
    run.dCpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.dPeakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    return run;
}

// Asks pdfinfo for the page count. sscanf leaves nPages alone on lines that do not match, so -1
// remains when the tool is absent or cannot read the PDF.
int Pages(const std::string& strPdf) {
    const std::string command = "pdfinfo '" + strPdf + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    int nPages = -1;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) std::sscanf(line, "Pages: %d", &nPages);
    ::pclose(pipe);
    return nPages;
}

}  // namespace

int main(int argc, char** argv) {
    const double dSeconds = argc > 1 ? std::atof(argv[1]) : 3600;
    const std::string strDir = argc > 2 ? argv[2] : "/tmp";
    const Case cases[] = {
        {"regular, pressure steady", SimRhythm::Regular, false, 600},
        {"regular, pressure steady", SimRhythm::Regular, false, 0},
        {"regular, pressure swept", SimRhythm::Regular, true, 0},
        {"ectopic every 8th, swept", SimRhythm::Ectopic, true, 0},
    };
    int nStatus = 0;
    std::printf("| recording | seconds | CPU s | peak MB | pages | PDF KB | PDF KB a page |\n");
    std::printf("|-----------|---------|-------|---------|-------|--------|---------------|\n");
    for (const Case& c : cases) {
        const std::string strCsv = strDir + "/korvell-bench-report.csv";
        const std::string strPdf = strDir + "/korvell-bench-report.pdf";
        // The first case keeps its own 600 s; the others take the length from the command line.
        const double dLength = c.dSeconds > 0 ? c.dSeconds : dSeconds;
        if (!WriteRecording(strCsv, c, dLength)) {
            std::fprintf(stderr, "cannot write %s\n", strCsv.c_str());
            return 1;
        }
        const Run run = RunReport(strCsv, strPdf);
        struct stat st {};
        // A size of -1 in the table means there is no PDF to measure.
        const double dKb = ::stat(strPdf.c_str(), &st) == 0 ? st.st_size / 1024.0 : -1;
        const int nPages = Pages(strPdf);
        std::printf("| %s | %.0f | %.2f | %.0f | %d | %.0f | %.0f |\n", c.name, dLength, run.dCpu,
                    run.dPeakMb, nPages, dKb, nPages > 0 ? dKb / nPages : -1);
        // Shows each row as soon as it is ready, even into a pipe, since the next case can take a
        // while.
        std::fflush(stdout);
        // The size limit grows with the page count: 3 pages may take 3072 KB. A count below 1 is a
        // miss in itself, so the size test is reached only with a real count.
        const bool bMissed = run.nStatus != 0 || run.dCpu > CPU_TARGET_S ||
                             run.dPeakMb > MEMORY_TARGET_MB || nPages < 1 ||
                             dKb > ONE_PAGE_TARGET_MB * 1024 * nPages;
        if (bMissed) {
            std::fprintf(stderr, "%s: missed a target (exit %d)\n", c.name, run.nStatus);
            // A miss is remembered and the remaining cases still run, whereas a recording that
            // cannot be written ends the program at once.
            nStatus = 1;
        }
        ::unlink(strCsv.c_str());
        ::unlink(strPdf.c_str());
    }
    return nStatus;
}
