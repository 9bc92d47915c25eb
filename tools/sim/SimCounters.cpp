/*
 * Reports the counters as one sentence for a person and as key=value lines for a program. The
 * file's lines come from a table of keys and member pointers, the sentence from its own argument
 * list, so a new counter has to be added to both.
 */
#include "SimCounters.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

namespace {

struct Entry {
    const char* key;
    std::uint64_t SimCounters::*member;
};

const Entry ENTRIES[] = {
    {"replies_sent", &SimCounters::nRepliesSent},
    {"data_replies_sent", &SimCounters::nDataRepliesSent},
    {"valid_replies_sent", &SimCounters::nValidRepliesSent},
    {"bad_checksums", &SimCounters::nBadChecksums},
    {"noise_bytes", &SimCounters::nNoiseBytes},
    {"bytes_written", &SimCounters::nBytesWritten},
    {"commands_received", &SimCounters::nCommandsReceived},
    {"commands_ignored", &SimCounters::nCommandsIgnored},
    {"command_bytes_dropped", &SimCounters::nCommandBytesDropped},
    {"data_replies_skipped", &SimCounters::nDataRepliesSkipped},
};

}  // namespace

void PrintCounters(const SimCounters& c, std::FILE* out) {
    // The arguments follow the sentence, not the struct: the skipped count comes before the noise
    // bytes.
    std::fprintf(out,
                 "korvell-sensor-sim: %" PRIu64 " replies sent (%" PRIu64 " data replies: %" PRIu64
                 " valid, %" PRIu64 " bad checksums; %" PRIu64 " skipped), %" PRIu64
                 " noise bytes, %" PRIu64 " bytes written; %" PRIu64 " commands received (%" PRIu64
                 " ignored), %" PRIu64 " stray bytes dropped\n",
                 c.nRepliesSent, c.nDataRepliesSent, c.nValidRepliesSent, c.nBadChecksums,
                 c.nDataRepliesSkipped, c.nNoiseBytes, c.nBytesWritten, c.nCommandsReceived,
                 c.nCommandsIgnored, c.nCommandBytesDropped);
}

bool WriteStatsFile(const SimCounters& c, const std::string& strPath, std::string& strError) {
    // Beside the target, because rename cannot cross file systems.
    const std::string strTemp = strPath + ".tmp";
    std::FILE* f = std::fopen(strTemp.c_str(), "w");
    if (!f) {
        strError = strTemp + ": " + std::strerror(errno);
        return false;
    }
    for (const Entry& e : ENTRIES) std::fprintf(f, "%s=%" PRIu64 "\n", e.key, c.*e.member);
    // Buffered text may fail only when flushed; ferror also catches an earlier failed write.
    const bool written = std::fflush(f) == 0 && !std::ferror(f);
    const bool closed = std::fclose(f) == 0;
    // The rename runs only after a good write and close, so a failure before it leaves an older
    // file at strPath untouched.
    if (!written || !closed || std::rename(strTemp.c_str(), strPath.c_str()) != 0) {
        strError = strPath + ": " + std::strerror(errno);
        std::remove(strTemp.c_str());
        return false;
    }
    return true;
}
