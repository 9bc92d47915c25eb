// Runs the pulse analysis over a simulated pulse and sets what it found beside the
// simulator's truth.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "PulseAnalyzer.h"
#include "SimPulse.h"

struct PulseRun {
    std::vector<PulseBeat> beats;
    std::vector<SimBeatTruth> truth;
    std::vector<double> onsetLatency;  // seconds from each onset to the sample that told it
    PressureCurve pressure;
    std::optional<double> finalRate;
    double dSeconds = 0;  // the measurements' span
};

// How measurements reach the analysis: the arrival of sample n, at a sample period of dPeriod.
// The default hands them over in fours, as a USB adapter does.
using ArrivalFn = std::function<double(std::int64_t n, double dPeriod)>;
double InFours(std::int64_t n, double dPeriod);

PulseRun RunPulse(const SimPulseSettings& settings, double dSeconds, double dFixedRate = 0,
                  const ArrivalFn& arrival = InFours);

// Where the found beats meet the truth: a beat within 0.1 s of a true onset is found.
struct TruthMatch {
    int nTruth = 0;          // true beats after the detector's first seconds
    int nFound = 0;          // of them, found
    int nFalse = 0;          // accepted beats with no true beat near them
    std::vector<double> onsetErrors;  // seconds, found beats
    std::vector<std::pair<const PulseBeat*, const SimBeatTruth*>> pairs;
};
TruthMatch MatchTruth(const PulseRun& run, double dSampleRate, double dSkipSeconds = 4.0);

// The q-quantile of values (which it sorts); 0 for none.
double Quantile(std::vector<double> values, double q);
