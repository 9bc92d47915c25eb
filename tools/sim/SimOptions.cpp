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
    OPT_RHYTHM,
    OPT_SHAPE,
    OPT_ECTOPIC_EVERY,
    OPT_WANDER,
    OPT_JITTER,
    OPT_PRESSURE_SWEEP,
    OPT_PRESSURE_PEAK,
    OPT_TRUTH_FILE,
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
    {"rhythm", required_argument, nullptr, OPT_RHYTHM},
    {"shape", required_argument, nullptr, OPT_SHAPE},
    {"ectopic-every", required_argument, nullptr, OPT_ECTOPIC_EVERY},
    {"wander", required_argument, nullptr, OPT_WANDER},
    {"jitter", required_argument, nullptr, OPT_JITTER},
    {"pressure-sweep", required_argument, nullptr, OPT_PRESSURE_SWEEP},
    {"pressure-peak", required_argument, nullptr, OPT_PRESSURE_PEAK},
    {"truth-file", required_argument, nullptr, OPT_TRUTH_FILE},
    {"help", no_argument, nullptr, OPT_HELP},
    {"version", no_argument, nullptr, OPT_VERSION},
    {nullptr, 0, nullptr, 0},
};

// A number that fills the whole argument and lies in [lo, hi].
bool ParseNumber(const char* text, double lo, double hi, double& value) {
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // make a good number fail.
    errno = 0;
    char* end = nullptr;
    // Stored before it is checked: after a false result the caller's variable may hold the refused
    // number.
    value = std::strtod(text, &end);
    // An empty text leaves end at text, "12x" leaves it at the x, and "inf" or "nan" parse but are
    // not finite. Leading spaces and hexadecimal numbers pass, as strtod accepts them.
    return errno == 0 && end != text && *end == '\0' && std::isfinite(value) && value >= lo &&
           value <= hi;
}

// The options that shape the generated pulse: a replay has none of it.
bool IsPulseOption(int id) {
    // The sweep options and --truth-file are in this range. --heart-rate and --seed are not, so
    // they are accepted together with --replay.
    return id >= OPT_RHYTHM && id <= OPT_TRUTH_FILE;
}

// The name must match exactly, case included; rhythm keeps its value when none does.
bool ParseRhythm(const std::string& text, SimRhythm& rhythm) {
    const struct {
        const char* name;
        SimRhythm rhythm;
    } names[] = {{"regular", SimRhythm::Regular},
                 {"irregular", SimRhythm::Irregular},
                 {"ectopic", SimRhythm::Ectopic}};
    for (const auto& n : names) {
        if (text == n.name) {
            rhythm = n.rhythm;
            return true;
        }
    }
    return false;
}

bool ParseShape(const std::string& text, SimShape& shape) {
    const struct {
        const char* name;
        SimShape shape;
    } names[] = {{"normal", SimShape::Normal},
                 {"stiff", SimShape::Stiff},
                 {"no-notch", SimShape::NoNotch},
                 {"bounding", SimShape::Bounding}};
    for (const auto& n : names) {
        if (text == n.name) {
            shape = n.shape;
            return true;
        }
    }
    return false;
}

// LOW:HIGH:SECONDS, the pressures within 16 bits, LOW below HIGH.
bool ParseSweep(const std::string& text, SimPressureSweep& sweep) {
    const std::size_t a = text.find(':');
    // Without a first colon b becomes npos as well, so the one test below covers both missing
    // separators.
    const std::size_t b = a == std::string::npos ? a : text.find(':', a + 1);
    if (b == std::string::npos)
        return false;
    // For "100:900:20" the colons are at 3 and 7, giving "100", "900" and "20". A third colon
    // stays in the last part and makes its number fail. The limits matter to PressureDrift, which
    // divides by the seconds and by a width taken from HIGH minus LOW: neither may be zero.
    return ParseNumber(text.substr(0, a).c_str(), 0, 65535, sweep.dLow) &&
           ParseNumber(text.substr(a + 1, b - a - 1).c_str(), 0, 65535, sweep.dHigh) &&
           ParseNumber(text.substr(b + 1).c_str(), 1, 1e6, sweep.dSeconds) &&
           sweep.dLow < sweep.dHigh;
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
        case OPT_TRUTH_FILE:
            opt.strTruthFile = arg;
            break;
        case OPT_RHYTHM:
            ok = ParseRhythm(arg, opt.rhythm);
            break;
        case OPT_SHAPE:
            ok = ParseShape(arg, opt.shape);
            break;
        case OPT_ECTOPIC_EVERY:
            ok = ParseNumber(arg, 2, 1000, v) && v == std::floor(v);
            opt.nEctopicEvery = static_cast<int>(v);
            break;
        case OPT_WANDER:
            // The floor stands 400 above zero: more would cut the wander off there.
            ok = ParseNumber(arg, 0, 400, opt.dWander);
            break;
        case OPT_JITTER:
            ok = ParseNumber(arg, 0, 100, opt.dJitter);
            break;
        case OPT_PRESSURE_SWEEP:
            opt.sweep = SimPressureSweep{};
            ok = ParseSweep(arg, *opt.sweep);
            break;
        case OPT_PRESSURE_PEAK:
            ok = ParseNumber(arg, 0, 65535, v);
            opt.dPressurePeak = v;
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
    // The closing row is visited too, but its id is 0 and real ids start at 1000, so its null name
    // is not returned for them.
    for (const option& o : LONG_OPTIONS) {
        if (o.val == id)
            return o.name;
    }
    return "?";
}

}  // namespace

