/*
 * Reduces measured beats to summary figures. Rhythm is kept as running sums, which become figures
 * only when the result is asked for, so more beats can be added afterwards. Parameter statistics
 * and the pressure curve need the whole list, since each goes over it more than once. Rhythm and
 * parameter figures leave flagged beats out of their means, while the pressure curve uses the
 * points exactly as given. Figures without enough data keep their initial state.
 */
#include "PulseSummary.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "BeatShape.h"

namespace {

// Bins: about this many over the pressure range, of a round width.
constexpr double PRESSURE_BINS = 10;
constexpr int BIN_LEAST_BEATS = 3;
// Less change than this is no sweep: the gauge's own creep and flicker, not the user's hand.
constexpr double SWEEP_LEAST_RANGE = 100;
constexpr double SWEEP_LEAST_SHARE = 0.1;  // of the mean pressure

// Rounds up to 1, 2, 5 or 10 times a power of ten: 33 has dTen 10, passes 10 and 20, and gives 50.
// The input must be above zero for the logarithm; BinPressure passes at least 1.
double RoundWidth(double dRough) {
    const double dTen = std::pow(10.0, std::floor(std::log10(dRough)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (dRough <= m * dTen)
            return m * dTen;
    return 10 * dTen;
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
    // Stored for rejected beats too, which breaks the chain: if only beat 3 of 1 to 5 is rejected,
    // the differences are 1 to 2 and 4 to 5. The number check also breaks it where the caller left
    // beats out.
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
    // Rounding can take the difference slightly below zero when the intervals are nearly equal,
    // hence the floor before the root.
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
    // The second pass needs the finished means. It skips the same beats and empty values as the
    // first, so each mean it reads is set.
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

PressureCurve BinPressure(const std::vector<std::pair<double, double>>& points) {
    PressureCurve curve;
    if (points.empty())
        return curve;
    double dLow = points.front().first, dHigh = dLow, dSum = 0;
    for (const auto& [pressure, h1] : points) {
        dLow = std::min(dLow, pressure);
        dHigh = std::max(dHigh, pressure);
        dSum += pressure;
    }
    const double dRange = dHigh - dLow;
    const double dMean = dSum / static_cast<double>(points.size());
    // Pressures from 200 to 530 give a rough width of 33, rounded to 50. The floor of 1 keeps the
    // width usable when all pressures are equal.
    curve.dBinWidth = RoundWidth(std::max(1.0, dRange / PRESSURE_BINS));
    std::map<long, std::vector<double>> bins;
    for (const auto& [pressure, h1] : points)
        bins[static_cast<long>(std::floor(pressure / curve.dBinWidth))].push_back(h1);
    int nFull = 0;
    std::optional<double> dBestH1;
    for (auto& [nBin, values] : bins) {
        PressureBin bin;
        bin.dLow = static_cast<double>(nBin) * curve.dBinWidth;
        bin.dHigh = bin.dLow + curve.dBinWidth;
        bin.nBeats = static_cast<int>(values.size());
        if (bin.nBeats >= BIN_LEAST_BEATS) {
            bin.dMedianH1 = Median(values);
            ++nFull;
            // Strictly greater, and the map runs from low to high pressure, so of equal medians
            // the lowest bin wins. Bins with too few beats are listed but have no median and
            // cannot win.
            if (!dBestH1 || *bin.dMedianH1 > *dBestH1) {
                dBestH1 = bin.dMedianH1;
                curve.dBestPressure = 0.5 * (bin.dLow + bin.dHigh);
            }
        }
        curve.bins.push_back(bin);
    }
    // With a mean pressure of 2000 the range must reach 200; below a mean of 1000 the fixed 100
    // decides.
    curve.bSwept = nFull >= 3 && dRange >= std::max(SWEEP_LEAST_RANGE, SWEEP_LEAST_SHARE * dMean);
    return curve;
}

std::optional<AverageBeat> AverageOf(const std::deque<std::vector<double>>& shapes, double dRate) {
    std::vector<double> lengths;
    for (const auto& s : shapes)
        if (s.size() >= 2)
            lengths.push_back(static_cast<double>(s.size()));
    if (lengths.empty() || dRate <= 0)
        return std::nullopt;
    // Lengths 80 and 101 have the median 90.5, rounded to 91. Shapes under two samples were left
    // out, so n is at least 2 and n - 1 below cannot be zero.
    const std::size_t n = static_cast<std::size_t>(std::lround(Median(lengths)));
    AverageBeat average;
    average.dSampleRate = dRate;
    average.values.assign(n, 0.0);
    for (const auto& s : shapes) {
        if (s.size() < 2)
            continue;
        ++average.nBeats;
        // Maps first sample to first and last to last: 101 samples onto 81 gives steps of 1.25, so
        // output 2 reads position 2.5, halfway between samples 2 and 3.
        const double dScale = static_cast<double>(s.size() - 1) / static_cast<double>(n - 1);
        for (std::size_t i = 0; i < n; ++i) {
            const double x = static_cast<double>(i) * dScale;
            // Held to the last pair, so that s[k + 1] exists at the shape's very end.
            const std::size_t k = std::min(static_cast<std::size_t>(x), s.size() - 2);
            average.values[i] += s[k] + (x - static_cast<double>(k)) * (s[k + 1] - s[k]);
        }
    }
    for (double& v : average.values) v /= average.nBeats;
    // Measured as a beat of its own, its ends held for the smoothing's margin.
    const int nMargin = BeatMargin(dRate);
    std::vector<double> x(static_cast<std::size_t>(nMargin), average.values.front());
    x.insert(x.end(), average.values.begin(), average.values.end());
    x.insert(x.end(), static_cast<std::size_t>(nMargin), average.values.back());
    // The margin shifts the beat, so its onset lies at nMargin and its end n - 1 samples later, on
    // the last averaged value.
    const BeatShape shape =
        MeasureBeat(x, nMargin, static_cast<double>(nMargin) + static_cast<double>(n - 1), dRate);
    average.points = shape.points;
    average.params = shape.params;
    return average;
}
