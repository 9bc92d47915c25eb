#include "BeatQuality.h"

#include <algorithm>
#include <cmath>

#include "PulseSummary.h"

namespace {

// Like beats that make the first template: two, so that only a beat unlike the next waits
// for a template; the first of them is judged again once the second has made it.
constexpr std::size_t CHAIN_FIRST = 2;
constexpr std::size_t CHAIN_REPLACE = 5;  // and that replace one the pulse no longer matches
constexpr double TEMPLATE_WEIGHT = 0.1;   // of each accepted beat in the running average
constexpr std::size_t GRID_LEAST = 10;    // points a comparison needs
// A beat peaks early: an upstroke longer than this share of the beat is no pulse.
constexpr double T1_SHARE_MOST = 0.6;
// A rise after the peak this large against h1 is another pulse's upstroke, not a dicrotic
// wave.
constexpr double SECOND_RISE_MOST = 0.5;
// The interval after a premature beat is longer than the one before it by this share of the
// median normal interval at least: a rate that rises for good makes no premature beats.
constexpr double PREMATURE_LONGER = 0.1;
// A level held flat is an artefact when it is entered or left by a jump of this share of h1,
// or when it lasts to the next onset this share of h1 above the foot.
constexpr double FLAT_JUMP_SHARE = 0.1;
constexpr double FLAT_END_SHARE = 0.2;
// Or when it is left with a jump of more than this many steps of the signal's resolution after
// it (and more than this share of h1): a converter's coarse level is left by one step.
constexpr double FLAT_RESOLUTION_STEPS = 3.0;
constexpr double FLAT_EXIT_LEAST = 0.01;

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

double Level(const std::vector<std::uint16_t>& raw, long k) {
    return static_cast<double>(raw[static_cast<std::size_t>(k)]);
}

// The smallest change between successive samples over [from, to) that moves at all: the
// converter's resolution there, or the noise's; 0 where nothing moves.
double Resolution(const std::vector<std::uint16_t>& raw, long from, long to) {
    double dLeast = 0;
    for (long k = std::max(from, 1L); k < std::min(to, static_cast<long>(raw.size())); ++k) {
        const double d = std::abs(Level(raw, k) - Level(raw, k - 1));
        if (d > 0 && (dLeast == 0 || d < dLeast))
            dLeast = d;
    }
    return dLeast;
}

bool HoldsFlat(const std::vector<std::uint16_t>& raw, double dH1, double dRate) {
    const long n = static_cast<long>(raw.size());
    const long nFlat = std::max(5L, std::lround(BeatQuality::FLAT_S * dRate));
    const std::uint16_t wTop = *std::max_element(raw.begin(), raw.end());
    const double dJumpMost = FLAT_JUMP_SHARE * dH1;
    for (long a = 0; a < n;) {
        long b = a + 1;
        while (b < n && raw[static_cast<std::size_t>(b)] == raw[static_cast<std::size_t>(a)]) ++b;
        if (b - a >= nFlat && raw[static_cast<std::size_t>(a)] != wTop) {
            // A converter's step is small against the pulse: a level held at a coarse
            // resolution is entered and left by one. A held value is left with a jump to where
            // the pulse went meanwhile, and one held to the next onset stands above the foot.
            const double dLevel = Level(raw, a);
            if (a > 0 && std::abs(dLevel - Level(raw, a - 1)) > dJumpMost)
                return true;
            if (b < n && std::abs(Level(raw, b) - dLevel) > dJumpMost)
                return true;
            // Where the pulse barely moves (a level diastole) a held value is left with a small
            // jump, but one of many steps of the resolution the signal moves by after it.
            const double dStep = Resolution(raw, b + 1, b + 1 + nFlat);
            const double dExit = b < n ? std::abs(Level(raw, b) - dLevel) : 0.0;
            if (dStep > 0 && dExit > FLAT_RESOLUTION_STEPS * dStep && dExit > FLAT_EXIT_LEAST * dH1)
                return true;
            if (b == n && dLevel - Level(raw, 0) > FLAT_END_SHARE * dH1)
                return true;
        }
        a = b;
    }
    return false;
}

// The level a beat ends on when it holds it FLAT_S or longer: a held value may run on into
// the next onset, which then leaves it with a jump.
std::optional<double> HeldToEnd(const std::vector<std::uint16_t>& raw, double dRate) {
    const long nFlat = std::max(5L, std::lround(BeatQuality::FLAT_S * dRate));
    const long n = static_cast<long>(raw.size());
    long a = n - 1;
    while (a > 0 && raw[static_cast<std::size_t>(a - 1)] == raw.back()) --a;
    if (n - a < nFlat)
        return std::nullopt;
    return static_cast<double>(raw.back());
}

// The beat starts by leaving dLevel with a jump of more than dJump.
bool LeavesWithAJump(const std::vector<std::uint16_t>& raw, double dLevel, double dJump) {
    for (std::uint16_t w : raw)
        if (static_cast<double>(w) != dLevel)
            return std::abs(static_cast<double>(w) - dLevel) > dJump;
    return false;
}

bool HoldsStep(const std::vector<std::uint16_t>& raw, double dH1, double dRate) {
    const long n = static_cast<long>(raw.size());
    const long nStep = std::max(1L, std::lround(BeatQuality::STEP_S * dRate));
    const double dLast = Level(raw, n - 1);
    for (long k = 0; k + nStep < n; ++k) {
        const double dJump = Level(raw, k + nStep) - Level(raw, k);
        if (std::abs(dJump) <= BeatQuality::STEP_SHARE * dH1)
            continue;
        // An upstroke, however steep, falls back by the beat's end; a step stays.
        const double dStays = dLast - Level(raw, k);
        if (dStays * dJump > 0 && std::abs(dStays) > 0.5 * std::abs(dJump))
            return true;
    }
    return false;
}

}  // namespace

