// The static pressure the sensor reports: a level that creeps slowly, or the hold-down
// pressure of a sweep; zeroed on command.
#pragma once

#include <cstdint>
#include <optional>
#include <random>

// The hold-down pressure ramps from dLow to dHigh and back over dSeconds, again and again;
// the pulse is strongest at dPeak (the middle of the range when not given).
struct SimPressureSweep {
    double dLow = 0;
    double dHigh = 0;
    double dSeconds = 0;
    std::optional<double> dPeak;

    double Peak() const { return dPeak ? *dPeak : (dLow + dHigh) / 2.0; }
};

class PressureDrift {
public:
    PressureDrift(std::uint64_t nSeed, const std::optional<SimPressureSweep>& sweep);

    // The pressure pressing on the tissue at dTime: the sweep's, 0 without one.
    double Applied(double dTime) const;
    // The sweep's factor on the pulse's amplitude at dTime: small, largest at the sweep's
    // peak, small again, as tissue under a pressing sensor gives; 1 without a sweep.
    double AmplitudeFactor(double dTime) const;
    // From dTime on the reading starts again from zero (and creeps as before).
    void Zero(double dTime);
    // The reading at dTime, kept within 16 bits, before the calibration coefficient.
    std::uint16_t At(double dTime);

private:
    std::optional<SimPressureSweep> m_sweep;
    double m_dLevel;       // the reading at m_dOrigin, less the applied pressure then
    double m_dOrigin = 0;  // when the level was set: the stream's start or the last zero
    std::mt19937_64 m_rng;
};
