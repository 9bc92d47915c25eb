#include "EdfTimeAxis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// EDFlib's longest data record, and its largest (10 MB) for two 16-bit signals with room left
// for the annotations.
constexpr int MAX_RECORD_SECONDS = 60;
constexpr long MAX_SAMPLES_PER_RECORD = 2'000'000;
// The CSV's times are whole milliseconds.
constexpr double CSV_TIME_RESOLUTION_S = 0.001;
// How well the lower edge of the arrivals is known at a stretch's ends: the CSV's millisecond,
// and how late a busy machine reads even its promptest data.
constexpr double EDGE_UNCERTAINTY_S = 0.003;
// The clock sees a gap only after data that follows it, and a busy machine can make it start
// looking early or late: the jump itself is sought this many rows either side.
constexpr long long LOCATE_ROWS = 1024;
// Stretches whose slope lies further than this from the middle one's were cut short by a jump
// and tell nothing of the sensor's pace.
constexpr double SLOPE_BAND = 0.01;
// The least the data may lose to count as a gap: as the clock of the pulse analysis judges it.
constexpr double GAP_MIN_S = 0.06;
constexpr double GAP_MIN_PERIODS = 8;
// Rows the clock may still be judging: it has seen at most this many past a jump when it calls
// it a gap.
constexpr std::size_t JUDGE_ROWS = 4096;

// The shortest record whose whole-number rate keeps the last row within half a sample (or the
// CSV's own resolution) of its time, or differs from the measured rate by no more than the
// measurement can tell; the closest when none does. dUncertainty: of the measured rate,
// relative.
void ChooseRecord(EdfTimeAxis& axis, double dFlowSeconds, double dUncertainty,
                  int nLongestSeconds) {
    const double dRate = axis.dRate;
    const double dTolerance =
        std::max({0.5 / dRate, CSV_TIME_RESOLUTION_S, dFlowSeconds * dUncertainty});
    double dBest = std::numeric_limits<double>::infinity();
    for (int nSeconds = 1; nSeconds <= std::min(MAX_RECORD_SECONDS, nLongestSeconds); ++nSeconds) {
        const long nSamples = std::max(1L, std::lround(dRate * nSeconds));
        if (nSamples > MAX_SAMPLES_PER_RECORD)
            break;
        const double dRecordRate = static_cast<double>(nSamples) / nSeconds;
        const double dError = dFlowSeconds * std::fabs(dRate / dRecordRate - 1.0);
        if (dError < dBest) {
            dBest = dError;
            axis.nRecordSeconds = nSeconds;
            axis.nSamplesPerRecord = nSamples;
        }
        if (dError <= dTolerance)
            break;
    }
    if (axis.nSamplesPerRecord == 0) {
        // Faster than one record can carry in a second: as many as it holds.
        axis.nRecordSeconds = 1;
        axis.nSamplesPerRecord = MAX_SAMPLES_PER_RECORD;
    }
}

}  // namespace

long long EdfTimeAxis::SampleCount() const {
    long long n = nRows;
    for (const EdfGapFill& fill : fills) n += fill.nSamples;
    return n;
}

void LowerHull::Add(double dX, double dY) {
    // A corner that the new point sees from below is no longer on the hull.
    while (m_points.size() >= 2) {
        const Point& a = m_points[m_points.size() - 2];
        const Point& b = m_points.back();
        if ((b.dX - a.dX) * (dY - a.dY) - (b.dY - a.dY) * (dX - a.dX) > 0)
            break;
        m_points.pop_back();
    }
    m_points.push_back({dX, dY});
}

bool LowerHull::EdgeAt(double dX, double& dSlope) const {
    if (m_points.size() < 2)
        return false;
    auto it = std::upper_bound(m_points.begin() + 1, m_points.end() - 1, dX,
                               [](double x, const Point& p) { return x < p.dX; });
    const Point& a = *(it - 1);
    const Point& b = *it;
    if (!(b.dX > a.dX))
        return false;
    dSlope = (b.dY - a.dY) / (b.dX - a.dX);
    return true;
}

void LowerHull::Append(const LowerHull& other) {
    for (const Point& p : other.m_points) Add(p.dX, p.dY);
}

double LowerHull::OffsetUnder(double dSlope) const {
    double dOffset = std::numeric_limits<double>::infinity();
    for (const Point& p : m_points) dOffset = std::min(dOffset, p.dY - p.dX * dSlope);
    return dOffset;
}

void EdfTimeAxisBuilder::AddRow(double dTime) {
    if (m_nRows == 0)
        m_dFirst = dTime;
    m_waiting.emplace_back(m_nRows++, dTime);
    if (const std::optional<ClockGap> gap = m_clock.Push(dTime)) {
        const long long nRow = LocateJump(gap->nIndex);
        if (m_gapRows.empty() || nRow > m_gapRows.back())
            m_gapRows.push_back(nRow);
    }
    if (m_waiting.size() > JUDGE_ROWS) {
        Settle(m_waiting.front().first, m_waiting.front().second);
        m_waiting.pop_front();
    }
}

