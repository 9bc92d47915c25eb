#include "LevelParams.h"

#include "PulseSummary.h"

const char* const PRESS_LEVELS[3] = {"light", "medium", "deep"};

std::vector<LevelParams> ParamsByLevel(const std::vector<const PulseBeat*>& beats) {
    std::vector<LevelParams> levels;
    for (const char* pszLevel : PRESS_LEVELS) {
        std::vector<const PulseBeat*> at;
        bool bNamed = false;
        for (const PulseBeat* pBeat : beats) {
            if (pBeat->strLevel != pszLevel)
                continue;
            bNamed = true;
            if (pBeat->IsAccepted())
                at.push_back(pBeat);
        }
        if (!bNamed)
            continue;
        LevelParams level;
        level.strLevel = pszLevel;
        level.nAccepted = static_cast<long>(at.size());
        level.stats = SummarizeParams(at);
        levels.push_back(std::move(level));
    }
    return levels;
}

std::vector<LevelParams> ParamsByLevel(const std::vector<PulseBeat>& beats) {
    std::vector<const PulseBeat*> pointers;
    pointers.reserve(beats.size());
    for (const PulseBeat& beat : beats) pointers.push_back(&beat);
    return ParamsByLevel(pointers);
}