bool HoldsArtefact(const std::vector<std::uint16_t>& raw, double dH1, double dRate) {
    if (raw.size() < 2 || dH1 <= 0 || dRate <= 0)
        return false;
    return HoldsFlat(raw, dH1, dRate) || HoldsStep(raw, dH1, dRate);
}

namespace {

// The share of the intervals' variance that the two before each foretell: a least-squares fit
// of x[n] on x[n-1] and x[n-2].
double PredictedShare(const std::vector<double>& x) {
    const std::size_t n = x.size();
    if (n < 4)
        return 0;
    double my = 0, mu = 0, mv = 0;
    for (std::size_t i = 2; i < n; ++i) my += x[i], mu += x[i - 1], mv += x[i - 2];
    const double m = static_cast<double>(n - 2);
    my /= m, mu /= m, mv /= m;
    double cyy = 0, cuu = 0, cvv = 0, cyu = 0, cyv = 0, cuv = 0;
    for (std::size_t i = 2; i < n; ++i) {
        const double y = x[i] - my, u = x[i - 1] - mu, v = x[i - 2] - mv;
        cyy += y * y, cuu += u * u, cvv += v * v, cyu += y * u, cyv += y * v, cuv += u * v;
    }
    const double det = cuu * cvv - cuv * cuv;
    if (cyy <= 0 || det <= 1e-12 * cuu * cvv)
        return 0;
    const double a = (cyu * cvv - cyv * cuv) / det;
    const double b = (cyv * cuu - cyu * cuv) / det;
    return std::clamp((a * cyu + b * cyv) / cyy, 0.0, 1.0);
}

}  // namespace

bool IrregularThroughout(const std::vector<double>& x) {
    if (x.size() < IRREGULAR_LEAST)
        return false;
    std::size_t nSteps = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        nSteps += std::abs(x[i] - x[i - 1]) > IRREGULAR_STEP * 0.5 * (x[i] + x[i - 1]) ? 1 : 0;
    return 2 * nSteps > x.size() - 1 && PredictedShare(x) < PREDICTED_MOST;
}

void IrregularityAccumulator::Add(double dInterval) {
    m_block.push_back(dInterval);
    if (m_block.size() < IRREGULAR_RUNNING)
        return;
    ++m_nBlocks;
    m_nIrregular += IrregularThroughout(m_block) ? 1 : 0;
    m_block.clear();
}

bool IrregularityAccumulator::Result() const {
    int nBlocks = m_nBlocks, nIrregular = m_nIrregular;
    if (m_block.size() >= IRREGULAR_LEAST) {
        ++nBlocks;
        nIrregular += IrregularThroughout(m_block) ? 1 : 0;
    }
    return nBlocks > 0 && 2 * nIrregular > nBlocks;
}

