#include "SimOptions.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

enum OptionId {
    OPT_DEVICE = 1000,
    OPT_LINK,
    OPT_RATE,
    OPT_HEART_RATE,
    OPT_WRITES,
    OPT_NOISE,
    OPT_BAD_CHECKSUM,
    OPT_SPLIT,
    OPT_IGNORE,
    OPT_DROP_AFTER,
    OPT_FLOOD,
    OPT_SEED,
    OPT_STATS_FILE,
    OPT_TIMESTAMPS_FILE,
    OPT_REPLAY,
    OPT_LOOP,
    OPT_HELP,
    OPT_VERSION,
};

const option LONG_OPTIONS[] = {
    {"device", required_argument, nullptr, OPT_DEVICE},
    {"link", required_argument, nullptr, OPT_LINK},
    {"rate", required_argument, nullptr, OPT_RATE},
    {"heart-rate", required_argument, nullptr, OPT_HEART_RATE},
    {"writes-per-second", required_argument, nullptr, OPT_WRITES},
    {"noise", required_argument, nullptr, OPT_NOISE},
    {"bad-checksum", required_argument, nullptr, OPT_BAD_CHECKSUM},
    {"split", no_argument, nullptr, OPT_SPLIT},
    {"ignore", required_argument, nullptr, OPT_IGNORE},
    {"drop-after", required_argument, nullptr, OPT_DROP_AFTER},
    {"flood", optional_argument, nullptr, OPT_FLOOD},
    {"seed", required_argument, nullptr, OPT_SEED},
    {"stats-file", required_argument, nullptr, OPT_STATS_FILE},
    {"timestamps-file", required_argument, nullptr, OPT_TIMESTAMPS_FILE},
    {"replay", required_argument, nullptr, OPT_REPLAY},
    {"loop", no_argument, nullptr, OPT_LOOP},
    {"help", no_argument, nullptr, OPT_HELP},
    {"version", no_argument, nullptr, OPT_VERSION},
    {nullptr, 0, nullptr, 0},
};

// A number that fills the whole argument and lies in [lo, hi].
bool ParseNumber(const char* text, double lo, double hi, double& value) {
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text, &end);
    return errno == 0 && end != text && *end == '\0' && std::isfinite(value) && value >= lo &&
           value <= hi;
}

bool ParseValue(int id, const char* arg, SimOptions& opt, std::string& strError) {
    double v = 0;
    bool ok = true;
    switch (id) {
        case OPT_DEVICE:
            opt.strDevice = arg;
            break;
        case OPT_LINK:
            opt.strLink = arg;
            break;
        case OPT_STATS_FILE:
            opt.strStatsFile = arg;
            break;
        case OPT_TIMESTAMPS_FILE:
            opt.strTimestampsFile = arg;
            break;
        case OPT_SPLIT:
            opt.bSplit = true;
            break;
        case OPT_REPLAY:
            opt.strReplay = arg;
            break;
        case OPT_LOOP:
            opt.bLoop = true;
            break;
        case OPT_HELP:
            opt.bHelp = true;
            break;
        case OPT_VERSION:
            opt.bVersion = true;
            break;
        case OPT_RATE:
            ok = ParseNumber(arg, 0.01, 1e6, opt.dRate);
            opt.bRateGiven = true;
            break;
        case OPT_HEART_RATE:
            ok = ParseNumber(arg, 10, 400, opt.dHeartRate);
            break;
        case OPT_NOISE:
            ok = ParseNumber(arg, 0, 1, opt.dNoise);
            break;
        case OPT_BAD_CHECKSUM:
            ok = ParseNumber(arg, 0, 1, opt.dBadChecksum);
            break;
        case OPT_FLOOD:
            opt.dFloodBytesPerSecond = 0;
            ok = arg == nullptr ||
                 (ParseNumber(arg, LINE_BYTES_PER_SECOND, 1e9, opt.dFloodBytesPerSecond));
            break;
        case OPT_DROP_AFTER:
            ok = ParseNumber(arg, 0, 1e7, opt.dDropAfter);
            break;
        case OPT_WRITES:
            ok = ParseNumber(arg, 1, 5000, v) && v == std::floor(v);
            opt.nWritesPerSecond = static_cast<int>(v);
            break;
        case OPT_IGNORE:
            ok = ParseNumber(arg, 0, 1e9, v) && v == std::floor(v);
            opt.nIgnore = static_cast<long>(v);
            break;
        case OPT_SEED: {
            errno = 0;
            char* end = nullptr;
            opt.nSeed = std::strtoull(arg, &end, 10);
            ok = errno == 0 && end != arg && *end == '\0' && arg[0] != '-';
            break;
        }
        default:
            ok = false;
            break;
    }
    if (!ok)
        strError = std::string("bad value '") + (arg ? arg : "") + "'";
    return ok;
}

const char* OptionName(int id) {
    for (const option& o : LONG_OPTIONS) {
        if (o.val == id)
            return o.name;
    }
    return "?";
}

}  // namespace

