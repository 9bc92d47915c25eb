#include "PulseWaveform.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double SAMPLE_FLOOR = 400.0;   // end-diastolic level
constexpr double SAMPLE_SPAN = 2400.0;   // systolic peak above it
constexpr double BREATH_HZ = 0.25;       // 15 breaths a minute
constexpr double BREATH_WANDER = 60.0;   // baseline shift with breathing
constexpr double BEAT_VARIATION = 0.03;  // beat length varies by up to 3 %
constexpr double AMPLITUDE_VARIATION = 0.04;

// A bell with a different width on each side of its peak.
double Bell(double x, double dPeak, double dLeft, double dRight) {
    const double d = (x - dPeak) / (x < dPeak ? dLeft : dRight);
    return std::exp(-d * d);
}

// Systolic peak, the late systolic shoulder, and the dicrotic wave whose long tail is the
// diastolic decay; the notch is the dip between the last two.
double Bells(double x) {
    return 1.00 * Bell(x, 0.14, 0.045, 0.09) + 0.45 * Bell(x, 0.26, 0.08, 0.12) +
           0.30 * Bell(x, 0.44, 0.04, 0.28);
}

}  // namespace

PulseWaveform::PulseWaveform(double dHeartRate, double dSampleRate, std::uint64_t nSeed)
    : m_dBaseStep(dHeartRate / 60.0 / dSampleRate),
      m_dSamplePeriod(1.0 / dSampleRate),
      m_dStart(Bells(0.0)),
      m_dEnd(Bells(1.0)),
      m_rng(nSeed) {
    double dPeak = 0;
    for (int i = 0; i <= 1000; ++i) dPeak = std::max(dPeak, RawShape(i / 1000.0));
    m_dPeak = dPeak;
    StartBeat();
}

double PulseWaveform::RawShape(double dPhase) const {
    // The tails do not quite reach zero at the beat's end; tilting them makes beats join
    // without a step.
    return Bells(dPhase) - m_dStart - (m_dEnd - m_dStart) * dPhase;
}

double PulseWaveform::Shape(double dPhase) const {
    return RawShape(dPhase) / m_dPeak;
}

void PulseWaveform::StartBeat() {
    std::uniform_real_distribution<double> vary(-1.0, 1.0);
    m_dBeatStep = m_dBaseStep / (1.0 + BEAT_VARIATION * vary(m_rng));
    m_dBeatAmplitude = 1.0 + AMPLITUDE_VARIATION * vary(m_rng);
}

std::uint16_t PulseWaveform::Next() {
    const double breath = std::sin(2.0 * PI * BREATH_HZ * m_dTime);
    std::uniform_real_distribution<double> jitter(-3.0, 3.0);
    const double v = SAMPLE_FLOOR + BREATH_WANDER * breath +
                     SAMPLE_SPAN * m_dBeatAmplitude * std::max(0.0, Shape(m_dPhase)) +
                     jitter(m_rng);

    m_dTime += m_dSamplePeriod;
    m_dPhase += m_dBeatStep;
    if (m_dPhase >= 1.0) {
        m_dPhase -= 1.0;
        StartBeat();
    }
    return static_cast<std::uint16_t>(std::clamp(v, 0.0, 65535.0));
}
