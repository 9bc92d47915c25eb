#include "SampleClock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A sample this much later than the clock's line starts a jump: more than a few samples, and
// more than a USB adapter's usual hold-back.
constexpr double JUMP_MIN_S = 0.06;
constexpr double JUMP_MIN_PERIODS = 8;
constexpr int CONFIRM_MIN = 4;
// After a jump the least lateness of the older and the newer half of the data judged differ
// by no more than this when the data keeps the sensor's pace: an adapter's bursts and a busy
// machine's reads move it this much.
constexpr double STEADY_S = 0.025;
constexpr double STEADY_PERIODS = 3;
// Data after a jump that keeps drifting later for this long, though it keeps coming, was not
// held back (a stall hands it over at once, faster than measured): the line is wrong.
constexpr double REFIT_S = 2.0;
// Edge points in a row that each come earlier than the line, by more than a jump, over this
// long: an adapter's hold-back drops once, so it is the line's slope that is wrong.
constexpr double EARLY_REFIT_S = 6.0;
// The first fit takes this many edge points: one alone may sit on a burst.
constexpr int FIT_MIN_POINTS = 3;
constexpr double INF = std::numeric_limits<double>::infinity();

double Jump(double dPeriod) {
    return std::max(JUMP_MIN_S, JUMP_MIN_PERIODS * dPeriod);
}

}  // namespace

SampleClock::SampleClock(double dFixedRate) : m_dFixedRate(dFixedRate > 0 ? dFixedRate : 0) {
    if (IsFixed()) {
        m_dRate = m_dFixedRate;
    }
}

bool SampleClock::HasRate() const {
    if (IsFixed())
        return true;
    return m_bFitted && m_edge.size() >= 2 &&
           m_edge.back().dArrival - m_edge.front().dArrival >= WINDOW_S - 2 * BLOCK_S;
}

bool SampleClock::IsJudging(double dLate) const {
    return m_pending && m_pending->dLeast >= dLate &&
           m_dLastArrival - m_pending->dStart < 2 * CONFIRM_S;
}

double SampleClock::Rate() const {
    if (IsFixed() || m_bFitted)
        return m_dRate;
    if (m_nCount < 2 || m_dLastArrival <= m_dFirstArrival)
        return 0;
    return static_cast<double>(m_nCount - 1) / (m_dLastArrival - m_dFirstArrival);
}

double SampleClock::Period() const {
    const double dRate = Rate();
    return dRate > 0 ? 1.0 / dRate : 0;
}

double SampleClock::VirtualIndex(double dIndex) const {
    for (auto it = m_shifts.rbegin(); it != m_shifts.rend(); ++it)
        if (dIndex >= static_cast<double>(it->nFrom))
            return dIndex + it->dLost;
    return dIndex;
}

double SampleClock::Time(double dIndex) const {
    if (m_nCount == 0)
        return 0;
    const double dVirtual = VirtualIndex(dIndex);
    if (m_bFitted)
        return m_dIntercept + dVirtual / m_dRate;
    const double dPeriod = Period();
    return m_dFirstArrival + dVirtual * dPeriod;
}

double SampleClock::Lateness(std::int64_t nIndex, double dArrival) const {
    return dArrival - Time(static_cast<double>(nIndex));
}

std::optional<ClockGap> SampleClock::Push(double dArrival) {
    const std::int64_t nIndex = m_nCount++;
    if (nIndex == 0) {
        m_dFirstArrival = dArrival;
        m_block.dStart = dArrival + START_S;
        if (IsFixed()) {
            m_dIntercept = dArrival;
            m_bFitted = true;
        }
    }
    m_dLastArrival = dArrival;

    std::optional<ClockGap> gap;
    if (m_bFitted)
        gap = Judge(nIndex, dArrival);
    // Data still to be judged keeps its own edge: it joins the line only as what it turns out
    // to be.
    if (m_pending)
        Gather(m_pending->block, &m_pending->held, nIndex, dArrival);
    else
        Gather(m_block, nullptr, nIndex, dArrival);
    return gap;
}

