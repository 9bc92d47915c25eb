#include "PulseShape.h"

#include <algorithm>
#include <cmath>

namespace {

// A bell with a different width on each side of its peak.
double Bell(double x, double dPeak, double dLeft, double dRight) {
    const double d = (x - dPeak) / (x < dPeak ? dLeft : dRight);
    return std::exp(-d * d);
}

// Systolic peak, the late systolic shoulder (the tidal wave), and the dicrotic wave whose long
// tail is the diastolic decay; the notch is the dip between the last two. The shoulder is
// nearly level, as on a radial pulse, so the tidal wave has a height worth reading.
double Bells(double x) {
    return 1.00 * Bell(x, 0.14, 0.045, 0.09) + 0.40 * Bell(x, 0.27, 0.05, 0.12) +
           0.30 * Bell(x, 0.44, 0.04, 0.28);
}

}  // namespace

PulseShape::PulseShape() : m_dStart(Bells(0.0)), m_dEnd(Bells(1.0)) {
    double dPeak = 0;
    for (int i = 0; i <= 1000; ++i) dPeak = std::max(dPeak, Raw(i / 1000.0));
    m_dPeak = dPeak;
}

double PulseShape::Raw(double dPhase) const {
    // The tails do not quite reach zero at the beat's end; tilting them makes beats join
    // without a step.
    return Bells(dPhase) - m_dStart - (m_dEnd - m_dStart) * dPhase;
}

double PulseShape::At(double dPhase) const {
    if (dPhase < 0.0 || dPhase >= 1.0)
        return 0.0;
    return std::max(0.0, Raw(dPhase) / m_dPeak);
}