bool ParseOptions(int argc, char** argv, SimOptions& opt, std::string& strError) {
    opterr = 0;
    optind = 1;
    for (;;) {
        const int id = getopt_long(argc, argv, "h", LONG_OPTIONS, nullptr);
        if (id == -1)
            break;
        if (id == 'h') {
            opt.bHelp = true;
            continue;
        }
        if (id == '?' || id == ':') {
            strError = std::string("unknown option or missing value: ") + argv[optind - 1];
            return false;
        }
        if (!ParseValue(id, optarg, opt, strError)) {
            strError = std::string("--") + OptionName(id) + ": " + strError;
            return false;
        }
    }
    if (optind < argc) {
        if (!opt.strDevice.empty() || optind + 1 < argc) {
            strError = "more than one device given";
            return false;
        }
        opt.strDevice = argv[optind];
    }
    if (opt.bLoop && opt.strReplay.empty()) {
        strError = "--loop repeats a --replay; no recording given";
        return false;
    }
    if (!opt.strDevice.empty() && !opt.strLink.empty()) {
        strError = "--link names a pseudo-terminal the simulator creates, not a given device";
        return false;
    }
    return true;
}

double StreamBytesPerSecond(const SimOptions& opt) {
    return opt.dFloodBytesPerSecond < 0 ? LINE_BYTES_PER_SECOND : opt.dFloodBytesPerSecond;
}

bool CapRateToLine(SimOptions& opt) {
    if (opt.dFloodBytesPerSecond > 0)
        opt.dRate = opt.dFloodBytesPerSecond / DATA_REPLY_LENGTH;
    if (opt.dFloodBytesPerSecond >= 0 || opt.dRate <= LINE_RATE_REPLIES)
        return false;
    opt.dRate = LINE_RATE_REPLIES;
    return true;
}

const char* UsageText() {
    return "Usage: korvell-sensor-sim [options] [DEVICE]\n"
           "Plays an SV-4405 pulse sensor on a serial line.\n"
           "\n"
           "Without DEVICE it creates a pseudo-terminal and prints its path as the first line\n"
           "of standard output. With DEVICE (or --device PATH) it opens that serial device in\n"
           "raw mode and leaves its speed as it is.\n"
           "\n"
           "  --device PATH           serial device to play the sensor on\n"
           "  --link PATH             also make PATH a symbolic link to the pseudo-terminal\n"
           "                          (removed at exit): a stable name across restarts\n"
           "  --rate N                data replies per second while streaming (default 250;\n"
           "                          at most 2844, what 256000 baud 8N1 carries)\n"
           "  --heart-rate N          pulse rate in beats per minute (default 72)\n"
           "  --writes-per-second N   writes the output is cut into per second (default 100)\n"
           "  --noise P               probability of 1 to 8 noise bytes before a frame\n"
           "                          (never 0xF0, so noise cannot pass for a frame start)\n"
           "  --bad-checksum P        probability of a wrong checksum in a data reply\n"
           "  --split                 cut frames across writes at random points\n"
           "  --ignore N              ignore the first N commands received\n"
           "  --drop-after S          after S seconds drop the line as an unplugged sensor\n"
           "                          would, mid-frame if need be: the pseudo-terminal goes\n"
           "                          away (its reader sees a hang-up; a given DEVICE is\n"
           "                          just closed), the counters are written and the\n"
           "                          simulator exits with status 0. Start it again to plug\n"
           "                          back in; with --link PATH the same path comes back.\n"
           "  --flood[=BYTES_PER_S]   play a misbehaving adapter: stream data replies faster\n"
           "                          than 256000 baud carries, back to back at BYTES_PER_S\n"
           "                          (at least 25600), or without a value as fast as the\n"
           "                          reader takes them; --rate is then ignored\n"
           "  --seed N                seed of every random choice (default 4405)\n"
           "  --stats-file PATH       write the counters at exit as key=value lines\n"
           "  --timestamps-file PATH  as each valid data reply is written whole, append a\n"
           "                          line: the CLOCK_MONOTONIC time in nanoseconds when\n"
           "                          the write that finished it returned, its pressure and\n"
           "                          its sample (flushed after each write, so it can be\n"
           "                          followed while the simulator runs)\n"
           "  --replay FILE.csv       stream the measurements of a Korvell recording instead\n"
           "                          of the waveform, at their recorded times (or at\n"
           "                          --rate when given), from the first one on each start;\n"
           "                          commands are answered as ever\n"
           "  --loop                  start the replay over after its last measurement\n"
           "  --help                  show this text\n"
           "  --version               show the version (Korvell's) and exit\n"
           "\n"
           "Each command frame received is written to standard error in hex, one line each\n"
           "(\"F0 2F 01 32\"), with \" (ignored)\" after it when --ignore passed it over.\n"
           "SIGINT and SIGTERM end it with status 0; the counters go to standard error.\n"
           "SIGUSR1 makes it finish the frame in progress and then write nothing more, the\n"
           "line left open, so the --timestamps-file record is final.\n"
           "Counters: replies_sent (all reply frames written whole), data_replies_sent,\n"
           "valid_replies_sent (data replies whose checksum holds: the measurements a reader\n"
           "should deliver), bad_checksums, noise_bytes, bytes_written, commands_received,\n"
           "commands_ignored, command_bytes_dropped, data_replies_skipped (not sent because\n"
           "the reader did not keep up).\n";
}
