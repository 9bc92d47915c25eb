#include "BeatShape.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Heights are read after a light smoothing (about 12 ms) that leaves a peak's height alone;
// the points are found on a heavier one (about 30 ms, less in a short beat, whose waves are
// close together), on which noise makes no extrema.
constexpr double LIGHT_S = 0.003;
constexpr double LIGHT_SHARE = 0.01;  // of the beat's length, at most
constexpr double HEAVY_S = 0.015;
constexpr double HEAVY_SHARE = 0.02;
// The peak lies where a parabola through this much of the top has its vertex: between samples,
// and steady under noise where the top is broad.
constexpr double TOP_S = 0.004;
// The notch lies within this share of the time from the peak to the next onset.
constexpr double NOTCH_SPAN = 0.6;
// A dip or a bump counts when it is this deep against h1, and at least a raw unit.
constexpr double PROMINENCE = 0.01;

int HalfWidth(double dSeconds, double dRate) {
    return static_cast<int>(std::lround(dSeconds * dRate));
}

std::vector<double> MovingMean(const std::vector<double>& x, int h) {
    const int n = static_cast<int>(x.size());
    std::vector<double> out(x.size());
    for (int k = 0; k < n; ++k) {
        const int a = std::max(0, k - h);
        const int b = std::min(n - 1, k + h);
        double s = 0;
        for (int j = a; j <= b; ++j) s += x[j];
        out[k] = s / (b - a + 1);
    }
    return out;
}

double Interpolate(const std::vector<double>& x, double t) {
    const int k = std::clamp(static_cast<int>(std::floor(t)), 0, static_cast<int>(x.size()) - 2);
    const double f = t - k;
    return x[k] + f * (x[k + 1] - x[k]);
}

// The first local minimum in [from, to] that the signal then rises from by at least depth
// (the rise may run on to limit).
std::optional<int> FirstDip(const std::vector<double>& z, int from, int to, int limit,
                            double depth) {
    int nMin = from;
    for (int k = from + 1; k <= limit; ++k) {
        if (z[k] < z[nMin]) {
            if (k > to)
                return std::nullopt;
            nMin = k;
        } else if (z[k] >= z[nMin] + depth) {
            if (nMin > from)
                return nMin;
            // Still climbing to the smoothed top: the search starts over from here.
            from = nMin = k;
        }
    }
    return std::nullopt;
}

// The first local maximum in (from, to) with a rise of depth before it and a fall of depth
// after it.
std::optional<int> FirstBump(const std::vector<double>& z, int from, int to, double depth) {
    int nMin = from;
    std::optional<int> nMax;
    for (int k = from + 1; k <= to; ++k) {
        if (!nMax) {
            if (z[k] < z[nMin])
                nMin = k;
            else if (z[k] >= z[nMin] + depth)
                nMax = k;
        } else if (z[k] > z[*nMax]) {
            nMax = k;
        } else if (z[k] <= z[*nMax] - depth) {
            return nMax;
        }
    }
    return std::nullopt;
}

// Interior local maxima of the slope in [from, to]: where a decline is at its flattest.
std::vector<int> FlatPoints(const std::vector<double>& z, int from, int to) {
    std::vector<int> out;
    auto slope = [&](int k) { return 0.5 * (z[k + 1] - z[k - 1]); };
    from = std::max(from, 2);
    to = std::min(to, static_cast<int>(z.size()) - 3);
    for (int k = from; k <= to; ++k)
        if (slope(k) >= slope(k - 1) && slope(k) > slope(k + 1))
            out.push_back(k);
    return out;
}

int ArgExtreme(const std::vector<double>& z, int from, int to, bool bMax) {
    from = std::max(from, 0);
    to = std::min(to, static_cast<int>(z.size()) - 1);
    int best = from;
    for (int k = from; k <= to; ++k)
        if (bMax ? z[k] > z[best] : z[k] < z[best])
            best = k;
    return best;
}