std::optional<ClockGap> SampleClock::Judge(std::int64_t nIndex, double dArrival) {
    const double dPeriod = Period();
    const double dLate = Lateness(nIndex, dArrival);
    if (!m_pending) {
        if (dLate > Jump(dPeriod)) {
            m_pending = Pending{nIndex, dArrival, dLate, {}, 0, {}, Block{dArrival, {}}};
            std::fill(std::begin(m_pending->slices), std::end(m_pending->slices), INF);
            m_pending->slices[0] = dLate;
        }
        return std::nullopt;
    }
    if (dLate <= Jump(dPeriod)) {
        // The held-back data caught up: nothing was lost.
        m_pending.reset();
        return std::nullopt;
    }
    Pending& p = *m_pending;
    p.dLeast = std::min(p.dLeast, dLate);
    const auto nSlice = static_cast<std::int64_t>(
        std::floor((dArrival - p.dStart) / (CONFIRM_S / Pending::SLICES)));
    if (nSlice - p.nSlice >= Pending::SLICES)
        std::fill(std::begin(p.slices), std::end(p.slices), INF);
    else
        while (p.nSlice < nSlice) p.slices[++p.nSlice % Pending::SLICES] = INF;
    p.nSlice = nSlice;
    double& dSlice = p.slices[nSlice % Pending::SLICES];
    dSlice = std::min(dSlice, dLate);
    if (nSlice < Pending::SLICES - 1 || nIndex - p.nIndex < CONFIRM_MIN)
        return std::nullopt;
    return Decide(dArrival);
}

// Over the last CONFIRM_S: data that keeps the sensor's pace and stays late was never sent;
// data that gets less late was held back and is catching up; data that gets later and later
// while it keeps coming says the line's slope is wrong.
std::optional<ClockGap> SampleClock::Decide(double dArrival) {
    Pending& p = *m_pending;
    constexpr int HALF = Pending::SLICES / 2;
    double dOlder = INF, dNewer = INF;
    for (int k = 0; k < Pending::SLICES; ++k) {
        double& dHalf = k < HALF ? dNewer : dOlder;
        dHalf = std::min(dHalf, p.slices[(p.nSlice - k) % Pending::SLICES]);
    }
    if (!std::isfinite(dOlder) || !std::isfinite(dNewer))
        return std::nullopt;
    const double dPeriod = Period();
    const double dSteady = std::max(STEADY_S, STEADY_PERIODS * dPeriod);
    if (std::fabs(dNewer - dOlder) <= dSteady) {
        const double dLostSamples = std::round(p.dLeast / dPeriod);
        m_dLost += dLostSamples;
        m_shifts.push_back({p.nIndex, m_dLost});
        if (m_shifts.size() > 64)
            m_shifts.erase(m_shifts.begin());
        const ClockGap result{p.nIndex, dLostSamples * dPeriod};
        m_dGapSeconds += result.dSeconds;
        // The data after the gap is a run of its own; the edge before it still tells the pace.
        TakeHeld();
        while (m_edge.size() > 2 && m_edge.back().dArrival - m_edge.front().dArrival > WINDOW_S)
            m_edge.pop_front();
        Fit();
        return result;
    }
    if (dNewer > dOlder && dArrival - p.dStart >= REFIT_S &&
        static_cast<int>(p.held.size()) >= FIT_MIN_POINTS) {
        m_edge.clear();
        TakeHeld();
        Fit();
    }
    return std::nullopt;
}

// The data judged joins the edge as a run of its own, and the block it was gathering goes on.
void SampleClock::TakeHeld() {
    ++m_nRun;
    m_nEarly = 0;
    for (EdgePoint point : m_pending->held) {
        point.nRun = m_nRun;
        m_edge.push_back(point);
    }
    m_block = m_pending->block;
    if (m_block.best)
        m_block.best->nRun = m_nRun;
    m_pending.reset();
}

void SampleClock::Gather(Block& block, std::vector<EdgePoint>* pHeld, std::int64_t nIndex,
                         double dArrival) {
    if (dArrival < block.dStart)
        return;
    const EdgePoint point{static_cast<double>(nIndex), dArrival, m_nRun};
    const double dPeriod = Period();
    // The block's earliest arrival against the sensor's clock: the one least held back.
    if (!block.best || point.dArrival - point.dIndex * dPeriod <
                           block.best->dArrival - block.best->dIndex * dPeriod)
        block.best = point;
    if (dArrival - block.dStart < BLOCK_S)
        return;
    const EdgePoint best = *block.best;
    block.best.reset();
    block.dStart = dArrival;
    if (pHeld != nullptr)
        pHeld->push_back(best);
    else
        AddToEdge(best);
}

