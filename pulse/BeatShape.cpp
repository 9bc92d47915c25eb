#include "BeatShape.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Heights are read after a light smoothing (about 12 ms) that leaves a peak's height alone;
// the points are found on a heavier one (about 30 ms), on which noise makes no extrema.
constexpr double LIGHT_S = 0.006;
constexpr double HEAVY_S = 0.015;
// The notch lies within this share of the time from the peak to the next onset.
constexpr double NOTCH_SPAN = 0.6;
// A dip or a bump counts when it is this deep against h1, and at least a raw unit.
constexpr double PROMINENCE = 0.005;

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
            return nMin > from ? std::optional<int>(nMin) : std::nullopt;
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
    const int nLight = HalfWidth(LIGHT_S, dRate);
    const int nHeavy = HalfWidth(HEAVY_S, dRate);
    const std::vector<double> light = MovingMean(x, nLight);
    const std::vector<double> heavy = MovingMean(light, nHeavy);
    const double v0 = Interpolate(light, dOnset);
    const double v1 = Interpolate(light, dEnd);
    std::vector<double> z(x.size()), zd(x.size());
    for (std::size_t k = 0; k < x.size(); ++k) {
        const double base = v0 + (v1 - v0) * (static_cast<double>(k) - dOnset) / (dEnd - dOnset);
        z[k] = light[k] - base;
        zd[k] = heavy[k] - base;
    }
    const double dPeriod = 1.0 / dRate;
    const int nPeak = ArgExtreme(z, k0, k1, true);
    const double h1 = z[nPeak];
    ParamValues& p = shape.params;
    BeatPoints& pts = shape.points;
    pts.dPeak = nPeak - dOnset;
    p[PARAM_H1] = h1;
    p[PARAM_T] = (dEnd - dOnset) * dPeriod;
    p[PARAM_T1] = (nPeak - dOnset) * dPeriod;
    for (int k = k0; k <= k1; ++k) shape.above.push_back(z[k]);
    if (h1 <= 0)
        return shape;

    const double depth = std::max(PROMINENCE * h1, 1.0);
    const int nNotchTo = nPeak + static_cast<int>(NOTCH_SPAN * (dEnd - nPeak));
    std::optional<int> notch = FirstDip(zd, nPeak, nNotchTo, k1, depth);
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
    pts.dNotch = nNotch - dOnset;
    p[PARAM_H4] = z[nNotch];
    p[PARAM_T4] = (nNotch - dOnset) * dPeriod;
    p[PARAM_T5] = (dEnd - nNotch) * dPeriod;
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
