#include "PulseSummary.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "BeatShape.h"

namespace {

// Bins: about this many over the pressure range, of a round width.
constexpr double PRESSURE_BINS = 10;
constexpr int BIN_LEAST_BEATS = 3;

}  // namespace

double Median(std::vector<double>& values) {
    const std::size_t n = values.size();
    std::nth_element(values.begin(), values.begin() + n / 2, values.end());
    const double dUpper = values[n / 2];
    if (n % 2 == 1)
        return dUpper;
    return 0.5 * (dUpper + *std::max_element(values.begin(), values.begin() + n / 2));
}

void RhythmAccumulator::Add(const PulseBeat& b) {
    ++m_r.nAll;
    if (b.nFlags & BEAT_IRREGULAR)
        ++m_r.nIrregular;
    if (b.IsAccepted()) {
        ++m_r.nBeats;
        m_dSum += b.dIbi;
        m_dSquares += b.dIbi * b.dIbi;
        // Successive differences only between beats that follow one another.
        if (m_bPrevious && m_nPrevious + 1 == b.nNumber) {
            const double d = b.dIbi - m_dPrevious;
            m_dSuccessive += d * d;
            ++m_nSuccessive;
        }
    }
    m_bPrevious = b.IsAccepted();
    m_nPrevious = b.nNumber;
    m_dPrevious = b.dIbi;
}

RhythmSummary RhythmAccumulator::Result() const {
    RhythmSummary r = m_r;
    if (r.nAll > 0)
        r.dIrregularShare = static_cast<double>(r.nIrregular) / r.nAll;
    if (r.nBeats == 0)
        return r;
    const double n = r.nBeats;
    const double dMean = m_dSum / n;
    r.dMeanRate = 60.0 / dMean;
    if (r.nBeats >= 2)
        r.dSdnn = std::sqrt(std::max(0.0, (m_dSquares - n * dMean * dMean) / (n - 1)));
    if (m_nSuccessive > 0)
        r.dRmssd = std::sqrt(m_dSuccessive / m_nSuccessive);
    return r;
}

RhythmSummary SummarizeRhythm(const std::vector<const PulseBeat*>& beats) {
    RhythmAccumulator rhythm;
    for (const PulseBeat* b : beats) rhythm.Add(*b);
    return rhythm.Result();
}

ParamStats SummarizeParams(const std::vector<const PulseBeat*>& beats) {
    ParamStats stats;
    std::array<double, PARAM_COUNT> sum{}, squares{};
    for (const PulseBeat* b : beats) {
        if (!b->IsAccepted())
            continue;
        for (int i = 0; i < PARAM_COUNT; ++i) {
            if (!b->params[i])
                continue;
            ++stats[i].nCount;
            sum[i] += *b->params[i];
        }
    }
    for (int i = 0; i < PARAM_COUNT; ++i)
        if (stats[i].nCount > 0)
            stats[i].dMean = sum[i] / stats[i].nCount;
    for (const PulseBeat* b : beats) {
        if (!b->IsAccepted())
            continue;
        for (int i = 0; i < PARAM_COUNT; ++i)
            if (b->params[i])
                squares[i] += (*b->params[i] - *stats[i].dMean) * (*b->params[i] - *stats[i].dMean);
    }
    for (int i = 0; i < PARAM_COUNT; ++i)
        if (stats[i].nCount >= 2)
            stats[i].dSd = std::sqrt(squares[i] / (stats[i].nCount - 1));
    return stats;
}

double PressureCurve::LeastRange() {
    return std::max(LEAST_RAW, LEAST_SHARE * 65535.0);
}

PressureCurve BinPressure(const std::vector<std::pair<double, double>>& points) {
    PressureCurve curve;
    if (points.empty())
        return curve;
    double dLow = points.front().first, dHigh = dLow;
    for (const auto& [pressure, h1] : points) {
        dLow = std::min(dLow, pressure);
        dHigh = std::max(dHigh, pressure);
    }
    curve.dLow = dLow;
    curve.dHigh = dHigh;
    curve.nBeats = static_cast<int>(points.size());
    curve.bSwept = dHigh - dLow >= PressureCurve::LeastRange();
    if (!curve.bSwept)
        return curve;
    const double dWidth = (dHigh - dLow) / PRESSURE_BINS;
    std::map<long, std::vector<double>> bins;
    for (const auto& [pressure, h1] : points)
        bins[std::min(static_cast<long>(PRESSURE_BINS) - 1,
                      static_cast<long>(std::floor((pressure - dLow) / dWidth)))]
            .push_back(h1);
    std::optional<double> dBestH1;
    for (auto& [nBin, values] : bins) {
        if (static_cast<int>(values.size()) < BIN_LEAST_BEATS)
            continue;
        PressurePoint point;
        point.dPressure = dLow + (static_cast<double>(nBin) + 0.5) * dWidth;
        point.nBeats = static_cast<int>(values.size());
        point.dH1 = Median(values);
        point.dLow = *std::min_element(values.begin(), values.end());
        point.dHigh = *std::max_element(values.begin(), values.end());
        if (!dBestH1 || point.dH1 > *dBestH1) {
            dBestH1 = point.dH1;
            curve.dBestPressure = point.dPressure;
        }
        curve.points.push_back(point);
    }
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
