#include "PulseSummary.h"

#include <algorithm>
#include <cmath>

#include "BeatQuality.h"
#include "BeatShape.h"

namespace {

// The curve's points lie this share of the pressed range apart; each weighs the beats
// within PRESSURE_WINDOW of it, the nearer the more (a triangle), so that the maximum moves
// by no more than a point when the range grows or a sweep is pressed again.
constexpr double PRESSURE_STEP = 0.02;
constexpr double PRESSURE_WINDOW = 0.075;
constexpr double WINDOW_BEATS = 4.0;  // beats a window half as wide as the range holds at least
constexpr double POINT_LEAST_WEIGHT = 2.0;  // beats' worth of weight a point needs
constexpr int POINT_LEAST_BEATS = 3;
// The best pressure is fitted to the curve's points this share of its height below its top.
constexpr double TOP_SHARE = 0.25;

// The q-quantile of (value, weight) pairs, which it sorts by value.
double WeightedQuantile(std::vector<std::pair<double, double>>& values, double dTotal, double q) {
    double dSum = 0;
    for (const auto& [value, weight] : values) {
        dSum += weight;
        if (dSum >= q * dTotal)
            return value;
    }
    return values.back().first;
}

// Where the curve is highest: the vertex of a parabola fitted (least squares) to the beats
// pressed where the curve stands in its top quarter about its maximum, so that a flat top, a
// median that steps from beat to beat, or scatter move it less than the highest point would;
// that point where no such parabola opens down within them.
double TopOf(const std::vector<PressurePoint>& curve,
             const std::vector<std::pair<double, double>>& beats) {
    const auto byH1 = [](const PressurePoint& a, const PressurePoint& b) { return a.dH1 < b.dH1; };
    const auto best = std::max_element(curve.begin(), curve.end(), byH1);
    const double dLevel =
        best->dH1 -
        TOP_SHARE * (best->dH1 - std::min_element(curve.begin(), curve.end(), byH1)->dH1);
    auto from = best, to = best;
    while (from != curve.begin() && (from - 1)->dH1 >= dLevel) --from;
    while (to + 1 != curve.end() && (to + 1)->dH1 >= dLevel) ++to;
    // About the best point, so that the sums stay well conditioned.
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, t0 = 0, t1 = 0, t2 = 0;
    for (const auto& [pressure, h1] : beats) {
        if (pressure < from->dPressure || pressure > to->dPressure)
            continue;
        const double x = pressure - best->dPressure;
        s0 += 1, s1 += x, s2 += x * x, s3 += x * x * x, s4 += x * x * x * x;
        t0 += h1, t1 += x * h1, t2 += x * x * h1;
    }
    if (s0 < POINT_LEAST_BEATS)
        return best->dPressure;
    // The normal equations of h1 = a + b x + c x^2, by Cramer's rule.
    const double det =
        s0 * (s2 * s4 - s3 * s3) - s1 * (s1 * s4 - s2 * s3) + s2 * (s1 * s3 - s2 * s2);
    if (std::abs(det) < 1e-12 * std::max(1.0, s4 * s4))
        return best->dPressure;
    const double b =
        (s0 * (t1 * s4 - s3 * t2) - t0 * (s1 * s4 - s2 * s3) + s2 * (s1 * t2 - t1 * s2)) / det;
    const double c =
        (s0 * (s2 * t2 - t1 * s3) - s1 * (s1 * t2 - t1 * s2) + t0 * (s1 * s3 - s2 * s2)) / det;
    if (c >= 0)
        return best->dPressure;
    const double dTop = best->dPressure - b / (2 * c);
    if (dTop < from->dPressure || dTop > to->dPressure)
        return best->dPressure;
    return dTop;
}

}  // namespace

double Median(std::vector<double>& values) {
    const std::size_t n = values.size();
    // Only the upper middle value is put in place, with nothing larger before it. For an even
    // count the lower middle value is therefore the largest of the first half: 4, 1, 3, 2 gives 3
    // and 2, so 2.5.
    std::nth_element(values.begin(), values.begin() + n / 2, values.end());
    const double dUpper = values[n / 2];
    if (n % 2 == 1)
        return dUpper;
    return 0.5 * (dUpper + *std::max_element(values.begin(), values.begin() + n / 2));
}

