// The static pressure the sensor reports: a level that creeps slowly, zeroed on command and
// scaled by the calibration coefficient.
#pragma once

#include <cstdint>
#include <random>

class PressureDrift {
public:
    PressureDrift(std::uint64_t nSeed, double dNow);

    // From dNow on the reading starts again from zero and creeps as before.
    void Zero(double dNow);
    // The reported pressure at dTime, scaled by nCoefficient / 100 and kept within 16 bits.
    std::uint16_t At(double dTime, int nCoefficient);

private:
    double m_dLevel;   // the reading at m_dOrigin
    double m_dOrigin;  // when the level was set: start-up or the last zero
    std::mt19937_64 m_rng;
};