// The vertex of the least-squares parabola through z over [at - h, at + h] (through -z for a
// minimum: sign -1), when it lies within that span and the parabola opens the right way;
// otherwise at stays.
void RefineTop(const std::vector<double>& z, int h, double& at, double sign = 1.0) {
    const int c = static_cast<int>(at);
    if (c - h < 0 || c + h >= static_cast<int>(z.size()))
        return;
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, t0 = 0, t1 = 0, t2 = 0;
    for (int j = -h; j <= h; ++j) {
        const double x = j, y = sign * z[c + j];
        s0 += 1, s1 += x, s2 += x * x, s3 += x * x * x, s4 += x * x * x * x;
        t0 += y, t1 += x * y, t2 += x * x * y;
    }
    // Normal equations for y = a + b x + c x^2 (s1 and s3 vanish on a symmetric span).
    const double det = s0 * s4 - s2 * s2;
    if (det == 0 || s2 == 0)
        return;
    const double q = (s0 * t2 - s2 * t0) / det;
    const double b = t1 / s2;
    (void)s1, (void)s3;
    if (q >= 0)
        return;
    const double x = -b / (2 * q);
    if (x < -h || x > h)
        return;
    at = c + x;
}

}  // namespace

int BeatMargin(double dRate) {
    return HalfWidth(LIGHT_S, dRate) + HalfWidth(HEAVY_S, dRate) + 3;
}