void RhythmAccumulator::Add(const PulseBeat& b) {
    ++m_r.nAll;
    const unsigned nTiming = BEAT_IRREGULAR | BEAT_PREMATURE;
    // A beat of the pulse, whatever its timing; else its interval says nothing of the rhythm.
    const bool bPulse = (b.nFlags & ~nTiming) == 0;
    const bool bPremature = bPulse && (b.nFlags & BEAT_PREMATURE);
    if (b.IsAccepted())
        ++m_r.nBeats;
    if (bPremature) {
        ++m_r.nPremature;
        ++m_r.nIrregular;
    } else if (bPulse && (b.nFlags & BEAT_IRREGULAR)) {
        ++m_r.nIrregular;
        if (b.dRate && b.dIbi >= BeatQuality::PAUSE_SHARE * 60.0 / *b.dRate)
            ++m_r.nPauses;
    }
    if (b.IsAccepted() || bPremature) {
        // A premature beat's short interval and its pause add up to about two normal ones.
        ++m_nPulse;
        m_dSeconds += b.dIbi;
    }
    if (!b.bNn)
        return;
    ++m_nNn;
    m_dNnSum += b.dIbi;
    m_dNnSquares += b.dIbi * b.dIbi;
    // Successive differences only between intervals that follow one another.
    if (m_nPreviousNn >= 0 && m_nPreviousNn + 1 == b.nNumber) {
        const double d = b.dIbi - m_dPreviousNn;
        m_dSuccessive += d * d;
        ++m_nSuccessive;
    }
    m_irregularity.Add(b.dIbi);
    m_nPreviousNn = b.nNumber;
    m_dPreviousNn = b.dIbi;
}

RhythmSummary RhythmAccumulator::Result() const {
    RhythmSummary r = m_r;
    r.dMinutes = m_dSeconds / 60.0;
    r.bIrregularThroughout = m_irregularity.Result();
    if (r.nBeats == 0)
        return r;
    r.dIrregularShare = static_cast<double>(r.nIrregular) / (r.nBeats + r.nIrregular);
    if (m_nPulse > 0 && m_dSeconds > 0)
        r.dMeanRate = 60.0 * m_nPulse / m_dSeconds;
    if (r.dMinutes > 0) {
        r.dPrematurePerMin = r.nPremature / r.dMinutes;
        r.dPausesPerMin = r.nPauses / r.dMinutes;
    }
    if (m_nNn >= 2) {
        const double n = m_nNn;
        const double dMean = m_dNnSum / n;
        r.dSdnn = std::sqrt(std::max(0.0, (m_dNnSquares - n * dMean * dMean) / (n - 1)));
    }
    if (m_nSuccessive > 0)
        r.dRmssd = std::sqrt(m_dSuccessive / m_nSuccessive);
    return r;
}

RhythmSummary SummarizeRhythm(const std::vector<const PulseBeat*>& beats) {
    RhythmAccumulator rhythm;
    for (const PulseBeat* b : beats) rhythm.Add(*b);
    return rhythm.Result();
}

void ParamAccumulator::Add(const PulseBeat& b) {
    if (!b.IsAccepted())
        return;
    for (int i = 0; i < PARAM_COUNT; ++i) {
        if (!b.params[i])
            continue;
        const double v = *b.params[i];
        const double dBefore = m_means[i];
        m_means[i] += (v - dBefore) / ++m_counts[i];
        m_squares[i] += (v - dBefore) * (v - m_means[i]);
    }
}

ParamStats ParamAccumulator::Result() const {
    ParamStats stats;
    for (int i = 0; i < PARAM_COUNT; ++i) {
        stats[i].nCount = m_counts[i];
        if (m_counts[i] > 0)
            stats[i].dMean = m_means[i];
        if (m_counts[i] >= 2)
            stats[i].dSd = std::sqrt(std::max(0.0, m_squares[i] / (m_counts[i] - 1)));
    }
    return stats;
}

ParamStats SummarizeParams(const std::vector<const PulseBeat*>& beats) {
    ParamAccumulator params;
    for (const PulseBeat* b : beats) params.Add(*b);
    return params.Result();
}

