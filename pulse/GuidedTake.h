// A guided take: the press led from no pressure to the deepest comfortable one, then through the
// three depths of the classical pressing force, light (浮), medium (中) and deep (沉), in any
// order, each done once it holds enough accepted beats or time.
#pragma once

#include <array>
#include <optional>

class GuidedTake {
public:
    enum Step { STEP_ZERO, STEP_PRESS, STEP_LEVELS, STEP_DONE };
    enum Level { LEVEL_LIGHT, LEVEL_MEDIUM, LEVEL_DEEP, LEVEL_COUNT };

    // The classical fractions of the deepest pressure: light up to 2/5, medium to 3/5, deep
    // over 3/5.
    static constexpr double LIGHT_TOP = 2.0 / 5.0;
    static constexpr double MEDIUM_TOP = 3.0 / 5.0;
    // A level is done with this many accepted beats, or after this long pressed there.
    static constexpr int LEVEL_BEATS = 10;
    static constexpr double LEVEL_SECONDS = 20.0;
    // The press has turned back once the pressure fell this share of its deepest below it.
    static constexpr double TURN_BACK_SHARE = 0.15;
    // A press shallower than this (raw units) sets no scale: the hand has not pressed yet.
    static constexpr double PRESS_LEAST = 200.0;
    // A band is left only this share of the deepest pressure past its edge, so a hand resting
    // on an edge does not flicker between two levels.
    static constexpr double EDGE_SHARE = 0.02;

    Step CurrentStep() const { return m_step; }
    // The sensor reads zero with nothing on it: the press may begin.
    void Zeroed();
    // The user ends the press (a button); the deepest pressure so far is the full scale.
    void EndPress();
    // A pressure reading at dTime (seconds). Returns the level pressed from now on when it
    // changed (the first level too).
    std::optional<Level> Pressure(double dTime, double dPressure);
    // An accepted beat pressed at level.
    void AcceptedBeat(Level level);

    // The deepest pressure of the press: 100 %; 0 before the press ends.
    double Full() const { return m_step >= STEP_LEVELS ? m_dDeepest : 0.0; }
    double Deepest() const { return m_dDeepest; }
    std::optional<Level> Current() const { return m_current; }
    int Beats(Level level) const { return m_levels[level].nBeats; }
    double Seconds(Level level) const { return m_levels[level].dSeconds; }
    bool IsDone(Level level) const;
    // The band's edges against the full scale: [low, high) as shares.
    static double BandLow(Level level);
    static double BandHigh(Level level);

    // "light", "medium", "deep": the word files carry.
    static const char* LevelWord(Level level);
    static std::optional<Level> LevelFromWord(const char* pszWord);

private:
    Level BandOf(double dShare) const;

    struct LevelState {
        int nBeats = 0;
        double dSeconds = 0;
    };
    Step m_step = STEP_ZERO;
    double m_dDeepest = 0;
    std::optional<Level> m_current;
    std::optional<double> m_dLastTime;
    std::array<LevelState, LEVEL_COUNT> m_levels{};
};
