/*
 * Samples CPU time, memory and a monotonic clock for the calling process. Each call takes a fresh
 * reading and keeps no state, so a caller measures an interval by subtracting two results. Both
 * memory figures go through one lookup in the status file, which gives -1 when the field is not
 * found.
 */
#include "ProcStats.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t nKey = std::strlen(key);
    while (std::getline(in, line)) {
        // The colon makes the key match a whole field name, not the start of a longer one.
        if (line.compare(0, nKey, key) == 0 && line.size() > nKey && line[nKey] == ':')
            return std::stol(line.substr(nKey + 1));
    }
    return -1;
}

}  // namespace

double ProcessCpuSeconds() {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields after it are counted from its ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0.0;
    // Skips the ')' and the space after it, so the first field read is number 3.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        else if (i == 15)
            stime = std::stoull(field);
    }
    // With 100 ticks per second, 250 + 50 ticks give 3.0 s.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double ProcessCpuSecondsFine() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto Seconds = [](const timeval& tv) {
        return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
    };
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

long ResidentKb() {
    return StatusKb("VmRSS");
}

long PeakResidentKb() {
    return StatusKb("VmHWM");
}

double MonotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