BeatQuality::Grid BeatQuality::ToGrid(const BeatShape& shape, double dRate) {
    Grid grid;
    const double h1 = shape.params[PARAM_H1].value_or(0);
    if (h1 <= 0 || shape.above.size() < 2)
        return grid;
    const double dSpan = std::min(GRID_SPAN_S, static_cast<double>(shape.above.size() - 1) / dRate);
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

unsigned BeatQuality::ShapeFlag(const Grid& grid, bool bPlausible, bool& bWantedTemplate,
                                bool& bFormed) {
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
    if (m_chain.size() < (m_template.empty() ? CHAIN_FIRST : CHAIN_REPLACE)) {
        bWantedTemplate = m_template.empty();
        return BEAT_SHAPE;
    }
    // Beats alike in a row: their mean is the pulse's shape now.
    std::size_t n = 0;
    for (const Grid& g : m_chain) n = std::max(n, g.size());
    m_template.assign(n, 0.0);
    std::vector<int> counts(n, 0);
    for (const Grid& g : m_chain)
        for (std::size_t i = 0; i < g.size(); ++i) m_template[i] += g[i], ++counts[i];
    for (std::size_t i = 0; i < n; ++i) m_template[i] /= counts[i];
    m_chain.clear();
    bFormed = true;
    return Correlation(grid, m_template) >= SHAPE_LEAST ? 0u : static_cast<unsigned>(BEAT_SHAPE);
}

unsigned BeatQuality::IntervalFlag(double dIbi) const {
    if (dIbi < IBI_MIN_S || dIbi > IBI_MAX_S)
        return BEAT_IRREGULAR;
    if (m_intervals.size() < 3)
        return 0;
    double dSum = 0;
    for (double v : m_intervals) dSum += v;
    const double dMean = dSum / static_cast<double>(m_intervals.size());
    if (std::abs(dIbi - dMean) > std::max(IBI_SHARE * dMean, IBI_LEAST_S))
        return BEAT_IRREGULAR;
    // A pause, however fast the pulse: a beat too weak to feel, or none.
    std::vector<double> recent(m_intervals.begin(), m_intervals.end());
    return dIbi >= PAUSE_SHARE * Median(recent) ? static_cast<unsigned>(BEAT_IRREGULAR) : 0u;
}

// The median normal interval; while the first normal ones are not yet known, the median of
// the intervals before the newest among the last beats like beats.
std::optional<double> BeatQuality::NormalInterval() const {
    std::vector<double> recent;
    if (m_intervals.size() >= 3)
        recent.assign(m_intervals.begin(), m_intervals.end());
    else if (m_seen.size() >= 3)
        recent.assign(m_seen.begin(), m_seen.end() - 1);
    if (recent.empty())
        return std::nullopt;
    return Median(recent);
}

bool BeatQuality::IsIrregularThroughout() const {
    return IrregularThroughout({m_recent.begin(), m_recent.end()});
}

unsigned BeatQuality::Judge(const BeatShape& shape, const std::vector<std::uint16_t>& raw,
                            double dIbi, double dRate) {
    Judged now;
    now.bValid = true;
    now.dIbi = dIbi;
    const bool bClipped = Clipped(raw, dRate);
    if (bClipped)
        now.nBeatFlags |= BEAT_CLIPPED;

    const std::optional<double>& h1 = shape.params[PARAM_H1];
    const bool bArtefact = !bClipped && h1 && HoldsArtefact(raw, *h1, dRate);
    if (!raw.empty())
        now.dHeldToEnd = HeldToEnd(raw, dRate);
    // A value held over an onset: the beat before held it, this one leaves it with a jump.
    const bool bHeldOver = !bClipped && h1 && m_previous.bValid && m_previous.dHeldToEnd &&
                           LeavesWithAJump(raw, *m_previous.dHeldToEnd, FLAT_JUMP_SHARE * *h1);
    if (bArtefact || bHeldOver)
        now.nBeatFlags |= BEAT_ARTEFACT;
    if (h1 && *h1 > 0)
        now.dEndRise = (shape.dNextFootLevel - shape.dFootLevel) / *h1;
    // An artefact's onset cut the beat before it short, before its decline had come down near
    // its foot: that beat's interval and times are not the pulse's either.
    const bool bCutShort = (now.nBeatFlags & (BEAT_CLIPPED | BEAT_ARTEFACT)) != 0 &&
                           m_previous.bValid && m_previous.dEndRise > CUT_SHORT_RISE;
    if (bHeldOver || bCutShort) {
        m_previous.nFlags |= BEAT_ARTEFACT;
        m_previous.nBeatFlags |= BEAT_ARTEFACT;
    }
    const std::optional<double>& t1t = shape.params[PARAM_T1_T];
    const bool bPlausible =
        h1 && *h1 > 0 && t1t && *t1t <= T1_SHARE_MOST && shape.dSecondRise < SECOND_RISE_MOST;
    now.grid = ToGrid(shape, dRate);
    bool bFormed = false;
    const unsigned nShape =
        bClipped || bArtefact ? 0u : ShapeFlag(now.grid, bPlausible, now.bWantedTemplate, bFormed);
    now.nBeatFlags |= nShape;

    if (!h1 || *h1 <= 0) {
        now.nBeatFlags |= BEAT_AMPLITUDE;
    } else if (m_amplitudes.size() >= 3) {
        std::vector<double> recent(m_amplitudes.begin(), m_amplitudes.end());
        const double dMedian = Median(recent);
        if (*h1 < AMPLITUDE_LOW * dMedian || *h1 > AMPLITUDE_HIGH * dMedian)
            now.nBeatFlags |= BEAT_AMPLITUDE;
    }
    // The amplitude follows beats that look like beats, whatever their size, so a pulse that
    // grows or shrinks for good is followed after a few beats.
    if (!bClipped && !bArtefact && nShape == 0) {
        m_amplitudes.push_back(*h1);
        if (m_amplitudes.size() > AMPLITUDE_RUNNING)
            m_amplitudes.pop_front();
    }

    // Early after a normal beat, then a longer interval: premature. The short interval before
    // it belongs to it, the long one after it is its pause; neither is irregular of its own.
    bool bPremature = false;
    const std::optional<double> dNormal = NormalInterval();
    if (now.nBeatFlags == 0 && m_previous.bValid && m_previous.nBeatFlags == 0 && dNormal &&
        !IsIrregularThroughout()) {
        bPremature = m_previous.dIbi < PREMATURE_SHARE * *dNormal &&
                     dIbi >= m_previous.dIbi + PREMATURE_LONGER * *dNormal;
    }
    now.nFlags = now.nBeatFlags;
    if (bPremature)
        now.nFlags |= BEAT_PREMATURE | (dIbi > IBI_MAX_S ? BEAT_IRREGULAR : 0u);
    else
        now.nFlags |= IntervalFlag(dIbi);

    if (m_previous.bValid) {
        if (bPremature && m_previous.dIbi >= IBI_MIN_S)
            m_previous.nFlags &= ~static_cast<unsigned>(BEAT_IRREGULAR);
        // The template this beat completed judges the beat that waited for it.
        if (bFormed && m_previous.bWantedTemplate &&
            Correlation(m_previous.grid, m_template) >= SHAPE_LEAST) {
            m_previous.nFlags &= ~static_cast<unsigned>(BEAT_SHAPE);
            m_previous.nBeatFlags &= ~static_cast<unsigned>(BEAT_SHAPE);
            if (m_previous.nBeatFlags == 0)
                m_seen.push_back(m_previous.dIbi);
        }
    }
    Settle(now);
    m_nSettledFlags = m_previous.nFlags;
    if (now.nBeatFlags == 0) {
        m_seen.push_back(dIbi);
        if (m_seen.size() > IBI_RUNNING)
            m_seen.pop_front();
    }
    if (now.nBeatFlags == 0 && !bPremature)
        Learn(now.grid);
    m_previous = std::move(now);
    return m_previous.nFlags;
}

void BeatQuality::Settle(const Judged& next) {
    const bool bNormal = m_previous.bValid && m_previous.nFlags == 0 && next.nBeatFlags == 0 &&
                         !(next.nFlags & BEAT_PREMATURE);
    // Before a few normal intervals are known an early beat can pass for a normal one: those
    // first intervals teach the rhythm, but are not given as normal to normal.
    m_bPreviousNn = bNormal && m_intervals.size() >= 3;
    if (!bNormal)
        return;
    m_intervals.push_back(m_previous.dIbi);
    if (m_intervals.size() > IBI_RUNNING)
        m_intervals.pop_front();
    m_recent.push_back(m_previous.dIbi);
    if (m_recent.size() > IRREGULAR_RUNNING)
        m_recent.pop_front();
}

unsigned BeatQuality::Interrupt() {
    const unsigned nFlags = m_previous.nFlags;
    m_previous = Judged{};
    m_bPreviousNn = false;
    return nFlags;
}
