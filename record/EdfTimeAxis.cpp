#include "EdfTimeAxis.h"

#include <algorithm>
#include <cmath>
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
// Rows the clock may still be judging: it has seen at most this many past a jump when it calls
// it a gap.
constexpr std::size_t JUDGE_ROWS = 4096;

// The shortest record whose whole-number rate keeps the last row within half a sample (or the
// CSV's own resolution) of its time, or differs from the measured rate by no more than the
// measurement can tell; the closest when none does. dUncertainty: of the measured rate,
// relative.
void ChooseRecord(EdfTimeAxis& axis, double dFlowSeconds, double dUncertainty) {
    const double dRate = axis.dRate;
    const double dTolerance =
        std::max({0.5 / dRate, CSV_TIME_RESOLUTION_S, dFlowSeconds * dUncertainty});
    double dBest = std::numeric_limits<double>::infinity();
    for (int nSeconds = 1; nSeconds <= MAX_RECORD_SECONDS; ++nSeconds) {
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

double LowerHull::OffsetUnder(double dSlope) const {
    double dOffset = std::numeric_limits<double>::infinity();
    for (const Point& p : m_points) dOffset = std::min(dOffset, p.dY - p.dX * dSlope);
    return dOffset;
}

void EdfTimeAxisBuilder::AddRow(double dTime) {
    if (m_nRows == 0)
        m_dFirst = dTime;
    m_waiting.emplace_back(m_nRows++, dTime);
    if (const std::optional<ClockGap> gap = m_clock.Push(dTime))
        m_gapRows.push_back(gap->nIndex);
    if (m_waiting.size() > JUDGE_ROWS) {
        Settle(m_waiting.front().first, m_waiting.front().second);
        m_waiting.pop_front();
    }
}

void EdfTimeAxisBuilder::Settle(long long nRow, double dTime) {
    bool bNewStretch = m_stretches.empty();
    for (; m_nGapsSettled < m_gapRows.size() && m_gapRows[m_nGapsSettled] <= nRow; ++m_nGapsSettled)
        bNewStretch = true;
    if (bNewStretch)
        m_stretches.emplace_back();
    // Relative to the first row: a day's seconds to the millisecond stay exact in a double.
    m_stretches.back().hull.Add(static_cast<double>(nRow), dTime - m_dFirst);
    ++m_stretches.back().nRows;
}

EdfTimeAxis EdfTimeAxisBuilder::Finish() {
    for (const auto& [nRow, dTime] : m_waiting) Settle(nRow, dTime);
    m_waiting.clear();
    EdfTimeAxis axis;
    axis.nRows = m_nRows;
    axis.dOrigin = m_dFirst;
    // The period from the stretches where the data flowed, each the more trusted the longer
    // it is: the error of a slope falls with the square of its length.
    double dWeighted = 0;
    double dWeights = 0;
    long long nFirst = 0;
    for (const Stretch& stretch : m_stretches) {
        double dSlope = 0;
        const double dMiddle = static_cast<double>(nFirst) + (stretch.nRows - 1) / 2.0;
        if (stretch.hull.EdgeAt(dMiddle, dSlope) && dSlope > 0) {
            const double dWeight = static_cast<double>(stretch.nRows) * stretch.nRows;
            dWeighted += dWeight * dSlope;
            dWeights += dWeight;
        }
        nFirst += stretch.nRows;
    }
    if (m_nRows < 2 || !(dWeights > 0))
        return axis;
    const double dPeriod = dWeighted / dWeights;
    // Each stretch's slope rests on the lower edge at either end.
    const double dUncertainty = 2 * EDGE_UNCERTAINTY_S / (std::sqrt(dWeights) * dPeriod);
    axis.dRate = 1.0 / dPeriod;
    // Each stretch's place on the sensor's clock, under its arrivals: what lies between two
    // is the time the sensor measured and nobody got.
    const double dOffset0 = m_stretches.front().hull.OffsetUnder(dPeriod);
    axis.dOrigin = m_dFirst + dOffset0;
    std::vector<double> lost;
    for (const Stretch& stretch : m_stretches)
        lost.push_back(
            std::max(0.0, std::round((stretch.hull.OffsetUnder(dPeriod) - dOffset0) / dPeriod)));
    const double dLostAll = *std::max_element(lost.begin(), lost.end());
    ChooseRecord(axis, (static_cast<double>(m_nRows - 1) + dLostAll) * dPeriod, dUncertainty);
    const double dScale = axis.EdfRate() / axis.dRate;
    long long nFilled = 0;
    nFirst = 0;
    for (std::size_t k = 0; k < m_stretches.size(); ++k) {
        const long long nTotal = std::llround(lost[k] * dScale);
        if (nTotal > nFilled)
            axis.fills.push_back({nFirst, nTotal - nFilled});
        nFilled = std::max(nFilled, nTotal);
        nFirst += m_stretches[k].nRows;
    }
    return axis;
}

std::string FormatDecimal(double dValue, int nDecimals) {
    // Integer arithmetic: the text is the same whatever decimal point the user's locale has.
    long long nScale = 1;
    for (int i = 0; i < nDecimals; ++i) nScale *= 10;
    const long long n = std::llround(std::fabs(dValue) * static_cast<double>(nScale));
    std::string text = (dValue < 0 && n != 0 ? "-" : "") + std::to_string(n / nScale);
    std::string frac = std::to_string(n % nScale);
    frac.insert(0, static_cast<std::size_t>(nDecimals) - frac.size(), '0');
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    return frac.empty() ? text : text + '.' + frac;
}
