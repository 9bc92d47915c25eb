#include "SlopeSumDetector.h"

#include <algorithm>
#include <cmath>

namespace {

int Samples(double dSeconds, double dRate, int nMin = 1) {
    return std::max(nMin, static_cast<int>(std::lround(dSeconds * dRate)));
}

std::size_t RingSize(double dRate) {
    // Two seconds: the look back from a decision to the foot is under 0.7 s.
    std::size_t n = 64;
    while (static_cast<double>(n) < 2.0 * dRate) n <<= 1;
    return n;
}

}  // namespace

SlopeSumDetector::SlopeSumDetector(double dRate)
    : m_nLowpass(Samples(LOWPASS_S, dRate)),
      m_nWindow(Samples(WINDOW_S, dRate, 2)),
      m_nRefractory(Samples(REFRACTORY_S, dRate)),
      m_nDecayAfter(Samples(DECAY_AFTER_S, dRate)),
      m_dDecay(std::pow(0.5, 1.0 / (DECAY_HALF_S * dRate))),
      m_nPeakSearch(Samples(PEAK_SEARCH_S, dRate)),
      m_nFootSearch(Samples(FOOT_SEARCH_S, dRate)),
      m_nLearn(Samples(LEARN_S, dRate)),
      m_nSmooth(static_cast<int>(0.002 * dRate)),
      m_nMask(RingSize(dRate) - 1),
      m_x(m_nMask + 1),
      m_s1(m_nMask + 1),
      m_y(m_nMask + 1),
      m_u(m_nMask + 1) {}

double SlopeSumDetector::Threshold() const {
    return std::max(THRESHOLD_SHARE * m_dBase, SSF_FLOOR);
}

void SlopeSumDetector::Restart() {
    m_nStart = m_n;
    m_crossing.reset();
    m_dSlopeSum = 0;
    m_dLastSlopeSum = 0;
}

double SlopeSumDetector::Smoothed(std::int64_t i) {
    double dSum = 0;
    for (std::int64_t k = i - m_nSmooth; k <= i + m_nSmooth; ++k) dSum += X(k);
    return dSum / (2 * m_nSmooth + 1);
}

std::optional<double> SlopeSumDetector::Push(double dSample) {
    const std::int64_t i = m_n++;
    X(i) = dSample;
    const std::int64_t nSince = i - m_nStart;
    const std::int64_t nLow = m_nLowpass;
    if (nSince == 0) {
        // Before the first sample the signal is taken to have stood at its value.
        m_dSum1 = m_dSum2 = static_cast<double>(nLow) * dSample;
        S(i) = Y(i) = dSample;
        U(i) = 0;
        m_dLastSlopeSum = m_dSlopeSum = 0;
        return std::nullopt;
    }
    // Two moving averages in a row: a low-pass of about 16 Hz, L - 1 samples late.
    m_dSum1 += dSample - X(nSince >= nLow ? i - nLow : m_nStart);
    S(i) = m_dSum1 / static_cast<double>(nLow);
    m_dSum2 += S(i) - S(nSince >= nLow ? i - nLow : m_nStart);
    Y(i) = m_dSum2 / static_cast<double>(nLow);
    U(i) = std::max(0.0, Y(i) - Y(i - 1));
    m_dLastSlopeSum = m_dSlopeSum;
    m_dSlopeSum += U(i) - (nSince >= m_nWindow ? U(i - m_nWindow) : 0.0);
    m_dSlopeSum = std::max(0.0, m_dSlopeSum);

    // The filters fill first; the slope sum means nothing before.
    if (nSince < 2 * nLow + m_nWindow)
        return std::nullopt;
    if (!m_bLearned) {
        m_dLearnSum += m_dSlopeSum;
        if (++m_nLearned >= m_nLearn) {
            m_dBase = 3.0 * m_dLearnSum / m_nLearned;
            m_bLearned = true;
            m_nLastBeat = i;
        }
        return std::nullopt;
    }
    if (i - m_nLastBeat > m_nDecayAfter)
        m_dBase *= m_dDecay;

    const double dThreshold = Threshold();
    if (!m_crossing) {
        if (i >= m_nRefractoryEnd && m_dSlopeSum >= dThreshold && m_dLastSlopeSum < dThreshold &&
            i - m_nStart > m_nFootSearch) {
            m_crossing = i;
            m_dPeak = m_dSlopeSum;
        }
        return std::nullopt;
    }
    m_dPeak = std::max(m_dPeak, m_dSlopeSum);
    // Decided once the sum is past its peak (or has looked long enough): the upstroke's
    // steepest point lies before.
    if (i - *m_crossing < m_nPeakSearch && m_dSlopeSum > 0.8 * m_dPeak)
        return std::nullopt;
    const std::int64_t nCrossing = *m_crossing;
    m_crossing.reset();
    m_dBase = m_dPeak;
    m_nLastBeat = i;
    m_nRefractoryEnd = nCrossing + m_nRefractory;
    const double dOnset = Onset(nCrossing);
    if (dOnset <= m_dLastOnset)
        return std::nullopt;
    m_dLastOnset = dOnset;
    return dOnset;
}

// Walks back from the crossing to the foot of the upstroke: where the tangent at the steepest
// point meets the level of the lowest point before it (intersecting tangents), which noise on a
// flat foot does not move.
double SlopeSumDetector::Onset(std::int64_t nCrossing) {
    const std::int64_t nNewest = m_n - 1;
    const std::int64_t nFirst = m_nStart + m_nSmooth + 1;
    const std::int64_t nCross = nCrossing - (m_nLowpass - 1);  // the raw signal's time
    const std::int64_t nFrom =
        std::max({nCross - m_nWindow, nFirst, static_cast<std::int64_t>(std::floor(m_dLastOnset)) + 1});
    const std::int64_t nTo = std::min(nCross + m_nPeakSearch, nNewest - m_nSmooth - 1);
    std::int64_t nSteep = nFrom;
    double dSteep = -1;
    for (std::int64_t k = nFrom; k <= nTo; ++k) {
        const double dSlope = 0.5 * (Smoothed(k + 1) - Smoothed(k - 1));
        if (dSlope > dSteep) {
            dSteep = dSlope;
            nSteep = k;
        }
    }
    if (dSteep <= 0)
        return static_cast<double>(std::max(nFrom, nCross - m_nWindow));
    const std::int64_t nFootFrom = std::max(
        {nSteep - m_nFootSearch, nFirst, static_cast<std::int64_t>(std::floor(m_dLastOnset)) + 1});
    std::int64_t nFoot = nSteep;
    double dFoot = Smoothed(nSteep);
    for (std::int64_t k = nSteep - 1; k >= nFootFrom; --k) {
        const double v = Smoothed(k);
        if (v < dFoot) {
            dFoot = v;
            nFoot = k;
        }
    }
    const double dOnset = static_cast<double>(nSteep) - (Smoothed(nSteep) - dFoot) / dSteep;
    return std::clamp(dOnset, static_cast<double>(nFoot), static_cast<double>(nSteep));
}
