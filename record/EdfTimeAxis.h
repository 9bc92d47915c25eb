// The EDF+ time axis of a recording: the sensor's steady rate, the data record that carries it,
// and the samples that fill the gaps where the data stalled, so that a sample's EDF+ time is
// its time in the CSV.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "SampleClock.h"

// Samples put in before a row that came after a gap: the sensor measured them, nobody got them.
struct EdfGapFill {
    long long nRow;      // the first row after the gap, counted from 0
    long long nSamples;  // samples filled in before it
};

struct EdfTimeAxis {
    long long nRows = 0;
    // The sensor's steady rate, from the stretches where the data flowed; 0 when the rows span
    // no time.
    double dRate = 0;
    // The first row's time on the sensor's own clock, on the CSV's axis: EDF+ time 0.
    double dOrigin = 0;
    // One data record: nSamplesPerRecord of each signal over nRecordSeconds. Whole numbers
    // both, chosen so that the rate they make keeps every row on its CSV time.
    int nRecordSeconds = 1;
    long nSamplesPerRecord = 0;
    std::vector<EdfGapFill> fills;

    double EdfRate() const { return static_cast<double>(nSamplesPerRecord) / nRecordSeconds; }
    // EDF+ seconds of a time on the CSV's axis.
    double EdfTime(double dCsvTime) const { return dCsvTime - dOrigin; }
    // Samples of each signal before the padding of the last record: rows and fills.
    long long SampleCount() const;
};

// The line under a sequence of points that lies closest to them over the middle: the edge of
// their lower convex hull above the middle point (the clock-skew estimate of Moon, Skelly and
// Towsley, 1999). Points come in order of x.
class LowerHull {
public:
    void Add(double dX, double dY);
    // The points of other, which all lie to the right of these.
    void Append(const LowerHull& other);
    // False with fewer than two points apart in x.
    bool EdgeAt(double dX, double& dSlope) const;
    // The lowest line of slope dSlope that no point lies under: its value at x = 0.
    double OffsetUnder(double dSlope) const;

private:
    struct Point {
        double dX;
        double dY;
    };
    std::vector<Point> m_points;
};

// Fed every row's time in order, the first pass over a recording. What it keeps stays small
// however long the recording: a gap costs an entry, and the hull of the arrivals of a steady
// clock has few corners.
class EdfTimeAxisBuilder {
public:
    // dFixedRate > 0: the sensor's rate as the user fixed it (--sample-rate), not measured.
    explicit EdfTimeAxisBuilder(double dFixedRate = 0) : m_clock(dFixedRate), m_dFixedRate(dFixedRate) {}
    void AddRow(double dTime);
    // May be called again, with a shorter longest record: a record holds at most 64
    // annotations, so a file of many needs more, shorter records.
    EdfTimeAxis Finish(int nLongestRecordSeconds = 60);

private:
    long long LocateJump(long long nIndex) const;
    void Settle(long long nRow, double dTime);

    // The clock of the pulse analysis, so that a gap here is a gap there.
    SampleClock m_clock;
    double m_dFixedRate = 0;
    std::vector<long long> m_gapRows;  // the first row after each gap
    // Rows wait here until the clock has judged them: it tells a gap from a late burst only
    // after the data that follows it.
    std::deque<std::pair<long long, double>> m_waiting;
    // A stretch of rows between gaps, as arrival against row number: a late arrival lies above
    // the sensor's clock, never under it, so the hull's lower edge is that clock.
    struct Stretch {
        long long nFirst = 0;
        long long nRows = 0;
        LowerHull hull;
        double MiddleSlope() const;
    };
    // Each stretch's place under its arrivals at the slope dPeriod.
    static std::vector<double> Offsets(const std::vector<Stretch>& stretches, double dPeriod);
    // Joins the stretches across jumps where nothing was lost.
    static std::vector<Stretch> Joined(const std::vector<Stretch>& stretches, double dPeriod);
    static double WeightedPeriod(const std::vector<Stretch>& stretches, double& dWeights);
    static double MedianPeriod(const std::vector<Stretch>& stretches);
    std::vector<Stretch> m_stretches;
    LowerHull m_start;  // the rows of the first SampleClock::START_S
    std::size_t m_nGapsSettled = 0;
    long long m_nRows = 0;
    double m_dFirst = 0;
};

// "6", "0.064", "2844.375": at most nDecimals, as many as the value needs; '.' in any locale.
std::string FormatDecimal(double dValue, int nDecimals);
