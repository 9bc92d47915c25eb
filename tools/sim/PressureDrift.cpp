#include "PressureDrift.h"

#include <algorithm>
#include <cmath>

namespace {

// A strain gauge warming up: the reading creeps up by about 40 units over a few minutes.
constexpr double CREEP_UNITS = 40.0;
constexpr double CREEP_SECONDS = 120.0;
// The pulse under a pressing sensor: a bell over pressure a quarter of the sweep wide, never
// quite gone at either end.
constexpr double SWEEP_BELL_WIDTH = 0.25;
constexpr double SWEEP_LEAST_FACTOR = 0.15;

}  // namespace

PressureDrift::PressureDrift(std::uint64_t nSeed, const std::optional<SimPressureSweep>& sweep)
    : m_sweep(sweep), m_rng(nSeed) {
    // A sweep reads as its own pressures from the start, so its peak is where it says; an
    // idle sensor stands at some offset until it is zeroed.
    std::uniform_real_distribution<double> level(1050.0, 1150.0);
    m_dLevel = level(m_rng);
    if (m_sweep)
        m_dLevel = 0;
}

double PressureDrift::Applied(double dTime) const {
    if (!m_sweep)
        return 0;
    const double dCycle = dTime / m_sweep->dSeconds;
    const double dUp = 2.0 * (dCycle - std::floor(dCycle));  // 0 to 2 over a cycle
    const double dRamp = dUp <= 1.0 ? dUp : 2.0 - dUp;
    return m_sweep->dLow + (m_sweep->dHigh - m_sweep->dLow) * dRamp;
}

double PressureDrift::AmplitudeFactor(double dTime) const {
    if (!m_sweep)
        return 1;
    const double dWidth = SWEEP_BELL_WIDTH * (m_sweep->dHigh - m_sweep->dLow);
    const double d = (Applied(dTime) - m_sweep->Peak()) / dWidth;
    return SWEEP_LEAST_FACTOR + (1.0 - SWEEP_LEAST_FACTOR) * std::exp(-d * d);
}

void PressureDrift::Zero(double dTime) {
    m_dLevel = -Applied(dTime);
    m_dOrigin = dTime;
}

std::uint16_t PressureDrift::At(double dTime) {
    // The last digit flickers as on any real converter.
    std::uniform_int_distribution<int> flicker(-1, 1);
    double raw = m_dLevel + Applied(dTime);
    // A sweep stands for a gauge already warm: its readings keep to the ramp.
    if (!m_sweep)
        raw += CREEP_UNITS * (1.0 - std::exp(-std::max(0.0, dTime - m_dOrigin) / CREEP_SECONDS));
    const long pressure = std::max(0L, std::lround(raw) + flicker(m_rng));
    return static_cast<std::uint16_t>(std::min(65535L, pressure));
}
