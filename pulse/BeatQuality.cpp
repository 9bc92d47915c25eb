#include "BeatQuality.h"

#include <algorithm>
#include <cmath>

#include "PulseSummary.h"

namespace {

constexpr std::size_t CHAIN_FIRST = 3;    // like beats that make the first template
constexpr std::size_t CHAIN_REPLACE = 5;  // and that replace one the pulse no longer matches
constexpr double TEMPLATE_WEIGHT = 0.1;   // of each accepted beat in the running average
constexpr std::size_t GRID_LEAST = 10;    // points a comparison needs
// A beat peaks early: an upstroke longer than this share of the beat is no pulse.
constexpr double T1_SHARE_MOST = 0.6;
// A rise after the peak this large against h1 is another pulse's upstroke, not a dicrotic
// wave.
constexpr double SECOND_RISE_MOST = 0.5;

bool Clipped(const std::vector<std::uint16_t>& raw, double dRate) {
    if (raw.empty())
        return false;
    const std::uint16_t wTop = *std::max_element(raw.begin(), raw.end());
    const std::uint16_t wBottom = *std::min_element(raw.begin(), raw.end());
    if (wTop == 65535 || wBottom == 0)
        return true;
    // Held at its top: a converter or amplifier at its limit, not a rounded peak.
    const long nFlat = std::max(5L, std::lround(BeatQuality::FLAT_TOP_S * dRate));
    long nRun = 0;
    for (std::uint16_t w : raw) {
        nRun = w == wTop ? nRun + 1 : 0;
        if (nRun >= nFlat)
            return true;
    }
    return false;
}

}  // namespace

BeatQuality::Grid BeatQuality::ToGrid(const BeatShape& shape, double dRate) {
    Grid grid;
    const double h1 = shape.params[PARAM_H1].value_or(0);
    if (h1 <= 0 || shape.above.size() < 2)
        return grid;
    const double dSpan =
        std::min(GRID_SPAN_S, static_cast<double>(shape.above.size() - 1) / dRate);
    for (double t = 0; t <= dSpan; t += GRID_S) {
        const double x = t * dRate;
        const std::size_t k = std::min(static_cast<std::size_t>(x), shape.above.size() - 2);
        const double f = x - static_cast<double>(k);
        grid.push_back((shape.above[k] + f * (shape.above[k + 1] - shape.above[k])) / h1);
    }
    return grid;
}

double BeatQuality::Correlation(const Grid& a, const Grid& b) {
    const std::size_t n = std::min(a.size(), b.size());
    if (n < GRID_LEAST)
        return 0;
    double sa = 0, sb = 0;
    for (std::size_t i = 0; i < n; ++i) sa += a[i], sb += b[i];
    const double ma = sa / static_cast<double>(n), mb = sb / static_cast<double>(n);
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

void BeatQuality::Learn(const Grid& grid) {
    for (std::size_t i = 0; i < grid.size(); ++i) {
        if (i < m_template.size())
            m_template[i] += TEMPLATE_WEIGHT * (grid[i] - m_template[i]);
        else
            m_template.push_back(grid[i]);
    }
}

unsigned BeatQuality::ShapeFlag(const Grid& grid, bool bPlausible) {
    if (!bPlausible || grid.size() < GRID_LEAST) {
        m_chain.clear();
        return BEAT_SHAPE;
    }
    if (!m_template.empty() && Correlation(grid, m_template) >= SHAPE_LEAST) {
        m_chain.clear();
        return 0;
    }
    if (!m_chain.empty() && Correlation(grid, m_chain.back()) < SHAPE_LEAST)
        m_chain.clear();
    m_chain.push_back(grid);
    if (m_chain.size() < (m_template.empty() ? CHAIN_FIRST : CHAIN_REPLACE))
        return BEAT_SHAPE;
    // Beats alike in a row: their mean is the pulse's shape now.
    std::size_t n = 0;
    for (const Grid& g : m_chain) n = std::max(n, g.size());
    m_template.assign(n, 0.0);
    std::vector<int> counts(n, 0);
    for (const Grid& g : m_chain)
        for (std::size_t i = 0; i < g.size(); ++i) m_template[i] += g[i], ++counts[i];
    for (std::size_t i = 0; i < n; ++i) m_template[i] /= counts[i];
    m_chain.clear();
    return Correlation(grid, m_template) >= SHAPE_LEAST ? 0u : static_cast<unsigned>(BEAT_SHAPE);
}

unsigned BeatQuality::Judge(const BeatShape& shape, const std::vector<std::uint16_t>& raw,
                            double dIbi, double dRate) {
    unsigned nFlags = 0;
    if (dIbi < IBI_MIN_S || dIbi > IBI_MAX_S) {
        nFlags |= BEAT_IRREGULAR;
    } else if (m_intervals.size() >= 3) {
        double dSum = 0;
        for (double v : m_intervals) dSum += v;
        const double dMean = dSum / static_cast<double>(m_intervals.size());
        if (std::abs(dIbi - dMean) > std::max(IBI_SHARE * dMean, IBI_LEAST_S))
            nFlags |= BEAT_IRREGULAR;
    }
    const bool bClipped = Clipped(raw, dRate);
    if (bClipped)
        nFlags |= BEAT_CLIPPED;

    const std::optional<double>& h1 = shape.params[PARAM_H1];
    const std::optional<double>& t1t = shape.params[PARAM_T1_T];
    const bool bPlausible = h1 && *h1 > 0 && t1t && *t1t <= T1_SHARE_MOST &&
                            shape.dSecondRise < SECOND_RISE_MOST;
    const Grid grid = ToGrid(shape, dRate);
    const unsigned nShape = bClipped ? 0u : ShapeFlag(grid, bPlausible);
    nFlags |= nShape;

    if (!h1 || *h1 <= 0) {
        nFlags |= BEAT_AMPLITUDE;
    } else if (m_amplitudes.size() >= 3) {
        std::vector<double> recent(m_amplitudes.begin(), m_amplitudes.end());
        const double dMedian = Median(recent);
        if (*h1 < AMPLITUDE_LOW * dMedian || *h1 > AMPLITUDE_HIGH * dMedian)
            nFlags |= BEAT_AMPLITUDE;
    }
    // The amplitude follows beats that look like beats, whatever their size, so a pulse that
    // grows or shrinks for good is followed after a few beats.
    if (!bClipped && nShape == 0) {
        m_amplitudes.push_back(*h1);
        if (m_amplitudes.size() > AMPLITUDE_RUNNING)
            m_amplitudes.pop_front();
    }
    if (nFlags == 0) {
        Learn(grid);
        m_intervals.push_back(dIbi);
        if (m_intervals.size() > IBI_RUNNING)
            m_intervals.pop_front();
    }
    return nFlags;
}
