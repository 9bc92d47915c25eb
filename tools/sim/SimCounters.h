// What the simulator sent and received, reported at exit to a person and to the soak tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct SimCounters {
    std::uint64_t nRepliesSent = 0;  // reply frames written whole, data replies included
    std::uint64_t nDataRepliesSent = 0;
    std::uint64_t nValidRepliesSent = 0;  // data replies whose checksum holds
    std::uint64_t nBadChecksums = 0;
    std::uint64_t nNoiseBytes = 0;
    std::uint64_t nBytesWritten = 0;
    std::uint64_t nCommandsReceived = 0;
    std::uint64_t nCommandsIgnored = 0;
    std::uint64_t nCommandBytesDropped = 0;  // received bytes that started no command frame
    std::uint64_t nDataRepliesSkipped = 0;   // due while the reader was not keeping up
};

// One readable line.
void PrintCounters(const SimCounters& c, std::FILE* out);
// key=value lines; written to a temporary name and renamed, so a reader never sees half.
bool WriteStatsFile(const SimCounters& c, const std::string& strPath, std::string& strError);