SimPulseSettings PulseSettings(const SimOptions& opt) {
    SimPulseSettings s;
    s.dHeartRate = opt.dHeartRate;
    s.dSampleRate = opt.dRate;
    s.rhythm = opt.rhythm;
    s.shape = opt.shape;
    s.nEctopicEvery = opt.nEctopicEvery;
    s.dWander = opt.dWander;
    s.dNoise = opt.dJitter;
    s.sweep = opt.sweep;
    s.nSeed = opt.nSeed;
    return s;
}

bool ParseOptions(int argc, char** argv, SimOptions& opt, std::string& strError) {
    // Silences getopt's own messages, since errors go back through strError.
    opterr = 0;
    // Scanning starts at the first argument, even if getopt was used before in this process.
    optind = 1;
    bool bPulseGiven = false;
    bool bEctopicEveryGiven = false;
    for (;;) {
        const int id = getopt_long(argc, argv, "h", LONG_OPTIONS, nullptr);
        if (id == -1)
            break;
        if (id == 'h') {
            // Parsing goes on after a help request, so a mistake elsewhere on the command line
            // still returns false.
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
        // Records that an option was given, whatever its value: "--rhythm regular" names the
        // default and is still refused with --replay.
        bPulseGiven = bPulseGiven || IsPulseOption(id);
        bEctopicEveryGiven = bEctopicEveryGiven || id == OPT_ECTOPIC_EVERY;
    }
    // What the scan leaves from optind on is the DEVICE argument. It clashes with an earlier
    // --device, and two such arguments clash with each other.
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
    if (bPulseGiven && !opt.strReplay.empty()) {
        strError = "--replay streams a recording: the options of the generated pulse do not apply";
        return false;
    }
    // Compared after the loop, so --ectopic-every may stand before the --rhythm it depends on.
    if (bEctopicEveryGiven && opt.rhythm != SimRhythm::Ectopic) {
        strError = "--ectopic-every belongs to --rhythm ectopic, which was not given";
        return false;
    }
    if (opt.dPressurePeak) {
        if (!opt.sweep) {
            strError = "--pressure-peak belongs to --pressure-sweep, which was not given";
            return false;
        }
        // Both ends of the range are allowed as the peak.
        if (*opt.dPressurePeak < opt.sweep->dLow || *opt.dPressurePeak > opt.sweep->dHigh) {
            strError = "--pressure-peak lies outside the --pressure-sweep range";
            return false;
        }
        // The sweep is what PulseSettings passes on, so the peak has to travel inside it. Left
        // unset, Peak() gives the middle: 500 for a sweep from 100 to 900.
        opt.sweep->dPeak = opt.dPressurePeak;
    }
    // Checked after the plain DEVICE argument has been stored, so both ways of naming a device are
    // covered.
    if (!opt.strDevice.empty() && !opt.strLink.empty()) {
        strError = "--link names a pseudo-terminal the simulator creates, not a given device";
        return false;
    }
    return true;
}

double StreamBytesPerSecond(const SimOptions& opt) {
    // A result of 0 means a flood without a pace; a caller must not take it for a stream that
    // stands still or divide by it.
    return opt.dFloodBytesPerSecond < 0 ? LINE_BYTES_PER_SECOND : opt.dFloodBytesPerSecond;
}

// Fits dRate to the line and returns true only when it had to lower it. Without a flood, a rate
// above LINE_RATE_REPLIES is cut to that value. A paced flood sets the rate itself: 90000 bytes
// per second in frames of nine bytes give 10000 replies. A flood without a pace leaves dRate
// alone.
bool CapRateToLine(SimOptions& opt) {
    if (opt.dFloodBytesPerSecond > 0)
        opt.dRate = opt.dFloodBytesPerSecond / DATA_REPLY_LENGTH;
    // A flood is meant to exceed the line, so the cap below does not apply to it.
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
           "  --rhythm KIND           regular (default: beats vary by up to 3 %),\n"
           "                          irregular (intervals spread by 15 %) or ectopic (an\n"
           "                          early, smaller beat at 65 % of the interval every\n"
           "                          --ectopic-every beats, then a compensatory pause)\n"
           "  --shape KIND            the beat's shape: normal (default: the main wave\n"
           "                          highest, a tidal shoulder, notch and dicrotic wave),\n"
           "                          stiff (the tidal wave later and higher than the main\n"
           "                          wave), no-notch (a smooth decline after systole) or\n"
           "                          bounding (a deep notch and a large dicrotic wave)\n"
           "  --ectopic-every N       with --rhythm ectopic, every N-th beat is early\n"
           "                          (default 8, at least 2)\n"
           "  --wander AMP            breathing wander of the baseline at 0.25 Hz, in raw\n"
           "                          sample units either way (default 60, at most 400)\n"
           "  --jitter AMP            noise on each sample, up to AMP raw units either way\n"
           "                          (default 3, at most 100)\n"
           "  --pressure-sweep LOW:HIGH:SECONDS\n"
           "                          the static pressure ramps LOW to HIGH and back over\n"
           "                          SECONDS, again and again, and reads so until zeroed;\n"
           "                          the pulse is small at either end, strongest at the\n"
           "                          --pressure-peak\n"
           "  --pressure-peak P       the pressure the pulse is strongest at (default the\n"
           "                          middle of the sweep)\n"
           "  --truth-file PATH       a CSV line per generated beat, flushed as each\n"
           "                          becomes known: its onset (foot), peak, notch, dicrotic\n"
           "                          and tidal sample numbers (counting every data reply of\n"
           "                          the stream from 0), heights h1, h3, h4, h5 above the\n"
           "                          foot-to-foot line, interval, whether it is ectopic,\n"
           "                          then the foot's level, the points between samples,\n"
           "                          w's crossings and whether the beat has no notch; see\n"
           "                          the manual page for the definitions\n"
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
           "                          commands are answered as ever; the generated pulse's\n"
           "                          options do not go with it\n"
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
