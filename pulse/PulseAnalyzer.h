// The pulse analysis: beats, rate and rhythm, pulse-graph parameters and the pressure where the
// pulse is strongest, from one measurement at a time. The live window and a recording run the
// same object over the same measurements.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PulseBeat.h"
#include "SampleClock.h"

struct PulseConfig {
    double dFixedRate = 0;  // > 0: the sample rate, not measured
};

// What one measurement brought: an onset found (at most 0.3 s after it happened), a beat
// closed by it, a gap in the data.
struct PulseEvents {
    std::optional<std::int64_t> nOnset;  // sample index of an onset just found
    std::optional<PulseBeat> beat;
    std::optional<ClockGap> gap;
};

struct RhythmSummary {
    int nBeats = 0;      // accepted beats in the last 60 s
    int nIrregular = 0;  // beats flagged irregular among all beats in the last 60 s
    int nAll = 0;        // all beats in the last 60 s
    std::optional<double> dMeanRate;  // a minute
    std::optional<double> dSdnn;      // seconds
    std::optional<double> dRmssd;     // seconds
    std::optional<double> dIrregularShare;  // 0..1
};

struct ParamStat {
    int nCount = 0;
    std::optional<double> dMean;
    std::optional<double> dSd;
};
using ParamStats = std::array<ParamStat, PARAM_COUNT>;

// The average of recent accepted beats, each stretched to the same length.
struct AverageBeat {
    std::vector<double> values;  // above the baseline, onset to next onset
    double dSampleRate = 0;      // of values
    int nBeats = 0;
    BeatPoints points;           // in samples of values
    ParamValues params;
};

struct PressureBin {
    double dLow = 0;
    double dHigh = 0;
    int nBeats = 0;
    std::optional<double> dMedianH1;  // with at least 3 beats
};

struct PressureCurve {
    double dBinWidth = 0;  // raw pressure units; 0 while there are no points
    std::vector<PressureBin> bins;
    std::optional<double> dBestPressure;  // the middle of the bin with the largest median h1
    // False when the pressure stayed within one bin: nothing to compare.
    bool bSwept = false;
};

class PulseAnalyzer {
public:
    explicit PulseAnalyzer(const PulseConfig& config = {});
    ~PulseAnalyzer();
    PulseAnalyzer(const PulseAnalyzer&) = delete;
    PulseAnalyzer& operator=(const PulseAnalyzer&) = delete;

    // One measurement: its arrival on the recording's clock (seconds), its pressure and sample.
    PulseEvents Push(double dArrival, std::uint16_t wPressure, std::uint16_t wSample);

    const SampleClock& Clock() const;
    std::int64_t SampleCount() const;
    // Time of the newest sample, seconds on the recording's clock.
    double Now() const;

    // 60 / the median of the last 8 accepted intervals; empty until 3 beats are accepted.
    std::optional<double> Rate() const;
    // The newest beat, accepted or not, and the end of the newest accepted one.
    const std::optional<PulseBeat>& LastBeat() const;
    std::optional<double> LastAcceptedTime() const;
    long BeatCount() const;
    long AcceptedCount() const;

    // Over the last 60 s.
    RhythmSummary Rhythm() const;
    ParamStats Stats() const;
    // The average of the last 10 accepted beats; empty before the first.
    std::optional<AverageBeat> Average() const;
    PressureCurve Pressure() const;
    // (time, rate a minute) of each accepted beat over the last 5 minutes.
    std::vector<std::pair<double, double>> RateHistory() const;

    // The detector and its parameters, one line for a file's header.
    static std::string DetectorDescription();

private:
    struct Impl;
    std::unique_ptr<Impl> m_p;
};