// Where the data lost its time: the longest wait between two arrivals near where the clock saw
// the jump begin. Measurements the sensor made and nobody got leave a wait as long as they
// took, whatever else came late around them.
long long EdfTimeAxisBuilder::LocateJump(long long nIndex) const {
    long long nJump = nIndex;
    double dLongest = -1;
    for (std::size_t k = 1; k < m_waiting.size(); ++k) {
        const long long nRow = m_waiting[k].first;
        if (nRow < nIndex - LOCATE_ROWS || nRow > nIndex + LOCATE_ROWS)
            continue;
        const double dWait = m_waiting[k].second - m_waiting[k - 1].second;
        if (dWait > dLongest) {
            dLongest = dWait;
            nJump = nRow;
        }
    }
    return nJump;
}

void EdfTimeAxisBuilder::Settle(long long nRow, double dTime) {
    bool bNewStretch = m_stretches.empty();
    for (; m_nGapsSettled < m_gapRows.size() && m_gapRows[m_nGapsSettled] <= nRow; ++m_nGapsSettled)
        bNewStretch = true;
    if (bNewStretch) {
        m_stretches.emplace_back();
        m_stretches.back().nFirst = nRow;
    }
    // Relative to the first row: a day's seconds to the millisecond stay exact in a double.
    // What came out as the port opened may be a backlog, faster than measured: the edge
    // starts after it, as the analysis's clock does, so that both measure one rate.
    if (dTime - m_dFirst < SampleClock::START_S)
        m_start.Add(static_cast<double>(nRow), dTime - m_dFirst);
    else
        m_stretches.back().hull.Add(static_cast<double>(nRow), dTime - m_dFirst);
    ++m_stretches.back().nRows;
}

double EdfTimeAxisBuilder::Stretch::MiddleSlope() const {
    double dSlope = 0;
    return hull.EdgeAt(static_cast<double>(nFirst) + (nRows - 1) / 2.0, dSlope) && dSlope > 0
               ? dSlope
               : 0;
}

// Lost data only ever puts the stretches after it later, so no stretch lies later than one
// that follows it: one that came late as a whole (read by a machine too busy to keep up) is
// held to those after it.
std::vector<double> EdfTimeAxisBuilder::Offsets(const std::vector<Stretch>& stretches,
                                                double dPeriod) {
    std::vector<double> offsets;
    for (const Stretch& stretch : stretches) offsets.push_back(stretch.hull.OffsetUnder(dPeriod));
    for (std::size_t k = offsets.size(); k-- > 1;)
        offsets[k - 1] = std::min(offsets[k - 1], offsets[k]);
    return offsets;
}

// The clock calls a gap where data stays late at the sensor's pace, which a busy machine's
// reads can do for a while too; over whole stretches it shows whether anything was lost.
std::vector<EdfTimeAxisBuilder::Stretch> EdfTimeAxisBuilder::Joined(
    const std::vector<Stretch>& stretches, double dPeriod) {
    const std::vector<double> offsets = Offsets(stretches, dPeriod);
    const double dGapMin = std::max(GAP_MIN_S, GAP_MIN_PERIODS * dPeriod);
    std::vector<Stretch> joined;
    double dJoinedOffset = 0;
    for (std::size_t k = 0; k < stretches.size(); ++k) {
        if (!joined.empty() && offsets[k] - dJoinedOffset < dGapMin) {
            joined.back().hull.Append(stretches[k].hull);
            joined.back().nRows += stretches[k].nRows;
            continue;
        }
        joined.push_back(stretches[k]);
        dJoinedOffset = offsets[k];
    }
    return joined;
}

double EdfTimeAxisBuilder::MedianPeriod(const std::vector<Stretch>& stretches) {
    std::vector<std::pair<double, long long>> slopes;
    long long nRows = 0;
    for (const Stretch& stretch : stretches) {
        if (const double dSlope = stretch.MiddleSlope(); dSlope > 0) {
            slopes.emplace_back(dSlope, stretch.nRows);
            nRows += stretch.nRows;
        }
    }
    std::sort(slopes.begin(), slopes.end());
    long long nBelow = 0;
    for (const auto& [dSlope, nStretchRows] : slopes) {
        nBelow += nStretchRows;
        if (2 * nBelow >= nRows)
            return dSlope;
    }
    return 0;
}

