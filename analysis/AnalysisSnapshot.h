// What the analysis window shows: the analyser's results copied out at one moment, so the
// window paints from plain values and never reaches into the analyser while it runs.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "PulseAnalyzer.h"

struct AnalysisSnapshot {
    // Which analysis run (a new observation starts one) and how many beats it had found: the
    // beat-based parts of the window change only when these do.
    long nRun = 0;
    long nBeats = 0;

    std::optional<double> dRate;  // a minute; empty until 3 beats are accepted
    // Seconds from the end of the newest accepted beat to the newest sample.
    std::optional<double> dSinceAccepted;

    double dSampleRate = 0;  // 0: not known yet
    double dAnalysed = 0;    // seconds of measurements analysed so far
    bool bRateFixed = false;
    bool bRateMeasured = false;  // measured over a full window, not a first estimate

    RhythmSummary rhythm;
    std::optional<PulseBeat> lastBeat;
    ParamStats stats{};
    std::optional<AverageBeat> average;
    PressureCurve pressure;
    // (seconds before the newest sample, rate a minute), oldest first.
    std::vector<std::pair<double, double>> rateHistory;

    // Long enough to have found a pulse if there is one: the detector learns its threshold
    // over the first seconds, and a slow pulse beats every two.
    static constexpr double NO_PULSE_AFTER_S = 8.0;
    // No beat of the last minute was accepted, and the analysis has run long enough to say so.
    bool NoPulse() const { return !rhythm.HasPulse() && dAnalysed >= NO_PULSE_AFTER_S; }
};

AnalysisSnapshot TakeSnapshot(const PulseAnalyzer& analyzer, long nRun);
