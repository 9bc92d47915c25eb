// Takes made for the review's tests and benchmarks: a recording of the simulator's pulse
// written as the recorder writes one, and its beats file as the analysis writes it.
#pragma once

#include <string>

#include "SimPulse.h"

struct TakeOptions {
    double dSeconds = 30;
    SimPulseSettings pulse;
    bool bBeatsFile = true;
    // A stall: from dStallAt on, every arrival dStallS later (the samples in it lost).
    double dStallAt = 0;
    double dStallS = 0;
};

// Writes strCsv (and its beats file when asked); false with the reason in strError.
bool WriteTake(const std::string& strCsv, const TakeOptions& options, std::string& strError);
