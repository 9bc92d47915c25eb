#include "PressureDrift.h"

#include <algorithm>
#include <cmath>

namespace {

// A strain gauge warming up: the reading creeps up by about 40 units over a few minutes.
constexpr double CREEP_UNITS = 40.0;
constexpr double CREEP_SECONDS = 120.0;

}  // namespace

PressureDrift::PressureDrift(std::uint64_t nSeed, double dNow) : m_dOrigin(dNow), m_rng(nSeed) {
    std::uniform_real_distribution<double> level(1050.0, 1150.0);
    m_dLevel = level(m_rng);
}

void PressureDrift::Zero(double dNow) {
    m_dLevel = 0;
    m_dOrigin = dNow;
}

std::uint16_t PressureDrift::At(double dTime, int nCoefficient) {
    // The last digit flickers as on any real converter.
    std::uniform_int_distribution<int> flicker(-1, 1);
    const double since = std::max(0.0, dTime - m_dOrigin);
    const double raw = m_dLevel + CREEP_UNITS * (1.0 - std::exp(-since / CREEP_SECONDS));
    const long pressure = std::max(0L, std::lround(raw) + flicker(m_rng));
    return static_cast<std::uint16_t>(std::min(65535L, pressure * nCoefficient / 100));
}
