// Premature beats, pauses and a rhythm irregular throughout: on the simulator's rhythms against
// its truth, and the rhythm's sums over a few beats made by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "BeatQuality.h"
#include "PulseRun.h"
#include "PulseSummary.h"

namespace {

struct RhythmRow {
    const char* name;
    double dHeartRate;
    SimRhythm rhythm;
    int nEctopicEvery;
    double dNoise;
    double dSampleRate;
};

class SimulatedRhythm : public ::testing::TestWithParam<RhythmRow> {};

// The truth's normal-to-normal intervals: between two beats that are not ectopic, neither
// of them the beat before an ectopic one's interval.
double TrueNnSdnn(const std::vector<SimBeatTruth>& truth, double dSampleRate) {
    std::vector<double> nn;
    for (std::size_t i = 0; i + 1 < truth.size(); ++i)
        if (!truth[i].bEctopic && !truth[i + 1].bEctopic)
            nn.push_back(truth[i].dInterval / dSampleRate);
    double dMean = 0;
    for (double v : nn) dMean += v / static_cast<double>(nn.size());
    double dSquares = 0;
    for (double v : nn) dSquares += (v - dMean) * (v - dMean);
    return std::sqrt(dSquares / static_cast<double>(nn.size() - 1));
}

TEST_P(SimulatedRhythm, PrematureBeatsAreToldApart) {
    const RhythmRow& row = GetParam();
    SimPulseSettings settings;
    settings.dHeartRate = row.dHeartRate;
    settings.rhythm = row.rhythm;
    settings.nEctopicEvery = row.nEctopicEvery;
    settings.dNoise = row.dNoise;
    settings.dSampleRate = row.dSampleRate;
    settings.nSeed = 5;
    const PulseRun run = RunPulse(settings, std::max(120.0, 300.0 * 60.0 / row.dHeartRate));
    const TruthMatch match = MatchTruth(run, row.dSampleRate, 10.0);
    ASSERT_GT(match.nTruth, 100);

    int nEctopic = 0, nEctopicFlagged = 0, nNormal = 0, nNormalFlagged = 0;
    for (const auto& [beat, truth] : match.pairs) {
        const bool bFlagged = beat->nFlags & BEAT_PREMATURE;
        (truth->bEctopic ? nEctopic : nNormal) += 1;
        (truth->bEctopic ? nEctopicFlagged : nNormalFlagged) += bFlagged ? 1 : 0;
    }
    std::vector<const PulseBeat*> beats;
    for (const PulseBeat& b : run.beats) beats.push_back(&b);
    const RhythmSummary rhythm = SummarizeRhythm(beats);
    ASSERT_TRUE(rhythm.HasPulse());
    ASSERT_TRUE(rhythm.dSdnn);
    const double dTrueSdnn = TrueNnSdnn(run.truth, row.dSampleRate);

    if (row.rhythm == SimRhythm::Irregular) {
        // Atrial fibrillation is irregular throughout, not a run of premature beats.
        EXPECT_TRUE(rhythm.bIrregularThroughout);
        EXPECT_LE(nNormalFlagged, nNormal / 20) << nNormalFlagged << " of " << nNormal;
        return;
    }
    EXPECT_FALSE(rhythm.bIrregularThroughout);
    EXPECT_LE(nNormalFlagged, nNormal / 100) << nNormalFlagged << " of " << nNormal << " normal";
    EXPECT_NEAR(*rhythm.dSdnn, dTrueSdnn, 0.2 * dTrueSdnn)
        << "SDNN " << *rhythm.dSdnn * 1000 << " ms, truth " << dTrueSdnn * 1000 << " ms";
    if (row.rhythm == SimRhythm::Regular) {
        EXPECT_EQ(rhythm.nPremature, 0);
        EXPECT_EQ(rhythm.nPauses, 0);
        return;
    }
    EXPECT_GE(nEctopicFlagged, 0.95 * nEctopic) << nEctopicFlagged << " of " << nEctopic;
    // A premature beat and its pause are one event; no pause is counted for a compensatory one.
    EXPECT_EQ(rhythm.nPauses, 0);
    // The last beat may lead into a premature one that never closed.
    EXPECT_LE(rhythm.nIrregular, rhythm.nPremature + 1);
    ASSERT_TRUE(rhythm.dPrematurePerMin && rhythm.dIrregularShare && rhythm.dMeanRate);
    EXPECT_NEAR(*rhythm.dPrematurePerMin, row.dHeartRate / row.nEctopicEvery,
                0.1 * row.dHeartRate / row.nEctopicEvery);
    EXPECT_NEAR(*rhythm.dIrregularShare, 1.0 / row.nEctopicEvery, 0.03);
    EXPECT_NEAR(*rhythm.dMeanRate, row.dHeartRate, 0.03 * row.dHeartRate);
}

constexpr SimRhythm REGULAR = SimRhythm::Regular;
constexpr SimRhythm IRREGULAR = SimRhythm::Irregular;
constexpr SimRhythm ECTOPIC = SimRhythm::Ectopic;

const RhythmRow RHYTHM_ROWS[] = {
    {"regular_72", 72, REGULAR, 8, 3, 250},
    {"every_8th_early_at_72", 72, ECTOPIC, 8, 3, 250},
    {"every_4th_early_at_50_at_125", 50, ECTOPIC, 4, 3, 125},
    {"every_3rd_early_at_110_with_noise", 110, ECTOPIC, 3, 25, 250},
    {"every_8th_early_at_120_at_1000", 120, ECTOPIC, 8, 25, 1000},
    {"fibrillation_72", 72, IRREGULAR, 8, 3, 250},
    {"fibrillation_110_with_noise", 110, IRREGULAR, 8, 25, 250},
};

INSTANTIATE_TEST_SUITE_P(Rows, SimulatedRhythm, ::testing::ValuesIn(RHYTHM_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

// Beats by hand: number, interval, flags, nn, rate.
PulseBeat Beat(long nNumber, double dIbi, unsigned nFlags, bool bNn) {
    PulseBeat b;
    b.nNumber = nNumber;
    b.dIbi = dIbi;
    b.nFlags = nFlags;
    b.bNn = bNn;
    b.dRate = 60.0;
    return b;
}

struct SumRow {
    const char* name;
    std::vector<PulseBeat> beats;
    int nPremature, nPauses, nIrregular;
    std::optional<double> dShare;
    bool bRate;
};

class RhythmSums : public ::testing::TestWithParam<SumRow> {};

TEST_P(RhythmSums, EachEventCountsOnce) {
    const SumRow& row = GetParam();
    RhythmAccumulator rhythm;
    for (const PulseBeat& b : row.beats) rhythm.Add(b);
    const RhythmSummary r = rhythm.Result();
    EXPECT_EQ(r.nPremature, row.nPremature);
    EXPECT_EQ(r.nPauses, row.nPauses);
    EXPECT_EQ(r.nIrregular, row.nIrregular);
    EXPECT_EQ(r.dIrregularShare.has_value(), row.dShare.has_value());
    if (r.dIrregularShare && row.dShare) {
        EXPECT_NEAR(*r.dIrregularShare, *row.dShare, 1e-9);
    }
    EXPECT_EQ(r.dMeanRate.has_value(), row.bRate);
    EXPECT_EQ(r.HasPulse(), row.bRate);
}

const unsigned IRR = BEAT_IRREGULAR, PREM = BEAT_PREMATURE, SHAPE = BEAT_SHAPE;

const SumRow SUM_ROWS[] = {
    {"a premature beat and its pause are one event",
     {Beat(1, 1.0, 0, true), Beat(2, 0.6, 0, false), Beat(3, 1.4, PREM, false),
      Beat(4, 1.0, 0, true)},
     1,
     0,
     1,
     1.0 / 4,
     true},
    {"a pause after a normal beat",
     {Beat(1, 1.0, 0, true), Beat(2, 1.0, 0, false), Beat(3, 2.0, IRR, false),
      Beat(4, 1.0, 0, true)},
     0,
     1,
     1,
     1.0 / 4,
     true},
    {"an interval off the rhythm but short of a pause",
     {Beat(1, 1.0, 0, true), Beat(2, 1.5, IRR, false), Beat(3, 1.0, 0, true)},
     0,
     0,
     1,
     1.0 / 3,
     true},
    {"beats that are not the pulse are no rhythm event",
     {Beat(1, 1.0, 0, true), Beat(2, 0.4, IRR | SHAPE, false), Beat(3, 1.0, 0, true)},
     0,
     0,
     0,
     0.0,
     true},
    {"no accepted beat: no rate and no irregular share",
     {Beat(1, 0.4, IRR | SHAPE, false), Beat(2, 3.0, IRR | SHAPE, false)},
     0,
     0,
     0,
     std::nullopt,
     false},
};

INSTANTIATE_TEST_SUITE_P(Rows, RhythmSums, ::testing::ValuesIn(SUM_ROWS), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

// SDNN and RMSSD over nn intervals only: the premature beat's two intervals leave them alone.
TEST(RhythmSums, SpreadIsOfNormalIntervalsOnly) {
    RhythmAccumulator rhythm;
    const double nn[] = {1.00, 1.02, 0.98, 1.00};
    long n = 1;
    for (double v : nn) rhythm.Add(Beat(n++, v, 0, true));
    rhythm.Add(Beat(n++, 0.60, 0, false));
    rhythm.Add(Beat(n++, 1.40, PREM, false));
    rhythm.Add(Beat(n++, 1.00, 0, true));
    const RhythmSummary r = rhythm.Result();
    ASSERT_TRUE(r.dSdnn && r.dRmssd && r.dMeanRate && r.dPrematurePerMin);
    EXPECT_LT(*r.dSdnn, 0.02);
    EXPECT_LT(*r.dRmssd, 0.03);
    EXPECT_NEAR(*r.dMeanRate, 60.0, 0.5);
    EXPECT_NEAR(r.dMinutes, 7.0 / 60.0, 1e-9);
    EXPECT_NEAR(*r.dPrematurePerMin, 60.0 / 7.0, 1e-9);
}

// Whether normal-to-normal intervals are irregular throughout, from sequences made by hand.
struct IrregularityRow {
    const char* name;
    std::function<double(int n)> interval;
    int nIntervals;
    bool bIrregular;
};

class Irregularity : public ::testing::TestWithParam<IrregularityRow> {};

TEST_P(Irregularity, FibrillationIsToldFromBreathing) {
    const IrregularityRow& row = GetParam();
    std::vector<double> intervals;
    IrregularityAccumulator whole;
    for (int n = 0; n < row.nIntervals; ++n) {
        intervals.push_back(row.interval(n));
        whole.Add(intervals.back());
    }
    EXPECT_EQ(whole.Result(), row.bIrregular);
    if (intervals.size() > IRREGULAR_RUNNING)
        intervals.resize(IRREGULAR_RUNNING);
    EXPECT_EQ(IrregularThroughout(intervals), row.bIrregular) << "the first intervals alone";
}

// A fixed sequence spread evenly over 0..1, as a random one is.
double Spread(int n) {
    return std::fmod(n * 0.618034 + 0.1 * std::sin(n * 12.9898), 1.0);
}

const IrregularityRow IRREGULARITY_ROWS[] = {
    {"steady", [](int n) { return 1.0 + 0.01 * Spread(n); }, 64, false},
    {"breathing_12_percent_over_4_beats",
     [](int n) { return 1.0 + 0.12 * std::sin(n * M_PI / 2 + 0.3); }, 64, false},
    {"breathing_10_percent_over_5_beats",
     [](int n) { return 0.8 + 0.08 * std::sin(n * 2 * M_PI / 5); }, 64, false},
    {"fibrillation_15_percent", [](int n) { return 0.8 * (0.75 + 0.5 * Spread(n)); }, 64, true},
    {"too_few_to_tell", [](int n) { return 0.8 * (0.75 + 0.5 * Spread(n)); }, 8, false},
};

INSTANTIATE_TEST_SUITE_P(Rows, Irregularity, ::testing::ValuesIn(IRREGULARITY_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
