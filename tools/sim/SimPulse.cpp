#include "SimPulse.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double SAMPLE_FLOOR = 400.0;  // end-diastolic level
constexpr double SAMPLE_SPAN = 2400.0;  // systolic peak above it
constexpr double BREATH_HZ = 0.25;      // 15 breaths a minute

}  // namespace

SimPulse::SimPulse(const SimPulseSettings& settings)
    : m_settings(settings),
      m_shape(settings.shape),
      m_rhythm(settings.dHeartRate, settings.rhythm, settings.nEctopicEvery, settings.nSeed),
      m_next(m_rhythm.Next()),
      m_pressure(settings.nSeed + 1, settings.sweep),
      m_truth(settings.dSampleRate, m_shape,
              [pressure = m_pressure](double dTime, double dWave) {
                  return SAMPLE_FLOOR + SAMPLE_SPAN * pressure.AmplitudeFactor(dTime) * dWave;
              }),
      m_rngNoise(settings.nSeed + 3) {}

// Beats add up where they overlap: an early beat rides on the tail of the one before it.
double SimPulse::PulseAt(double dTime) {
    while (m_next.dStart <= dTime) {
        m_truth.AddBeat(m_next);
        m_active.push_back(m_next);
        m_next = m_rhythm.Next();
    }
    double dSum = 0;
    for (const Beat& b : m_active) dSum += b.dAmplitude * m_shape.At(dTime - b.dStart, b.dLength);
    m_active.erase(std::remove_if(m_active.begin(), m_active.end(),
                                  [&](const Beat& b) { return b.dStart + b.dLength <= dTime; }),
                   m_active.end());
    return dSum;
}

SimSample SimPulse::Next() {
    const double t = Time();
    const double dClean = SAMPLE_FLOOR + m_settings.dWander * std::sin(2.0 * PI * BREATH_HZ * t) +
                          SAMPLE_SPAN * m_pressure.AmplitudeFactor(t) * PulseAt(t);
    m_truth.Push(t);
    double dNoise = 0;
    if (m_settings.dNoise > 0) {
        std::uniform_real_distribution<double> jitter(-m_settings.dNoise, m_settings.dNoise);
        dNoise = jitter(m_rngNoise);
    }
    SimSample s;
    s.wSample = static_cast<std::uint16_t>(std::lround(std::clamp(dClean + dNoise, 0.0, 65535.0)));
    s.wPressure = m_pressure.At(t);
    ++m_nSample;
    return s;
}

// Next() has already advanced the count, so Time() is the coming sample's: 0.004 s after one
// sample at 250 per second.
void SimPulse::ZeroPressure() {
    m_pressure.Zero(Time());
}