double PressureCurve::LeastRange() {
    return std::max(LEAST_RAW, LEAST_SHARE * 65535.0);
}

PressureCurve BinPressure(std::vector<std::pair<double, double>> points) {
    PressureCurve curve;
    if (points.empty())
        return curve;
    std::sort(points.begin(), points.end());
    curve.dLow = points.front().first;
    curve.dHigh = points.back().first;
    curve.nBeats = static_cast<int>(points.size());
    const double dRange = curve.dHigh - curve.dLow;
    curve.bSwept = dRange >= PressureCurve::LeastRange();
    if (!curve.bSwept)
        return curve;
    // Wider where few beats are spread over the range, so that each point has some.
    const double dWindow = std::max(PRESSURE_WINDOW, WINDOW_BEATS / curve.nBeats) * dRange;
    const int nSteps = static_cast<int>(std::lround(1.0 / PRESSURE_STEP));
    std::vector<std::pair<double, double>> near;  // (h1, weight)
    for (int i = 0; i <= nSteps; ++i) {
        // The last step is the top itself: dLow + dRange can round past it.
        const double dAt = i == nSteps ? curve.dHigh : curve.dLow + dRange * i / nSteps;
        near.clear();
        double dTotal = 0;
        const auto from =
            std::lower_bound(points.begin(), points.end(), std::make_pair(dAt - dWindow, -1e300));
        for (auto it = from; it != points.end() && it->first < dAt + dWindow; ++it) {
            const double w = 1.0 - std::abs(it->first - dAt) / dWindow;
            if (w <= 0)
                continue;
            near.emplace_back(it->second, w);
            dTotal += w;
        }
        if (static_cast<int>(near.size()) < POINT_LEAST_BEATS || dTotal < POINT_LEAST_WEIGHT)
            continue;
        std::sort(near.begin(), near.end());
        PressurePoint point;
        point.dPressure = dAt;
        point.nBeats = static_cast<int>(near.size());
        point.dH1 = WeightedQuantile(near, dTotal, 0.5);
        point.dLow = WeightedQuantile(near, dTotal, 0.25);
        point.dHigh = WeightedQuantile(near, dTotal, 0.75);
        curve.points.push_back(point);
    }
    if (curve.points.empty())
        return curve;
    curve.dBestPressure = TopOf(curve.points, points);
    return curve;
}

std::optional<AverageBeat> AverageOf(const std::deque<std::vector<double>>& shapes, double dRate) {
    std::vector<double> lengths;
    for (const auto& s : shapes)
        if (s.size() >= 2)
            lengths.push_back(static_cast<double>(s.size()));
    if (lengths.empty() || dRate <= 0)
        return std::nullopt;
    const std::size_t n = static_cast<std::size_t>(std::lround(Median(lengths)));
    AverageBeat average;
    average.dSampleRate = dRate;
    average.values.assign(n, 0.0);
    for (const auto& s : shapes) {
        if (s.size() < 2)
            continue;
        ++average.nBeats;
        const double dScale = static_cast<double>(s.size() - 1) / static_cast<double>(n - 1);
        for (std::size_t i = 0; i < n; ++i) {
            const double x = static_cast<double>(i) * dScale;
            const std::size_t k = std::min(static_cast<std::size_t>(x), s.size() - 2);
            average.values[i] += s[k] + (x - static_cast<double>(k)) * (s[k + 1] - s[k]);
        }
    }
    for (double& v : average.values) v /= average.nBeats;
    // Measured as a beat of its own, its ends held for the smoothing's margin. Its values stand
    // on the beats' baselines already: its own runs along 0.
    const int nMargin = BeatMargin(dRate);
    std::vector<double> x(static_cast<std::size_t>(nMargin), average.values.front());
    x.insert(x.end(), average.values.begin(), average.values.end());
    x.insert(x.end(), static_cast<std::size_t>(nMargin), average.values.back());
    const BeatShape shape = MeasureOnBaseline(
        x, nMargin, static_cast<double>(nMargin) + static_cast<double>(n - 1), dRate, 0.0, 0.0);
    average.points = shape.points;
    average.params = shape.params;
    return average;
}
