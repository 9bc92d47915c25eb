#include "PulseShape.h"

#include <algorithm>
#include <cmath>

namespace {

// Ejection time over the rate (Weissler's regression for men), held within 40 to 150 a
// minute: systole shortens with the rate, but less than the beat does.
double EjectionSeconds(double dRate) {
    return (413.0 - 1.7 * std::clamp(dRate, 40.0, 150.0)) / 1000.0;
}

constexpr double RESTING_RATE = 72.0;
// Beyond this rate even the shortened systole no longer fits: every time shrinks with the beat.
constexpr double FASTEST_SCALED_RATE = 150.0;

double Bell(double x, double dCrest, double dLeft, double dRight) {
    const double d = (x - dCrest) / (x < dCrest ? dLeft : dRight);
    return std::exp(-d * d);
}

// The percussion wave rises as a log-normal does: sharply from the foot, rounding into its
// crest; it falls as a bell.
double Percussion(double x, double dCrest, double dSpread, double dRight) {
    if (x >= dCrest)
        return Bell(x, dCrest, dRight, dRight);
    if (x <= 0)
        return 0;
    const double d = std::log(x / dCrest) / dSpread;
    return std::exp(-0.5 * d * d);
}

}  // namespace

// Heights against the percussion wave, times in seconds from the beat's start at 72 a minute
// (the percussion wave's rise is a log-normal spread, no time).
// The percussion wave's rise is what sets t1 (about 0.1 s from the foot on a radial pulse) and
// its fall with the tidal wave sets w (w/t about 0.18). The dicrotic wave's long fall is the
// diastolic run-off to the next foot.
PulseShape::PulseShape(SimShape shape) {
    switch (shape) {
        case SimShape::Normal:
            m_percussion = {1.0, 0.185, 0.35, 0.085};
            m_tidal = {0.52, 0.295, 0.06, 0.085};
            m_dicrotic = {0.46, 0.44, 0.04, 0.25};
            break;
        case SimShape::Stiff:
            // The percussion wave small and early; the reflected wave comes back early and
            // strong in a stiff artery.
            m_percussion = {0.70, 0.170, 0.30, 0.045};
            m_tidal = {1.0, 0.295, 0.07, 0.07};
            m_dicrotic = {0.18, 0.45, 0.035, 0.40};
            break;
        case SimShape::NoNotch:
            // A broad late wave under systole whose fall fills the notch.
            m_percussion = {1.0, 0.185, 0.35, 0.075};
            m_tidal = {0.30, 0.29, 0.05, 0.06};
            m_dicrotic = {0.50, 0.27, 0.10, 0.42};
            break;
        case SimShape::Bounding:
            m_percussion = {1.0, 0.180, 0.32, 0.07};
            m_tidal = {0.30, 0.27, 0.045, 0.05};
            m_dicrotic = {0.62, 0.43, 0.035, 0.40};
            break;
    }
    const double dLength = 60.0 / RESTING_RATE;
    double dPeak = 0;
    for (int i = 0; i <= 2000; ++i) dPeak = std::max(dPeak, Sum(dLength * i / 2000.0, dLength));
    m_dNorm = dPeak;
}

// How much the systolic times shrink or stretch against 72 a minute.
double PulseShape::Scale(double dLength) const {
    const double dRate = 60.0 / dLength;
    const double dSystole = EjectionSeconds(dRate) / EjectionSeconds(RESTING_RATE);
    return dSystole * std::min(1.0, FASTEST_SCALED_RATE / dRate);
}

double PulseShape::Sum(double dSeconds, double dLength) const {
    const double s = Scale(dLength);
    const auto bell = [&](const Wave& w, double dRight) {
        return w.dHeight * Bell(dSeconds, w.dCrest * s, w.dLeft * s, dRight);
    };
    const double dDicroticCrest = m_dicrotic.dCrest * s;
    const Wave& p = m_percussion;
    return p.dHeight * Percussion(dSeconds, p.dCrest * s, p.dLeft, p.dRight * s) +
           bell(m_tidal, m_tidal.dRight * s) +
           bell(m_dicrotic, m_dicrotic.dRight * std::max(dLength - dDicroticCrest, 0.05));
}

double PulseShape::At(double dSeconds, double dLength) const {
    if (dSeconds < 0.0 || dSeconds >= dLength)
        return 0.0;
    // The bells' tails do not quite reach zero at the beat's ends; tilting them away makes
    // beats join without a step.
    const double dStart = Sum(0.0, dLength);
    const double dEnd = Sum(dLength, dLength);
    const double dRaw = Sum(dSeconds, dLength) - dStart - (dEnd - dStart) * dSeconds / dLength;
    return std::max(0.0, dRaw / m_dNorm);
}

double PulseShape::PercussionCrest(double dLength) const {
    return m_percussion.dCrest * Scale(dLength);
}

double PulseShape::TidalCrest(double dLength) const {
    return m_tidal.dCrest * Scale(dLength);
}
