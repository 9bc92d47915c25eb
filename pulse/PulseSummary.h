// Figures over many beats: rhythm, parameter statistics, the pressure-amplitude curve. The
// live window takes them over the last minute, a report over a whole recording.
#pragma once

#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "PulseAnalyzer.h"

// Rhythm over beats given one at a time, in order, in constant memory: accepted beats give the
// rate and its spread, all of them the irregular share.
class RhythmAccumulator {
public:
    void Add(const PulseBeat& beat);
    RhythmSummary Result() const;

private:
    RhythmSummary m_r;
    double m_dSum = 0, m_dSquares = 0;  // of accepted intervals
    double m_dSuccessive = 0;           // squared differences of accepted neighbours
    int m_nSuccessive = 0;
    bool m_bPrevious = false;  // the beat before was accepted
    long m_nPrevious = 0;
    double m_dPrevious = 0;
};

RhythmSummary SummarizeRhythm(const std::vector<const PulseBeat*>& beats);
ParamStats SummarizeParams(const std::vector<const PulseBeat*>& beats);

// (pressure, h1) of accepted beats.
PressureCurve BinPressure(const std::vector<std::pair<double, double>>& points);

// Beats above their baselines (one sample apart), each stretched to their median length, then
// averaged and measured as one beat.
std::optional<AverageBeat> AverageOf(const std::deque<std::vector<double>>& shapes, double dRate);

// The median of values (which it reorders); values must not be empty.
double Median(std::vector<double>& values);
