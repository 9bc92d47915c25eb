// A closed beat's fiducial points and pulse-graph parameters, from its samples.
#pragma once

#include <vector>

#include "PulseBeat.h"

struct BeatShape {
    BeatPoints points;  // in samples from the onset
    ParamValues params;
    // The beat above its baseline at each whole sample from the onset on, lightly smoothed.
    std::vector<double> above;
    // The largest fall before the peak or rise after it, against h1: a dicrotic wave's is
    // small; two pulses taken for one make one the size of a pulse.
    double dSecondRise = 0;
};

// x holds the beat's samples with a little to spare on both sides; dOnset and dEnd are the
// onset and the next onset as indexes into x, between samples. The baseline is the straight
// line from the signal at the onset to the signal at the end.
BeatShape MeasureBeat(const std::vector<double>& x, double dOnset, double dEnd, double dRate);

// The samples measureBeat wants on each side of a beat.
int BeatMargin(double dRate);
