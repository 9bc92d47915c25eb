#include "SlopeSumDetector.h"

#include <algorithm>
#include <cmath>

namespace {

int Samples(double dSeconds, double dRate, int nMin = 1) {
    return std::max(nMin, static_cast<int>(std::lround(dSeconds * dRate)));
}

std::size_t RingSize(double dRate) {
    // Four seconds: the look back over the learning stretch reaches about 2.7 s behind the
    // newest sample (the stretch, the filters' fill and the foot search before its first beat).
    std::size_t n = 64;
    while (static_cast<double>(n) < (SlopeSumDetector::LEARN_S + 1.0) * dRate) n <<= 1;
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
      m_nStepRise(Samples(STEP_RISE_S, dRate)),
      m_nStepSpan(Samples(STEP_SPAN_S, dRate)),
      m_nFlat(Samples(FLAT_S, dRate)),
      m_nMask(RingSize(dRate) - 1),
      m_x(m_nMask + 1),
      m_s1(m_nMask + 1),
      m_y(m_nMask + 1),
      m_u(m_nMask + 1),
      m_ssf(m_nMask + 1) {}

double SlopeSumDetector::Threshold() const {
    return std::max(THRESHOLD_SHARE * m_dBase, SSF_FLOOR);
}

void SlopeSumDetector::Restart() {
    m_nStart = m_n;
    // A small rise held for the period is judged by none across the gap: it is given as found.
    if (m_dHeldSmall)
        Enqueue(*m_dHeldSmall);
    m_dHeldSmall.reset();
    m_dLastLarge.reset();
    m_crossing.reset();
    m_dSlopeSum = 0;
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
        Ssf(i) = m_dSlopeSum = 0;
    } else {
        // Two moving averages in a row: a low-pass of about 16 Hz, L - 1 samples late.
        m_dSum1 += dSample - X(nSince >= nLow ? i - nLow : m_nStart);
        S(i) = m_dSum1 / static_cast<double>(nLow);
        m_dSum2 += S(i) - S(nSince >= nLow ? i - nLow : m_nStart);
        Y(i) = m_dSum2 / static_cast<double>(nLow);
        U(i) = std::max(0.0, Y(i) - Y(i - 1));
        m_dSlopeSum += U(i) - (nSince >= m_nWindow ? U(i - m_nWindow) : 0.0);
        m_dSlopeSum = std::max(0.0, m_dSlopeSum);
        Ssf(i) = m_dSlopeSum;
    }
    // Beats are looked for from the second sample: the filters take the signal to have stood
    // at its first value, which an upstroke under way at the start turns into a rise with no
    // foot (and no onset). The threshold is learned once they have filled.
    const std::int64_t nFilled = m_nStart + 2 * nLow + m_nWindow;
    if (m_bLearned && i > m_nStart) {
        Step(i);
    } else if (i >= nFilled) {
        m_dLearnSum += m_dSlopeSum;
        if (++m_nLearned >= m_nLearn) {
            m_dBase = 3.0 * m_dLearnSum / m_nLearned;
            m_bLearned = true;
            // The beats the learning stretch held, found as they would have been had the
            // threshold been known from its start.
            const std::int64_t nFrom =
                std::max(m_nStart + 1, i - static_cast<std::int64_t>(m_nMask) + m_nFootSearch +
                                           2 * m_nWindow);
            m_nLastBeat = nFrom;
            for (std::int64_t k = nFrom; k <= i; ++k) Step(k);
            // With none there, the threshold waits its usual while before it decays.
            if (m_nLastBeat == nFrom)
                m_nLastBeat = i;
        }
    }
    if (m_nQueued == 0)
        return std::nullopt;
    const double dOnset = m_queue[m_nQueueFirst];
    m_nQueueFirst = (m_nQueueFirst + 1) % QUEUE;
    --m_nQueued;
    return dOnset;
}

// Sample i of the slope sum against the threshold, deciding with what has come up to it.
void SlopeSumDetector::Step(std::int64_t i) {
    if (i - m_nLastBeat > m_nDecayAfter)
        m_dBase *= m_dDecay;
    const double dThreshold = Threshold();
    const double dSum = Ssf(i);
    if (!m_crossing) {
        if (i >= m_nRefractoryEnd && dSum >= dThreshold && Ssf(i - 1) < dThreshold) {
            m_crossing = i;
            m_dPeak = dSum;
        }
        return;
    }
    m_dPeak = std::max(m_dPeak, dSum);
    // Decided once the sum is past its peak (or has looked long enough): the upstroke's
    // steepest point lies before.
    if (i - *m_crossing < m_nPeakSearch && dSum > 0.8 * m_dPeak)
        return;
    const std::int64_t nCrossing = *m_crossing;
    m_crossing.reset();
    const std::int64_t nRefractoryWas = m_nRefractoryEnd;
    m_nRefractoryEnd = nCrossing + m_nRefractory;
    std::int64_t nSteep = nCrossing, nFoot = nCrossing;
    const double dOnset = Onset(nCrossing, i, nSteep, nFoot);
    // A step teaches the threshold nothing: the beats after it are of the pulse's size.
    if (IsStep(nSteep, i))
        return;
    // Nor does a dicrotic wave, which is no beat: an early beat may rise soon after it.
    if (IsDicrotic(dOnset)) {
        m_nRefractoryEnd = nRefractoryWas;
        return;
    }
    m_dBase = m_dPeak;
    m_nLastBeat = i;
    // An upstroke that was already under way at the first sample (of the record, or after a
    // gap) has no foot to begin at.
    const bool bFootless = nFoot <= m_nStart + m_nSmooth + 1 + m_nStepRise;
    if (dOnset <= m_dLastOnset || bFootless)
        return;
    m_dLastOnset = dOnset;
    Enqueue(dOnset);
}

void SlopeSumDetector::Enqueue(double dOnset) {
    if (m_nQueued < QUEUE) {
        m_queue[(m_nQueueFirst + m_nQueued) % QUEUE] = dOnset;
        ++m_nQueued;
    }
}

// Walks back from the crossing to the foot of the upstroke: where the tangent at the steepest
// point meets the level of the lowest point before it (intersecting tangents), which noise on a
// flat foot does not move.
double SlopeSumDetector::Onset(std::int64_t nCrossing, std::int64_t nNewest, std::int64_t& nSteep,
                               std::int64_t& nFoot) {
    const std::int64_t nFirst = m_nStart + m_nSmooth + 1;
    const std::int64_t nCross = nCrossing - (m_nLowpass - 1);  // the raw signal's time
    const std::int64_t nFrom =
        std::max({nCross - m_nWindow, nFirst, static_cast<std::int64_t>(std::floor(m_dLastOnset)) + 1});
    const std::int64_t nTo = std::min(nCross + m_nPeakSearch, nNewest - m_nSmooth - 1);
    nSteep = nFrom;
    double dSteep = -1;
    for (std::int64_t k = nFrom; k <= nTo; ++k) {
        const double dSlope = 0.5 * (Smoothed(k + 1) - Smoothed(k - 1));
        if (dSlope > dSteep) {
            dSteep = dSlope;
            nSteep = k;
        }
    }
    nFoot = nSteep;
    if (dSteep <= 0)
        return static_cast<double>(std::max(nFrom, nCross - m_nWindow));
    const std::int64_t nFootFrom = std::max(
        {nSteep - m_nFootSearch, nFirst, static_cast<std::int64_t>(std::floor(m_dLastOnset)) + 1});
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

// An upstroke takes tens of milliseconds; a step (the sensor knocked, a transducer zeroed, a
// line clipped, a spike) jumps in a moment, and stays or jumps off a flat line.
bool SlopeSumDetector::IsStep(std::int64_t nSteep, std::int64_t nNewest) {
    const std::int64_t w = m_nStepRise;
    double dJump = 0;
    std::int64_t nJump = nSteep;
    for (std::int64_t k = std::max(m_nStart, nSteep - w); k <= nSteep && k + w <= nNewest; ++k) {
        if (X(k + w) - X(k) > dJump) {
            dJump = X(k + w) - X(k);
            nJump = k;
        }
    }
    if (dJump <= 0)
        return false;
    const std::int64_t nTop = nJump + w;
    double dLow = X(nJump), dHigh = X(nTop);
    for (std::int64_t k = std::max(m_nStart, nJump - m_nStepSpan); k < nJump; ++k)
        dLow = std::min(dLow, X(k));
    for (std::int64_t k = nTop; k <= std::min(nNewest, nTop + m_nStepSpan); ++k)
        dHigh = std::max(dHigh, X(k));
    if (dJump < STEP_SHARE * (dHigh - dLow))
        return false;
    // Two samples or more tell a jump from an upstroke by its speed alone; with fewer, a steep
    // upstroke could be as quick, and a step must also stand or come off a flat line.
    if (w >= 2)
        return true;
    double dMin = X(nTop), dMax = dMin;
    for (std::int64_t k = nTop; k <= nNewest; ++k) {
        dMin = std::min(dMin, X(k));
        dMax = std::max(dMax, X(k));
    }
    if (dMax - dMin < STEP_LEVEL * dJump)
        return true;
    if (nJump - m_nFlat < m_nStart)
        return false;
    double dFlatMin = X(nJump), dFlatMax = dFlatMin;
    for (std::int64_t k = nJump - m_nFlat; k < nJump; ++k) {
        dFlatMin = std::min(dFlatMin, X(k));
        dFlatMax = std::max(dFlatMax, X(k));
    }
    return dFlatMax - dFlatMin <= FLAT_RAW;
}

// A bounding pulse's dicrotic wave rises out of a deep notch like a small pulse of its own. It
// comes at the end of its beat's ejection, under DICROTIC_SHARE of the period after the onset;
// a beat the heart ejects early comes later than that, and a small rise so soon is no beat.
// The period is taken between the large beats, which neither a dicrotic wave nor an early beat
// is.
bool SlopeSumDetector::IsDicrotic(double dOnset) {
    const double dLargest = m_peaks.empty() ? 0.0 : *std::max_element(m_peaks.begin(), m_peaks.end());
    const bool bLarge = m_dPeak >= DICROTIC_PEAK * dLargest;
    if (!bLarge && m_periods.empty() && m_dLastLarge) {
        // The first beats' period is not known yet: a small rise waits for the next large beat,
        // which tells it.
        if (m_dHeldSmall)
            Enqueue(*m_dHeldSmall);
        m_dHeldSmall = dOnset;
        return true;
    }
    if (bLarge && m_dHeldSmall && m_dLastLarge) {
        if (*m_dHeldSmall - *m_dLastLarge >= DICROTIC_SHARE * (dOnset - *m_dLastLarge))
            Enqueue(*m_dHeldSmall);
        m_dHeldSmall.reset();
    }
    if (!bLarge && !m_periods.empty()) {
        // The lower quartile: where every other beat comes early, half the periods between
        // large beats span two beats.
        std::vector<double> periods(m_periods.begin(), m_periods.end());
        std::nth_element(periods.begin(), periods.begin() + periods.size() / 4, periods.end());
        if (dOnset - m_dLastOnset < DICROTIC_SHARE * periods[periods.size() / 4])
            return true;
    }
    m_peaks.push_back(m_dPeak);
    if (m_peaks.size() > RUNNING)
        m_peaks.pop_front();
    if (bLarge) {
        if (m_dLastLarge && dOnset > *m_dLastLarge)
            m_periods.push_back(dOnset - *m_dLastLarge);
        if (m_periods.size() > RUNNING)
            m_periods.pop_front();
        m_dLastLarge = dOnset;
    }
    return false;
}