// The period from the stretches where the data flowed, each the more trusted the longer it
// is: the error of a slope falls with the square of its length. 0 when none has one.
double EdfTimeAxisBuilder::WeightedPeriod(const std::vector<Stretch>& stretches, double& dWeights) {
    const double dMedian = MedianPeriod(stretches);
    double dWeighted = 0;
    dWeights = 0;
    for (const Stretch& stretch : stretches) {
        if (const double dSlope = stretch.MiddleSlope();
            dSlope > 0 && std::fabs(dSlope / dMedian - 1) <= SLOPE_BAND) {
            const double dWeight = static_cast<double>(stretch.nRows) * stretch.nRows;
            dWeighted += dWeight * dSlope;
            dWeights += dWeight;
        }
    }
    return dWeights > 0 ? dWeighted / dWeights : 0;
}

EdfTimeAxis EdfTimeAxisBuilder::Finish(int nLongestRecordSeconds) {
    for (const auto& [nRow, dTime] : m_waiting) Settle(nRow, dTime);
    m_waiting.clear();
    if (!m_stretches.empty() && m_stretches.front().MiddleSlope() == 0) {
        // A recording no longer than its start: its first rows are all there is.
        m_start.Append(m_stretches.front().hull);
        m_stretches.front().hull = m_start;
    }
    EdfTimeAxis axis;
    axis.nRows = m_nRows;
    axis.dOrigin = m_dFirst;
    if (m_nRows < 2)
        return axis;
    // A first period, the stretches' middle one by their rows, to tell the gaps the clock
    // called from jumps that lost nothing: a stretch cut short by such a jump may have a slope
    // far off, never most of the rows. Then again with the period the joined stretches give.
    double dPeriod = MedianPeriod(m_stretches);
    std::vector<Stretch> stretches = m_stretches;
    double dWeights = 0;
    for (int nRound = 0; nRound < 2 && dPeriod > 0; ++nRound) {
        stretches = Joined(m_stretches, dPeriod);
        dPeriod = WeightedPeriod(stretches, dWeights);
    }
    if (m_dFixedRate > 0) {
        // The rate the user gave is the sensor's: the stretches are placed at its period.
        dPeriod = 1.0 / m_dFixedRate;
        stretches = Joined(m_stretches, dPeriod);
    }
    if (!(dPeriod > 0))
        return axis;
    // Each stretch's slope rests on the lower edge at either end; a fixed rate is exact.
    const double dUncertainty =
        m_dFixedRate > 0 ? 0.0 : 2 * EDGE_UNCERTAINTY_S / (std::sqrt(dWeights) * dPeriod);
    axis.dRate = 1.0 / dPeriod;
    // Each stretch's place on the sensor's clock, under its arrivals: what lies between two
    // is the time the sensor measured and nobody got.
    const std::vector<double> offsets = Offsets(stretches, dPeriod);
    axis.dOrigin = m_dFirst + offsets.front();
    const double dLostAll = std::round((offsets.back() - offsets.front()) / dPeriod);
    ChooseRecord(axis, (static_cast<double>(m_nRows - 1) + dLostAll) * dPeriod, dUncertainty,
                 nLongestRecordSeconds);
    // Rounded as a running sum, so that the roundings of many gaps do not add up.
    const double dScale = axis.EdfRate() / axis.dRate;
    long long nFilled = 0;
    for (std::size_t k = 0; k < stretches.size(); ++k) {
        const double dLost = std::round((offsets[k] - offsets.front()) / dPeriod);
        const long long nTotal = std::llround(dLost * dScale);
        if (nTotal > nFilled)
            axis.fills.push_back({stretches[k].nFirst, nTotal - nFilled});
        nFilled = std::max(nFilled, nTotal);
    }
    return axis;
}

std::string FormatDecimal(double dValue, int nDecimals) {
    // Integer arithmetic: the text is the same whatever decimal point the user's locale has.
    long long nScale = 1;
    for (int i = 0; i < nDecimals; ++i) nScale *= 10;
    // Beyond what the integer holds the decimals are whole zeros of a double's resolution: the
    // whole part alone, any finite value of it.
    constexpr double LARGEST_SCALED = 4.6e18;
    if (!(std::fabs(dValue) * static_cast<double>(nScale) < LARGEST_SCALED)) {
        if (!std::isfinite(dValue))
            return dValue != dValue ? "nan" : dValue < 0 ? "-inf" : "inf";
        char whole[400] = {};
        std::snprintf(whole, sizeof whole, "%.0f", std::round(dValue));
        return whole;
    }
    const long long n = std::llround(std::fabs(dValue) * static_cast<double>(nScale));
    std::string text = (dValue < 0 && n != 0 ? "-" : "") + std::to_string(n / nScale);
    std::string frac = std::to_string(n % nScale);
    frac.insert(0, static_cast<std::size_t>(nDecimals) - frac.size(), '0');
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    return frac.empty() ? text : text + '.' + frac;
}
