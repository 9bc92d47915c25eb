#include "GuidedTake.h"

#include <algorithm>
#include <cstring>

void GuidedTake::Zeroed() {
    if (m_step == STEP_ZERO)
        m_step = STEP_PRESS;
}

void GuidedTake::EndPress() {
    if (m_step == STEP_ZERO)
        m_step = STEP_PRESS;
    if (m_step == STEP_PRESS && m_dDeepest >= PRESS_LEAST)
        m_step = STEP_LEVELS;
}

bool GuidedTake::IsDone(Level level) const {
    return m_levels[level].nBeats >= LEVEL_BEATS || m_levels[level].dSeconds >= LEVEL_SECONDS;
}

double GuidedTake::BandLow(Level level) {
    return level == LEVEL_LIGHT ? 0.0 : level == LEVEL_MEDIUM ? LIGHT_TOP : MEDIUM_TOP;
}

double GuidedTake::BandHigh(Level level) {
    return level == LEVEL_LIGHT ? LIGHT_TOP : level == LEVEL_MEDIUM ? MEDIUM_TOP : 1.0;
}

GuidedTake::Level GuidedTake::BandOf(double dShare) const {
    if (m_current) {
        // Kept while within its band widened by the edge.
        const Level now = *m_current;
        if (dShare >= BandLow(now) - EDGE_SHARE &&
            (now == LEVEL_DEEP || dShare < BandHigh(now) + EDGE_SHARE))
            return now;
    }
    return dShare < LIGHT_TOP ? LEVEL_LIGHT : dShare < MEDIUM_TOP ? LEVEL_MEDIUM : LEVEL_DEEP;
}

std::optional<GuidedTake::Level> GuidedTake::Pressure(double dTime, double dPressure) {
    const std::optional<double> dLast = m_dLastTime;
    m_dLastTime = dTime;
    if (m_step == STEP_PRESS) {
        m_dDeepest = std::max(m_dDeepest, dPressure);
        if (m_dDeepest >= PRESS_LEAST && dPressure < (1.0 - TURN_BACK_SHARE) * m_dDeepest)
            m_step = STEP_LEVELS;
        else
            return std::nullopt;
    }
    // Done, the levels are still followed: a hand pressing on is still at one of them.
    if (m_step < STEP_LEVELS || m_dDeepest <= 0)
        return std::nullopt;
    if (m_current && dLast && dTime > *dLast)
        m_levels[*m_current].dSeconds += dTime - *dLast;
    const Level level = BandOf(dPressure / m_dDeepest);
    bool bAllDone = true;
    for (int i = 0; i < LEVEL_COUNT; ++i) bAllDone = bAllDone && IsDone(static_cast<Level>(i));
    if (bAllDone)
        m_step = STEP_DONE;
    if (m_current == level)
        return std::nullopt;
    m_current = level;
    return level;
}

void GuidedTake::AcceptedBeat(Level level) {
    ++m_levels[level].nBeats;
}

const char* GuidedTake::LevelWord(Level level) {
    switch (level) {
        case LEVEL_LIGHT:
            return "light";
        case LEVEL_MEDIUM:
            return "medium";
        case LEVEL_DEEP:
            return "deep";
        case LEVEL_COUNT:
            break;
    }
    return "";
}

std::optional<GuidedTake::Level> GuidedTake::LevelFromWord(const char* pszWord) {
    for (int i = 0; i < LEVEL_COUNT; ++i)
        if (std::strcmp(pszWord, LevelWord(static_cast<Level>(i))) == 0)
            return static_cast<Level>(i);
    return std::nullopt;
}
