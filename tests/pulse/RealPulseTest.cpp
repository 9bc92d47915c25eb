// Real arterial pressure, not the simulator's shape: drift, beat-to-beat change, artefacts; and
// real beats arriving as a busy machine hands them over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>

#include "EdfTimeAxis.h"
#include "PulseAnalyzer.h"

namespace {

constexpr double RATE = 125;

// A recording in mmHg at 125/s, as the sensor's raw units would carry it, from dFrom seconds on.
std::vector<std::uint16_t> LoadRecord(const char* pszName, double dFrom = 0) {
    std::ifstream in(std::string(KORVELL_PULSE_DATA) + "/" + pszName);
    EXPECT_TRUE(in) << pszName;
    std::string line;
    std::getline(in, line);
    std::vector<std::uint16_t> raw;
    while (std::getline(in, line)) {
        double t = 0, mmHg = 0;
        if (std::sscanf(line.c_str(), "%lf,%lf", &t, &mmHg) != 2 || t < dFrom - 1e-6)
            continue;
        raw.push_back(static_cast<std::uint16_t>(std::clamp(400.0 + (mmHg - 40.0) * 30.0, 0.0, 65535.0)));
    }
    return raw;
}

// Where each beat's upstroke starts, seen afterwards with the whole record at hand and nothing
// of the detector's: the steepest 0.15 s rise within 0.3 s either side, among the rises of at
// least a third of the record's big ones. Seconds from the record's first sample; 0 is a rise
// under way as the record starts, a beat nobody sees begin.
std::vector<double> ReferenceBeats(const std::vector<std::uint16_t>& raw) {
    const int nRise = static_cast<int>(0.15 * RATE), nAside = static_cast<int>(0.3 * RATE);
    if (raw.size() < static_cast<std::size_t>(nRise + 2 * nAside))
        return {};
    std::vector<double> rise(raw.size() - nRise);
    for (std::size_t n = 0; n < rise.size(); ++n) rise[n] = double(raw[n + nRise]) - raw[n];
    std::vector<double> sorted = rise;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() * 95 / 100, sorted.end());
    const double dLeast = sorted[sorted.size() * 95 / 100] / 3;
    std::vector<double> beats;
    long nLast = -nAside - 1;
    for (long n = 0; n + nAside < static_cast<long>(rise.size()); ++n) {
        if (rise[n] < dLeast || n - nLast <= nAside ||
            rise[n] < *std::max_element(rise.begin() + std::max(0L, n - nAside),
                                        rise.begin() + n + nAside + 1))
            continue;
        beats.push_back(static_cast<double>(n) / RATE);
        nLast = n;
    }
    return beats;
}

// When row n arrives, seconds: handed over in eights, as an adapter would, unless a row says
// otherwise.
using ArrivalFn = std::function<double(std::int64_t n)>;
double InEights(std::int64_t n) {
    return static_cast<double>((n / 8) * 8 + 7) / RATE;
}

struct RealRun {
    std::vector<PulseBeat> beats;
    std::vector<double> rates;  // each beat's rate a minute, where it has one
    int nGaps = 0;
    double dWorstRate = 0;      // the clock's furthest from the sensor's rate, from 12 s on
    double dRate = 0;           // the analysis's rate at the end
    double dEdfRate = 0;        // the EDF+ export's, from the same arrivals
};

RealRun Analyse(const std::vector<std::uint16_t>& raw, const ArrivalFn& arrival = InEights) {
    PulseAnalyzer analyzer;
    EdfTimeAxisBuilder edf;
    RealRun run;
    for (std::size_t n = 0; n < raw.size(); ++n) {
        const double dArrival = arrival(static_cast<std::int64_t>(n));
        const PulseEvents events = analyzer.Push(dArrival, 0, raw[n]);
        edf.AddRow(dArrival);
        run.nGaps += events.gap ? 1 : 0;
        if (events.beat)
            run.beats.push_back(*events.beat);
        if (events.beat && events.beat->dRate)
            run.rates.push_back(*events.beat->dRate);
        if (static_cast<double>(n) >= 12.0 * RATE)
            run.dWorstRate =
                std::max(run.dWorstRate, std::abs(analyzer.Clock().Rate() / RATE - 1));
    }
    // The analysis holds its newest beat for the next; the end of the data releases it.
    if (const PulseEvents last = analyzer.Finish(); last.beat)
        run.beats.push_back(*last.beat);
    run.dRate = analyzer.Clock().Rate();
    run.dEdfRate = edf.Finish().dRate;
    return run;
}