BeatShape MeasureBeat(const std::vector<double>& x, double dOnset, double dEnd, double dRate) {
    BeatShape shape;
    const int k0 = static_cast<int>(std::ceil(dOnset));
    const int k1 = std::min(static_cast<int>(std::floor(dEnd)), static_cast<int>(x.size()) - 2);
    if (k1 - k0 < 6 || dOnset < 1 || dRate <= 0)
        return shape;
    const double dLength = (dEnd - dOnset) / dRate;
    const int nLight = static_cast<int>(std::min(LIGHT_S, LIGHT_SHARE * dLength) * dRate);
    const int nHeavy = HalfWidth(std::min(HEAVY_S, HEAVY_SHARE * dLength), dRate);
    const std::vector<double> light = MovingMean(x, nLight);
    const std::vector<double> heavy = MovingMean(light, nHeavy);
    // The onsets lie where the upstroke bends hardest: any smoothing there would lift them.
    const double v0 = Interpolate(x, dOnset);
    const double v1 = Interpolate(x, dEnd);
    std::vector<double> z(x.size()), zd(x.size());
    for (std::size_t k = 0; k < x.size(); ++k) {
        const double base = v0 + (v1 - v0) * (static_cast<double>(k) - dOnset) / (dEnd - dOnset);
        z[k] = light[k] - base;
        zd[k] = heavy[k] - base;
    }
    const double dPeriod = 1.0 / dRate;
    const int nPeak = ArgExtreme(z, k0, k1, true);
    // Its time between samples; its height the highest sample's, as h1 is read off a trace.
    double dPeak = nPeak;
    const double h1 = z[nPeak];
    RefineTop(z, std::max(1, HalfWidth(std::min(TOP_S, LIGHT_SHARE * dLength), dRate)), dPeak);
    ParamValues& p = shape.params;
    BeatPoints& pts = shape.points;
    pts.dPeak = dPeak - dOnset;
    p[PARAM_H1] = h1;
    p[PARAM_T] = (dEnd - dOnset) * dPeriod;
    p[PARAM_T1] = (dPeak - dOnset) * dPeriod;
    for (int k = k0; k <= k1; ++k) shape.above.push_back(z[k]);
    if (h1 <= 0)
        return shape;
    // A fall on the way up, or a rise on the way down, the size of a pulse.
    double dHigh = zd[k0];
    for (int k = k0; k <= nPeak; ++k) {
        dHigh = std::max(dHigh, zd[k]);
        shape.dSecondRise = std::max(shape.dSecondRise, (dHigh - zd[k]) / h1);
    }
    double dLow = h1;
    for (int k = nPeak; k <= k1; ++k) {
        dLow = std::min(dLow, zd[k]);
        shape.dSecondRise = std::max(shape.dSecondRise, (zd[k] - dLow) / h1);
    }

    const double depth = std::max(PROMINENCE * h1, 1.0);
    const int nNotchTo = nPeak + static_cast<int>(NOTCH_SPAN * (dEnd - nPeak));
    // The smoothed top lies a little off the peak: the notch is looked for after it.
    const int nTop = ArgExtreme(zd, nPeak - nHeavy - 1, nPeak + nHeavy + 1, true);
    std::optional<int> notch = FirstDip(zd, nTop, nNotchTo, k1, depth);
    if (notch) {
        notch = ArgExtreme(z, *notch - nHeavy, *notch + nHeavy, false);
    } else if (nNotchTo > nPeak + nHeavy + 1) {
        // No dip: where the decline bends most, the second derivative's maximum.
        int best = -1;
        double dBest = 0;
        for (int k = nPeak + nHeavy + 1; k <= std::min(nNotchTo, k1 - 1); ++k) {
            const double d2 = zd[k + 1] - 2 * zd[k] + zd[k - 1];
            if (best < 0 || d2 > dBest) {
                best = k;
                dBest = d2;
            }
        }
        if (best > 0 && dBest > 0)
            notch = best;
    }

    // w: the main wave's width at W_FRACTION of h1.
    const double level = W_FRACTION * h1;
    int a = nPeak;
    while (a > k0 && z[a - 1] >= level) --a;
    int b = nPeak;
    while (b < k1 && z[b + 1] >= level) ++b;
    if (a > k0 && b < k1 && z[a - 1] < level && z[b + 1] < level) {
        const double left = (a - 1) + (level - z[a - 1]) / (z[a] - z[a - 1]);
        const double right = b + (z[b] - level) / (z[b] - z[b + 1]);
        p[PARAM_W] = (right - left) * dPeriod;
    }
    p[PARAM_T1_T] = *p[PARAM_T1] / *p[PARAM_T];
    if (p[PARAM_W])
        p[PARAM_W_T] = *p[PARAM_W] / *p[PARAM_T];
    if (!notch)
        return shape;

    const int nNotch = *notch;
    double dNotch = nNotch;
    RefineTop(z, std::max(1, HalfWidth(std::min(TOP_S, LIGHT_SHARE * dLength), dRate)), dNotch, -1.0);
    pts.dNotch = dNotch - dOnset;
    p[PARAM_H4] = z[nNotch];
    p[PARAM_T4] = (dNotch - dOnset) * dPeriod;
    p[PARAM_T5] = (dEnd - dNotch) * dPeriod;
    p[PARAM_H4_H1] = z[nNotch] / h1;
    double dSystolic = 0, dDiastolic = 0;
    for (int k = k0; k <= k1; ++k) (k < nNotch ? dSystolic : dDiastolic) += std::max(0.0, z[k]);
    p[PARAM_AREA_SYSTOLIC] = dSystolic * dPeriod;
    p[PARAM_AREA_DIASTOLIC] = dDiastolic * dPeriod;

    // The tidal wave: a bump between the peak and the notch, else the flattest point there.
    std::optional<int> tidal = FirstBump(zd, nPeak, nNotch, depth);
    if (tidal) {
        tidal = ArgExtreme(z, *tidal - nHeavy, *tidal + nHeavy, true);
    } else {
        const std::vector<int> flat = FlatPoints(zd, nPeak + nHeavy + 1, nNotch - nHeavy - 1);
        auto slope = [&](int k) { return zd[k + 1] - zd[k - 1]; };
        for (int k : flat)
            if (slope(k) < 0 && (!tidal || slope(k) > slope(*tidal)))
                tidal = k;
    }
    if (tidal && *tidal > nPeak && *tidal < nNotch) {
        pts.dTidal = *tidal - dOnset;
        p[PARAM_H3] = z[*tidal];
        p[PARAM_H3_H1] = z[*tidal] / h1;
    }

    // The dicrotic wave: the first bump after the notch, else the first flattest point.
    std::optional<int> dicrotic = FirstBump(zd, nNotch, k1, depth);
    if (dicrotic) {
        dicrotic = ArgExtreme(z, *dicrotic - nHeavy, *dicrotic + nHeavy, true);
    } else {
        const std::vector<int> flat = FlatPoints(zd, nNotch + nHeavy + 1, k1 - nHeavy - 1);
        if (!flat.empty())
            dicrotic = flat.front();
    }
    if (dicrotic && *dicrotic > nNotch && *dicrotic < k1) {
        pts.dDicrotic = *dicrotic - dOnset;
        p[PARAM_H5] = z[*dicrotic];
        p[PARAM_H5_NOTCH] = z[*dicrotic] - z[nNotch];
        p[PARAM_H5_H1] = z[*dicrotic] / h1;
    }
    return shape;
}
