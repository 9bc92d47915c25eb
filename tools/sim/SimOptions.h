// The simulator's command line: what to play, how fast, and which faults to inject.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Protocol.h"
#include "SimPulse.h"

struct SimOptions {
    std::string strDevice;          // empty: create a pseudo-terminal
    std::string strLink;            // symbolic link to the pseudo-terminal, for a stable path
    std::string strStatsFile;       // counters as key=value lines at exit
    std::string strTimestampsFile;  // a line per valid data reply as it leaves
    std::string strReplay;          // a Korvell CSV recording to stream instead of the waveform
    std::string strTruthFile;       // a line per generated beat: its onset, fiducials, heights
    bool bLoop = false;             // the replay starts over after its last measurement
    double dRate = 250.0;           // data replies per second
    bool bRateGiven = false;        // --rate was given: a replay keeps to it, not to its times
    double dHeartRate = 72.0;       // beats per minute
    SimRhythm rhythm = SimRhythm::Regular;
    SimShape shape = SimShape::Normal;
    int nEctopicEvery = 8;
    double dWander = 60.0;  // raw units of breathing wander
    double dJitter = 3.0;   // raw units of noise on each sample, either way
    std::optional<SimPressureSweep> sweep;
    std::optional<double> dPressurePeak;  // given apart, put into the sweep once parsed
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
    bool bVersion = false;
};

// The pulse the options describe.
SimPulseSettings PulseSettings(const SimOptions& opt);

// Fills opt from the arguments; on a bad argument returns false with a message in strError.
bool ParseOptions(int argc, char** argv, SimOptions& opt, std::string& strError);

// The bytes per second the stream is paced to: the line's, or the flood's (0: unpaced).
double StreamBytesPerSecond(const SimOptions& opt);

// Caps the rate at what the line carries; returns true when it had to. A flood sets the rate
// itself: data replies fill its bytes per second.
bool CapRateToLine(SimOptions& opt);

const char* UsageText();
