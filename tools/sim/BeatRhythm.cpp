#include "BeatRhythm.h"

#include <algorithm>

namespace {

constexpr double REGULAR_VARIATION = 0.03;  // a healthy beat's length varies by up to 3 %
constexpr double AMPLITUDE_VARIATION = 0.04;
// An irregular pulse (atrial fibrillation-like): intervals with a 15 % standard deviation,
// kept within what a heart can do.
constexpr double IRREGULAR_SD = 0.15;
constexpr double IRREGULAR_MIN = 0.6;
constexpr double IRREGULAR_MAX = 1.4;
// A premature beat comes at 65 % of the interval and fills the heart less. The pause after it
// is compensatory: the intervals before and after it add up to two regular ones.
constexpr double ECTOPIC_PREMATURITY = 0.65;
constexpr double ECTOPIC_AMPLITUDE = 0.6;

}  // namespace

BeatRhythm::BeatRhythm(double dHeartRate, SimRhythm rhythm, int nEctopicEvery, std::uint64_t nSeed)
    : m_dPeriod(60.0 / dHeartRate),
      m_rhythm(rhythm),
      m_nEctopicEvery(static_cast<std::uint64_t>(std::max(2, nEctopicEvery))),
      m_rng(nSeed) {}

Beat BeatRhythm::Next() {
    std::uniform_real_distribution<double> vary(-1.0, 1.0);
    Beat beat;
    if (m_bStarted) {
        beat.nIndex = m_last.nIndex + 1;
        beat.dStart = m_last.dStart + m_last.dInterval;
    }
    if (m_rhythm == SimRhythm::Irregular) {
        std::normal_distribution<double> spread(1.0, IRREGULAR_SD);
        beat.dLength = m_dPeriod * std::clamp(spread(m_rng), IRREGULAR_MIN, IRREGULAR_MAX);
    } else {
        beat.dLength = m_dPeriod * (1.0 + REGULAR_VARIATION * vary(m_rng));
    }
    beat.dInterval = beat.dLength;
    beat.dAmplitude = 1.0 + AMPLITUDE_VARIATION * vary(m_rng);

    if (m_rhythm == SimRhythm::Ectopic) {
        const std::uint64_t nPlace = (beat.nIndex + 1) % m_nEctopicEvery;
        // The beat before the early one keeps its whole wave: its tail runs on under the
        // early beat, which rises from it as from a raised diastolic pressure.
        if (nPlace == m_nEctopicEvery - 1)
            beat.dInterval = ECTOPIC_PREMATURITY * beat.dLength;
        if (nPlace == 0) {
            beat.bEctopic = true;
            beat.dAmplitude *= ECTOPIC_AMPLITUDE;
            beat.dInterval = 2.0 * m_last.dLength - m_last.dInterval;
        }
    }
    m_last = beat;
    m_bStarted = true;
    return beat;
}
