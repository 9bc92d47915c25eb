// The pulse-graph parameters of a guided take by the level each beat was pressed at: light,
// medium and deep in that order, each over its own accepted beats.
#pragma once

#include <string>
#include <vector>

#include "PulseAnalyzer.h"

// "light", "medium", "deep": the levels a guided take names, shallow to deep.
extern const char* const PRESS_LEVELS[3];

struct LevelParams {
    std::string strLevel;
    long nAccepted = 0;
    ParamStats stats;
};

// The levels the beats name (each once, shallow to deep; a level no beat names is left out);
// empty when no beat has a level.
std::vector<LevelParams> ParamsByLevel(const std::vector<const PulseBeat*>& beats);
std::vector<LevelParams> ParamsByLevel(const std::vector<PulseBeat>& beats);