TEST(RealPulse, CleanBeatsAcceptedAndTheFlushAndFlatLineNot) {
    const RealRun run = Analyse(LoadRecord("abp-3975656_0013.csv"));
    int nClean = 0, nElsewhere = 0;
    for (const PulseBeat& b : run.beats) {
        if (!b.IsAccepted())
            continue;
        if (b.dOnset >= 22.0 && b.dEnd <= 134.0)
            ++nClean;
        else
            ++nElsewhere;
        // Every accepted beat has its notch, and its heights in order.
        ASSERT_TRUE(b.params[PARAM_H1] && b.params[PARAM_H4]) << b.nNumber;
        EXPECT_LT(*b.params[PARAM_H4], *b.params[PARAM_H1]);
    }
    // About 60 a minute over 111 s: nearly all of them, and nothing from the flush or the end.
    EXPECT_GE(nClean, 100);
    EXPECT_EQ(nElsewhere, 0);
    std::vector<double> rates = run.rates;
    ASSERT_FALSE(rates.empty());
    std::sort(rates.begin(), rates.end());
    EXPECT_NEAR(rates[rates.size() / 2], 60.0, 6.0);
}

TEST(RealPulse, NoPulseGivesNoAcceptedBeat) {
    const RealRun run = Analyse(LoadRecord("abp-3234460_0018.csv"));
    for (const PulseBeat& b : run.beats) EXPECT_FALSE(b.IsAccepted()) << "beat at " << b.dOnset << " s";
}

struct RealRow {
    const char* name;
    double dFrom;       // the record from here on, seconds
    double dCleanFrom;  // the stretch of clean pulses, from the record's new start
    double dCleanTo;
    ArrivalFn arrival = InEights;
};

class RealBeats : public ::testing::TestWithParam<RealRow> {};

// Every beat a person can see, from the first; none that is not there; the clock on the
// sensor's rate, and the EDF+ on the same.
TEST_P(RealBeats, FoundFromTheFirstVisibleOne) {
    const RealRow& row = GetParam();
    const std::vector<std::uint16_t> raw = LoadRecord("abp-3975656_0013.csv", row.dFrom);
    const std::vector<double> reference = ReferenceBeats(raw);
    const RealRun run = Analyse(raw, row.arrival);
    auto near = [](double a, double b) { return std::abs(a - b) < 0.12; };
    int nTruth = 0, nFound = 0;
    for (const double t : reference) {
        if (t < row.dCleanFrom || t > row.dCleanTo || t == 0)
            continue;
        ++nTruth;
        const bool bFound = std::any_of(run.beats.begin(), run.beats.end(), [&](const PulseBeat& b) {
            return near(b.dOnsetSample / RATE, t);
        });
        nFound += bFound ? 1 : 0;
        EXPECT_TRUE(bFound) << "the beat at " << t << " s not found";
    }
    EXPECT_GT(nTruth, 80);
    for (const PulseBeat& b : run.beats) {
        const double t = b.dOnsetSample / RATE;
        if (t < row.dCleanFrom || t > row.dCleanTo)
            continue;
        EXPECT_TRUE(std::any_of(reference.begin(), reference.end(),
                                [&](double r) { return near(r, t); }))
            << "a beat at " << t << " s where there is none";
    }
    EXPECT_EQ(run.nGaps, 0);
    EXPECT_LT(run.dWorstRate, 0.005);
    EXPECT_NEAR(run.dEdfRate / run.dRate, 1.0, 0.005) << run.dEdfRate << " Hz in the EDF+";
}

// The sensor ran a second before the port opened: that second comes out 1 ms a row. At 40 s the
// reader stalls for 3 s and then takes the data 1.6 times faster than measured until it has
// caught up.
double BacklogStallAndBurst(std::int64_t n) {
    double dArrival = std::max(InEights(n), 1.0 + 0.001 * static_cast<double>(n));
    const double dMeasured = static_cast<double>(n) / RATE;
    if (dMeasured >= 40.0)
        dArrival = std::max(dArrival, 43.0 + (dMeasured - 40.0) / 1.6);
    return dArrival;
}

// Held back 3 s from the start, the data comes 1.6 times faster than measured for 5 s at 40 s,
// then as measured.
double HeldBackThenFast(std::int64_t n) {
    const double dMeasured = static_cast<double>(n) / RATE;
    if (dMeasured < 40.0)
        return InEights(n) + 3.0;
    const double dFast = 43.0 + (dMeasured - 40.0) / 1.6;
    return dFast < 48.0 ? dFast : InEights(n);
}

const RealRow REAL_ROWS[] = {
    {"the_whole_record_after_its_flush", 0, 24.0, 133.0},
    {"cut_at_30_s", 30.0, 0, 103.0},
    {"cut_at_30_25_s", 30.25, 0, 102.7},
    {"cut_at_30_45_s_the_first_foot_24_ms_in", 30.45, 0, 102.5},
    {"cut_at_30_5_s_in_an_upstroke", 30.5, 0, 102.5},
    {"cut_at_30_75_s", 30.75, 0, 102.2},
    {"cut_at_30_s_with_a_backlog_a_stall_and_a_burst", 30.0, 0, 103.0, BacklogStallAndBurst},
    {"cut_at_30_s_held_back_then_fast", 30.0, 0, 103.0, HeldBackThenFast},
};

INSTANTIATE_TEST_SUITE_P(Rows, RealBeats, ::testing::ValuesIn(REAL_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