void SampleClock::AddToEdge(EdgePoint point) {
    if (m_bFitted && Time(point.dIndex) - point.dArrival > Jump(Period())) {
        // Earlier than the line: everything before was held back as a whole, by an adapter
        // that now holds back less. The line moves down to it, at the same pace.
        point.nRun = ++m_nRun;
        ++m_nEarly;
    } else {
        m_nEarly = 0;
    }
    m_edge.push_back(point);
    if (m_nEarly >= 2 && m_nEarly * BLOCK_S >= EARLY_REFIT_S) {
        m_edge.erase(m_edge.begin(), m_edge.end() - m_nEarly);
        for (EdgePoint& p : m_edge) p.nRun = m_nRun;
        m_nEarly = 0;
    }
    while (m_edge.size() > 2 && m_edge.back().dArrival - m_edge.front().dArrival > WINDOW_S)
        m_edge.pop_front();
    Fit();
}

void SampleClock::Fit() {
    const std::size_t n = m_edge.size();
    if (n == 0)
        return;
    double dSlope = IsFixed() ? 1.0 / m_dFixedRate : 0;
    if (!IsFixed()) {
        // Least squares within each run, about the run's own middle, then again over the
        // points on or under the first line: held-back data only ever lies above the sensor's
        // clock.
        std::vector<double> residuals(n, 0.0);
        auto fit = [&](auto&& use) {
            double sxx = 0, sxy = 0;
            int nUsed = 0;
            for (std::size_t i = 0; i < n;) {
                std::size_t j = i;
                double sx = 0, sy = 0;
                int k = 0;
                for (; j < n && m_edge[j].nRun == m_edge[i].nRun; ++j)
                    if (use(j)) {
                        sx += m_edge[j].dIndex - m_edge[i].dIndex;
                        sy += m_edge[j].dArrival - m_edge[i].dArrival;
                        ++k;
                    }
                if (k >= 2) {
                    for (std::size_t m = i; m < j; ++m)
                        if (use(m)) {
                            const double dx = m_edge[m].dIndex - m_edge[i].dIndex - sx / k;
                            const double dy = m_edge[m].dArrival - m_edge[i].dArrival - sy / k;
                            sxx += dx * dx;
                            sxy += dx * dy;
                        }
                    nUsed += k;
                }
                i = j;
            }
            const double b = sxx > 0 && nUsed >= FIT_MIN_POINTS ? sxy / sxx : 0;
            // Each point against its run's line, for the second pass.
            for (std::size_t i = 0; i < n && b > 0;) {
                std::size_t j = i;
                double sx = 0, sy = 0;
                int k = 0;
                for (; j < n && m_edge[j].nRun == m_edge[i].nRun; ++j, ++k) {
                    sx += m_edge[j].dIndex - m_edge[i].dIndex;
                    sy += m_edge[j].dArrival - m_edge[i].dArrival;
                }
                for (std::size_t m = i; m < j; ++m)
                    residuals[m] = m_edge[m].dArrival - m_edge[i].dArrival - sy / k -
                                   b * (m_edge[m].dIndex - m_edge[i].dIndex - sx / k);
                i = j;
            }
            return b;
        };
        const double b1 = fit([](std::size_t) { return true; });
        if (b1 > 0) {
            std::vector<double> sorted = residuals;
            std::nth_element(sorted.begin(), sorted.begin() + n / 2, sorted.end());
            const double dMedian = sorted[n / 2];
            const std::vector<double> first = residuals;
            const double b2 = fit([&](std::size_t i) { return first[i] <= dMedian; });
            dSlope = b2 > 0 ? b2 : b1;
        } else if (m_bFitted) {
            dSlope = 1.0 / m_dRate;  // no run long enough yet: the pace stays as it was
        }
    }
    if (dSlope <= 0)
        return;
    // The line through the lowest point of the newest run: the edge, not the middle, of the
    // arrivals. With none yet, the line turns about the newest sample.
    double dIntercept = INF;
    for (const EdgePoint& p : m_edge)
        if (p.nRun == m_nRun)
            dIntercept = std::min(dIntercept, p.dArrival - VirtualIndex(p.dIndex) * dSlope);
    if (!std::isfinite(dIntercept)) {
        const double dNewest = VirtualIndex(static_cast<double>(m_nCount - 1));
        dIntercept = Time(static_cast<double>(m_nCount - 1)) - dNewest * dSlope;
    }
    m_dIntercept = dIntercept;
    m_dRate = 1.0 / dSlope;
    m_bFitted = true;
}
