// Each sample's time on the take's own clock, and the sample at a time: the axis the review
// draws on and the bridge from a beats file's seconds to the samples under them.
#pragma once

#include <cstdint>
#include <vector>

class TakeClock {
public:
    // A serial adapter only ever hands measurements over late, in bursts: a sample's time is
    // the earliest its later neighbours allow (their arrival less the samples between them at
    // dRate), over a short window so a rate a little off cannot drift the axis.
    void Build(const std::vector<double>& arrivals, double dRate);

    std::size_t Count() const { return m_times.size(); }
    double Rate() const { return m_dRate; }
    // Time of a sample index, between samples by straight lines, beyond the ends at dRate.
    double Time(double dIndex) const;
    // The index (between samples) at a time: the inverse of Time.
    double Index(double dTime) const;
    double Start() const { return m_times.empty() ? 0.0 : m_times.front(); }
    double End() const { return m_times.empty() ? 0.0 : m_times.back(); }

    static constexpr double WINDOW_S = 2.0;

private:
    std::vector<double> m_times;
    double m_dRate = 0;
};

// The take's rate from its arrivals alone, for a take with no analysis yet to give one, and to
// tell a beats file made at another rate: the median of the measurements each second holds,
// which a stall or a backlog does not move.
double ArrivalRate(const std::vector<double>& arrivals);
