// The figures a report states over a whole observation, and which stretches its strips show.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "LevelParams.h"
#include "PulseAnalyzer.h"
#include "ReportInput.h"

// Fewer accepted beats than this give no averaged beat and no parameter table.
constexpr int REPORT_LEAST_BEATS = 3;
constexpr double STRIP_SECONDS = 10.0;

constexpr auto ALL_FLAGS = ALL_BEAT_FLAGS;

struct ReportFigures {
    RhythmSummary rhythm;            // over every beat of the observation
    std::optional<double> dRateLow;  // the lowest and highest rate of the accepted beats
    std::optional<double> dRateHigh;
    ParamStats params;       // over the accepted beats
    PressureCurve pressure;  // from the accepted beats
    long nBeats = 0;
    long nAccepted = 0;
    std::array<long, ALL_FLAGS.size()> flagged{};  // beats with each flag, as ALL_FLAGS
    long nNoNotch = 0;                             // accepted beats whose decline has no notch
    std::vector<LevelParams> levels;  // a guided take's, level by level; empty for any other
    bool HasAverages() const { return nAccepted >= REPORT_LEAST_BEATS; }
    bool HasPulse() const { return rhythm.HasPulse(); }
};

ReportFigures ComputeFigures(const ReportInput& input);

// A stretch of samples a strip shows: from nFirst, STRIP_SECONDS of them (fewer at the end).
struct StripSpan {
    std::int64_t nFirst = 0;
    std::int64_t nCount = 0;
    bool Holds(double dSample) const { return dSample >= nFirst && dSample < nFirst + nCount; }
};

// The STRIP_SECONDS with the fewest flagged beats; among equals the most accepted, then the
// earliest. None (nCount 0) when no beat was accepted: no stretch shows the pulse.
StripSpan ChooseStrip(const ReportInput& input);
// Stretches that show every flagged beat outside shown, in order, each starting a second
// before the first flagged beat it holds.
std::vector<StripSpan> FlaggedStrips(const ReportInput& input, const StripSpan& shown);

// The samples' range within a strip, widened to whole steps of the grid a strip draws.
struct StripRange {
    double dLow = 0;
    double dHigh = 1;
    double dStep = 1;  // between the amplitude grid's lines
};
StripRange StripValues(const ReportInput& input, const StripSpan& span);
