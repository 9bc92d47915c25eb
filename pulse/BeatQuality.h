// Judges each closed beat against the ones before it: interval, clipping, amplitude and shape.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "BeatShape.h"

class BeatQuality {
public:
    static constexpr double IBI_MIN_S = 0.27;  // 220 a minute
    static constexpr double IBI_MAX_S = 2.0;   // 30 a minute
    static constexpr double IBI_SHARE = 0.3;   // off the running mean by more than 30 %
    static constexpr double IBI_LEAST_S = 0.3;  // and more than 300 ms
    static constexpr int IBI_RUNNING = 8;
    static constexpr double AMPLITUDE_LOW = 0.3;
    static constexpr double AMPLITUDE_HIGH = 3.0;
    static constexpr int AMPLITUDE_RUNNING = 10;
    static constexpr double SHAPE_LEAST = 0.9;  // correlation with the running average beat
    static constexpr double GRID_S = 0.01;      // shapes are compared on this grid
    static constexpr double GRID_SPAN_S = 2.0;
    static constexpr double FLAT_TOP_S = 0.08;  // the top held this long is a clipped one

    // The beat's flags; its raw samples from onset to end (whole samples), its interval and
    // the sample rate. Remembers what the next beats are judged against.
    unsigned Judge(const BeatShape& shape, const std::vector<std::uint16_t>& raw, double dIbi,
                   double dRate);

    // Accepted intervals, newest last (at most IBI_RUNNING).
    const std::deque<double>& Intervals() const { return m_intervals; }

private:
    using Grid = std::vector<double>;
    static Grid ToGrid(const BeatShape& shape, double dRate);
    static double Correlation(const Grid& a, const Grid& b);
    unsigned ShapeFlag(const Grid& grid, bool bPlausible);
    void Learn(const Grid& grid);

    std::deque<double> m_intervals;
    std::deque<double> m_amplitudes;  // h1 of recent beats that looked like beats
    Grid m_template;                  // the running average beat, in units of h1
    // Recent beats unlike the template but like each other: enough of them become the
    // template (the first ones of a run, or a pulse whose shape changed).
    std::deque<Grid> m_chain;
};
