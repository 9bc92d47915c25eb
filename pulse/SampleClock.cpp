#include "SampleClock.h"

#include <algorithm>
#include <cmath>

namespace {

// A sample this much later than the clock's line starts a jump: more than a few samples, and
// more than a USB adapter's usual hold-back.
constexpr double JUMP_MIN_S = 0.06;
constexpr double JUMP_MIN_PERIODS = 8;
// After a jump, this much data at the sensor's own pace tells a gap from a burst of old data.
constexpr double CONFIRM_S = 0.1;
constexpr int CONFIRM_MIN = 4;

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
        m_dBlockStart = dArrival;
        if (IsFixed()) {
            m_dIntercept = dArrival;
            m_bFitted = true;
        }
    }
    m_dLastArrival = dArrival;
    m_recent[nIndex % RECENT] = dArrival;

    std::optional<ClockGap> gap;
    if (m_bFitted)
        gap = CheckGap(nIndex, dArrival);
    // Data still to be judged would put the edge in the wrong place.
    if (!m_pending)
        AddToEdge(nIndex, dArrival);
    return gap;
}

std::optional<ClockGap> SampleClock::CheckGap(std::int64_t nIndex, double dArrival) {
    const double dPeriod = Period();
    const double dJump = std::max(JUMP_MIN_S, JUMP_MIN_PERIODS * dPeriod);
    const double dLate = Lateness(nIndex, dArrival);
    if (!m_pending) {
        if (dLate > dJump)
            m_pending = Pending{nIndex};
        return std::nullopt;
    }
    if (dLate <= dJump) {
        // The held-back data caught up: nothing was lost.
        m_pending.reset();
        return std::nullopt;
    }
    const int nConfirm =
        std::clamp(static_cast<int>(std::lround(CONFIRM_S / dPeriod)), CONFIRM_MIN, RECENT - 1);
    if (nIndex - m_pending->nIndex < nConfirm)
        return std::nullopt;
    // A burst comes faster than the sensor measures; data that keeps its pace and stays late
    // was never sent.
    const double dSpan = dArrival - m_recent[(nIndex - nConfirm) % RECENT];
    if (dSpan < 0.5 * nConfirm * dPeriod)
        return std::nullopt;
    double dLost = dLate;
    for (std::int64_t i = nIndex - nConfirm; i <= nIndex; ++i)
        dLost = std::min(dLost, Lateness(i, m_recent[i % RECENT]));
    const double dLostSamples = std::round(dLost / dPeriod);
    m_dLost += dLostSamples;
    m_shifts.push_back({m_pending->nIndex, m_dLost});
    if (m_shifts.size() > 64)
        m_shifts.erase(m_shifts.begin());
    const ClockGap result{m_pending->nIndex, dLostSamples * dPeriod};
    m_dGapSeconds += result.dSeconds;
    m_pending.reset();
    // The block under way holds data from before the gap and after it.
    m_blockBest.reset();
    m_dBlockStart = dArrival;
    return result;
}

void SampleClock::AddToEdge(std::int64_t nIndex, double dArrival) {
    const EdgePoint point{VirtualIndex(static_cast<double>(nIndex)), dArrival};
    const double dPeriod = Period();
    // The block's earliest arrival against the sensor's clock: the one least held back.
    if (!m_blockBest ||
        point.dArrival - point.dVirtual * dPeriod <
            m_blockBest->dArrival - m_blockBest->dVirtual * dPeriod)
        m_blockBest = point;
    if (dArrival - m_dBlockStart < BLOCK_S)
        return;
    m_edge.push_back(*m_blockBest);
    m_blockBest.reset();
    m_dBlockStart = dArrival;
    while (m_edge.size() > 2 && m_edge.back().dArrival - m_edge.front().dArrival > WINDOW_S)
        m_edge.pop_front();
    Fit();
}

void SampleClock::Fit() {
    const std::size_t n = m_edge.size();
    if (n == 0)
        return;
    const double dV0 = m_edge.front().dVirtual;
    const double dA0 = m_edge.front().dArrival;
    double dSlope = IsFixed() ? 1.0 / m_dFixedRate : (m_dRate > 0 ? 1.0 / m_dRate : 0);
    if (!IsFixed() && n >= 3) {
        // Least squares, then again over the points on or under the first line: held-back
        // data only ever lies above the sensor's clock.
        auto fit = [&](auto&& use) {
            double sx = 0, sy = 0, sxx = 0, sxy = 0;
            int k = 0;
            for (std::size_t i = 0; i < n; ++i) {
                if (!use(i))
                    continue;
                const double x = m_edge[i].dVirtual - dV0;
                const double y = m_edge[i].dArrival - dA0;
                sx += x, sy += y, sxx += x * x, sxy += x * y;
                ++k;
            }
            const double d = k * sxx - sx * sx;
            if (k < 2 || d <= 0)
                return std::pair<double, double>{0, 0};
            const double b = (k * sxy - sx * sy) / d;
            return std::pair<double, double>{b, (sy - b * sx) / k};
        };
        const auto [b1, a1] = fit([](std::size_t) { return true; });
        if (b1 > 0) {
            std::vector<double> residuals(n);
            for (std::size_t i = 0; i < n; ++i)
                residuals[i] =
                    m_edge[i].dArrival - dA0 - (a1 + b1 * (m_edge[i].dVirtual - dV0));
            std::vector<double> sorted = residuals;
            std::nth_element(sorted.begin(), sorted.begin() + n / 2, sorted.end());
            const double dMedian = sorted[n / 2];
            const auto [b2, a2] = fit([&](std::size_t i) { return residuals[i] <= dMedian; });
            dSlope = b2 > 0 ? b2 : b1;
        }
    } else if (!IsFixed() && n == 2 && m_edge[1].dVirtual > m_edge[0].dVirtual) {
        dSlope = (m_edge[1].dArrival - m_edge[0].dArrival) /
                 (m_edge[1].dVirtual - m_edge[0].dVirtual);
    }
    if (dSlope <= 0)
        return;
    // The line through the lowest point: the edge, not the middle, of the arrivals.
    double dIntercept = m_edge.front().dArrival - m_edge.front().dVirtual * dSlope;
    for (const EdgePoint& p : m_edge) dIntercept = std::min(dIntercept, p.dArrival - p.dVirtual * dSlope);
    m_dIntercept = dIntercept;
    m_dRate = 1.0 / dSlope;
    m_bFitted = true;
}
