// What a chart of the averaged beat marks on it, worked out once for the window and the page:
// the heights at the points the analysis found, the times under the beat, w across the main
// wave between the crossings the analysis found, and where a missing notch is said in words.
#pragma once

#include <optional>
#include <vector>

#include "PulseAnalyzer.h"

// A height: a line from the baseline up to the curve at dTime, labelled.
struct HeightMark {
    double dTime = 0;   // seconds from the foot
    double dValue = 0;  // raw units above the baseline
    const char* pszLabel = "";
};

// A span from dFrom to dTo (seconds) at dLevel (raw units), labelled.
struct SpanMark {
    double dFrom = 0;
    double dTo = 0;
    double dLevel = 0;
    const char* pszLabel = "";
};

struct BeatMarks {
    std::vector<HeightMark> heights;  // h1, h3, h4, h5: those the analysis found
    std::vector<SpanMark> spans;      // t1, t4, t5 under the beat; w at W_FRACTION of h1
    // The beat has no notch: where the words saying so go (seconds, raw units).
    std::optional<std::pair<double, double>> noNotchAt;
    // The values a chart shows: the beat, the spans under it and room for labels above.
    double dLow = 0;
    double dHigh = 1;
    double dEnd = 0;  // seconds: the beat's length
};

// Empty for a beat of fewer than two values or no sample rate.
std::optional<BeatMarks> MarkBeat(const AverageBeat& beat);

// The value of a sampled curve between samples, by straight lines; empty outside it.
std::optional<double> ValueAt(const std::vector<double>& values, double dIndex);
