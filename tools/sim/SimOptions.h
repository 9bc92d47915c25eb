// The simulator's command line: what to play, how fast, and which faults to inject.
#pragma once

#include <cstdint>
#include <string>

// 256000 baud, 8N1: ten bit times per byte.
constexpr double LINE_BYTES_PER_SECOND = 25600.0;
constexpr int DATA_REPLY_BYTES = 9;
// The most data replies the line carries per second (2,844).
constexpr int MAX_DATA_RATE = static_cast<int>(LINE_BYTES_PER_SECOND) / DATA_REPLY_BYTES;

struct SimOptions {
    std::string strDevice;          // empty: create a pseudo-terminal
    std::string strLink;            // symbolic link to the pseudo-terminal, for a stable path
    std::string strStatsFile;       // counters as key=value lines at exit
    std::string strTimestampsFile;  // a line per valid data reply as it leaves
    double dRate = 250.0;           // data replies per second
    double dHeartRate = 72.0;       // beats per minute
    int nWritesPerSecond = 100;
    double dNoise = 0.0;        // probability of noise bytes before a frame
    double dBadChecksum = 0.0;  // probability of a wrong checksum in a data reply
    bool bSplit = false;        // cut frames across writes
    long nIgnore = 0;           // commands to ignore, counted from the start
    double dDropAfter = -1.0;   // seconds until the line drops; negative: never
    // A misbehaving adapter: data replies faster than the line. Negative: off; 0: as fast as
    // the line takes them; otherwise bytes per second.
    double dFloodBytesPerSecond = -1.0;
    std::uint64_t nSeed = 4405;
    bool bHelp = false;
};

// Fills opt from the arguments; on a bad argument returns false with a message in strError.
bool ParseOptions(int argc, char** argv, SimOptions& opt, std::string& strError);

// The bytes per second the stream is paced to: the line's, or the flood's (0: unpaced).
double StreamBytesPerSecond(const SimOptions& opt);

// Caps the rate at what the line carries; returns true when it had to. A flood sets the rate
// itself: data replies fill its bytes per second.
bool CapRateToLine(SimOptions& opt);

const char* UsageText();
