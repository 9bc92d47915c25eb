#include "BeatSignal.h"

#include <algorithm>
#include <cmath>

namespace Signal {

int HalfWidth(double dSeconds, double dRate) {
    return static_cast<int>(std::lround(dSeconds * dRate));
}

std::vector<double> MovingMean(const std::vector<double>& x, int h) {
    if (h <= 0)
        return x;
    const int n = static_cast<int>(x.size());
    std::vector<double> out(x.size());
    // A running sum: the window shrinks at the ends.
    double dSum = 0;
    int a = 0, b = -1;
    for (int k = 0; k < n; ++k) {
        const int na = std::max(0, k - h);
        const int nb = std::min(n - 1, k + h);
        while (b < nb) dSum += x[++b];
        while (a < na) dSum -= x[a++];
        out[k] = dSum / (b - a + 1);
    }
    return out;
}

double NoiseOf(const std::vector<double>& x, int from, int to) {
    std::vector<double> d;
    for (int k = std::max(from, 1); k <= std::min(to, static_cast<int>(x.size()) - 2); ++k)
        d.push_back(std::abs(x[k + 1] - 2 * x[k] + x[k - 1]));
    if (d.empty())
        return 0;
    std::nth_element(d.begin(), d.begin() + d.size() / 2, d.end());
    return d[d.size() / 2] / 1.65;
}

double Interpolate(const std::vector<double>& x, double t) {
    const int k = std::clamp(static_cast<int>(std::floor(t)), 0, static_cast<int>(x.size()) - 2);
    const double f = t - k;
    return x[k] + f * (x[k + 1] - x[k]);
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

void RefineTop(const std::vector<double>& z, int h, double& at, double sign) {
    const int c = static_cast<int>(at);
    if (c - h < 0 || c + h >= static_cast<int>(z.size()))
        return;
    double s0 = 0, s2 = 0, s4 = 0, t0 = 0, t1 = 0, t2 = 0;
    for (int j = -h; j <= h; ++j) {
        const double x = j, y = sign * z[c + j];
        s0 += 1, s2 += x * x, s4 += x * x * x * x;
        t0 += y, t1 += x * y, t2 += x * x * y;
    }
    // Normal equations for y = a + b x + q x^2 on a span symmetric about 0.
    const double det = s0 * s4 - s2 * s2;
    if (det == 0 || s2 == 0)
        return;
    const double q = (s0 * t2 - s2 * t0) / det;
    const double b = t1 / s2;
    if (q >= 0)
        return;
    const double x = -b / (2 * q);
    if (x < -h || x > h)
        return;
    at = c + x;
}

}  // namespace Signal
