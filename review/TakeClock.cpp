#include "TakeClock.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

constexpr double LEAST_SECONDS_FOR_MEDIAN = 5.0;

}  // namespace

double ArrivalRate(const std::vector<double>& arrivals) {
    if (arrivals.size() < 2 || !(arrivals.back() > arrivals.front()))
        return 0;
    const double dSpan = arrivals.back() - arrivals.front();
    const double dMean = static_cast<double>(arrivals.size() - 1) / dSpan;
    // The measurements of each whole second: a stall's empty seconds and a backlog's burst
    // are a few among many, and the median second is the sensor's pace.
    if (dSpan < LEAST_SECONDS_FOR_MEDIAN)
        return dMean;
    std::vector<double> counts;
    double dSecond = std::floor(arrivals.front());
    long nCount = 0;
    for (double t : arrivals) {
        if (t >= dSecond + 1) {
            if (dSecond >= arrivals.front())  // the first second may be a part
                counts.push_back(static_cast<double>(nCount));
            dSecond = std::floor(t);
            nCount = 0;
        }
        ++nCount;
    }
    if (counts.size() < 3)
        return dMean;
    std::nth_element(counts.begin(), counts.begin() + static_cast<long>(counts.size() / 2),
                     counts.end());
    return counts[counts.size() / 2];
}

void TakeClock::Build(const std::vector<double>& arrivals, double dRate) {
    m_dRate = dRate > 0 ? dRate : ArrivalRate(arrivals);
    const std::size_t n = arrivals.size();
    m_times.assign(n, 0.0);
    if (n == 0)
        return;
    if (!(m_dRate > 0)) {
        m_times = arrivals;
        return;
    }
    const double dPeriod = 1.0 / m_dRate;
    const std::size_t nWindow =
        std::max<std::size_t>(1, static_cast<std::size_t>(WINDOW_S * m_dRate));
    // The sliding minimum of arrival(j) - j * period over j in [i, i + window): a deque of
    // candidates, each better than those behind it.
    auto key = [&](std::size_t j) { return arrivals[j] - static_cast<double>(j) * dPeriod; };
    std::deque<std::size_t> best;
    std::size_t nNext = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t nLast = std::min(n, i + nWindow);
        for (; nNext < nLast; ++nNext) {
            while (!best.empty() && key(best.back()) >= key(nNext)) best.pop_back();
            best.push_back(nNext);
        }
        while (best.front() < i) best.pop_front();
        m_times[i] = key(best.front()) + static_cast<double>(i) * dPeriod;
    }
    // Never backwards: the axis must be one way for the inverse.
    for (std::size_t i = 1; i < n; ++i) m_times[i] = std::max(m_times[i], m_times[i - 1]);
}

double TakeClock::Time(double dIndex) const {
    if (m_times.empty())
        return 0;
    const double dPeriod = m_dRate > 0 ? 1.0 / m_dRate : 0.0;
    if (dIndex <= 0)
        return m_times.front() + dIndex * dPeriod;
    const double dLast = static_cast<double>(m_times.size() - 1);
    if (dIndex >= dLast)
        return m_times.back() + (dIndex - dLast) * dPeriod;
    const std::size_t k = static_cast<std::size_t>(dIndex);
    const double f = dIndex - static_cast<double>(k);
    return m_times[k] + f * (m_times[k + 1] - m_times[k]);
}

double TakeClock::Index(double dTime) const {
    if (m_times.empty())
        return 0;
    if (dTime <= m_times.front())
        return m_dRate > 0 ? (dTime - m_times.front()) * m_dRate : 0.0;
    if (dTime >= m_times.back()) {
        const double dLast = static_cast<double>(m_times.size() - 1);
        return dLast + (m_dRate > 0 ? (dTime - m_times.back()) * m_dRate : 0.0);
    }
    const auto it = std::upper_bound(m_times.begin(), m_times.end(), dTime);
    const std::size_t k = static_cast<std::size_t>(it - m_times.begin()) - 1;
    const double dSpan = m_times[k + 1] - m_times[k];
    return static_cast<double>(k) + (dSpan > 0 ? (dTime - m_times[k]) / dSpan : 0.0);
}
