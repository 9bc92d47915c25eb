// Figures over many beats: rhythm, parameter statistics, the pressure-amplitude curve. The
// live window takes them over the last minute, a report over a whole recording.
#pragma once

#include <array>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "BeatQuality.h"
#include "PulseAnalyzer.h"

// Rhythm over beats given one at a time, in order, in constant memory. Accepted and premature
// beats give the rate and the minutes of pulse; the normal-to-normal intervals SDNN and RMSSD;
// a premature beat (with its pause) and any other beat of the pulse off the rhythm are one
// irregular event each.
class RhythmAccumulator {
public:
    void Add(const PulseBeat& beat);
    RhythmSummary Result() const;

private:
    RhythmSummary m_r;
    int m_nPulse = 0;       // accepted and premature beats
    double m_dSeconds = 0;  // their intervals
    int m_nNn = 0;
    double m_dNnSum = 0, m_dNnSquares = 0;
    double m_dSuccessive = 0;  // squared differences of successive nn intervals
    int m_nSuccessive = 0;
    long m_nPreviousNn = -1;  // the number of the last beat whose interval was nn
    double m_dPreviousNn = 0;
    IrregularityAccumulator m_irregularity;
};

RhythmSummary SummarizeRhythm(const std::vector<const PulseBeat*>& beats);

// Mean and standard deviation of each parameter over accepted beats, one at a time.
class ParamAccumulator {
public:
    void Add(const PulseBeat& beat);
    ParamStats Result() const;

private:
    std::array<int, PARAM_COUNT> m_counts{};
    std::array<double, PARAM_COUNT> m_means{}, m_squares{};  // running, as Welford keeps them
};

ParamStats SummarizeParams(const std::vector<const PulseBeat*>& beats);

// The pressure-amplitude curve of (pressure, h1) pairs of accepted beats. At points 2 % of
// the pressed range apart, the median and quartiles of h1 of the beats pressed within 7.5 % of
// the range (wider where there are few), the nearer the more they weigh; the best pressure
// where a parabola through the beats at the curve's top peaks. A range narrower than
// PressureCurve::LeastRange() is no curve.
PressureCurve BinPressure(std::vector<std::pair<double, double>> points);

// Beats above their baselines (one sample apart), each stretched to their median length, then
// averaged and measured as one beat.
std::optional<AverageBeat> AverageOf(const std::deque<std::vector<double>>& shapes, double dRate);

// The median of values (which it reorders); values must not be empty.
double Median(std::vector<double>& values);
