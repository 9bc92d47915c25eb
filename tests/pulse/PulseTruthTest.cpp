// The analysis against what the simulator knows it generated: beats found and false, onsets,
// rate, heights and times, over rates, rhythms, wander, noise and sample rates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "PulseRun.h"
#include "SlopeSumDetector.h"

namespace {

struct TruthRow {
    const char* name;
    double dHeartRate;
    SimRhythm rhythm;
    double dWander;
    double dNoise;
    double dSampleRate;
    bool bClean;  // regular and clean: the strict targets hold
    // Heights against h1 and times in samples, 95 % of beats. Wider only where one sample
    // moves the point further: the tidal shoulder at 180/min sampled at 125/s drops 1.4 % of
    // h1 a sample; the peak at 40/min is so broad that the noise moves its top at 1000/s.
    double dHeightTolerance = 0.02;
    double dTimeTolerance = 2.0;
};

void PrintTo(const TruthRow& row, std::ostream* os) {
    *os << row.name;
}

class PulseTruth : public ::testing::TestWithParam<TruthRow> {};

TEST_P(PulseTruth, FindsTheBeatsAndMeasuresThem) {
    const TruthRow& row = GetParam();
    SimPulseSettings settings;
    settings.dHeartRate = row.dHeartRate;
    settings.rhythm = row.rhythm;
    settings.dWander = row.dWander;
    settings.dNoise = row.dNoise;
    settings.dSampleRate = row.dSampleRate;
    settings.nSeed = 7;
    // About 200 beats, and never under a minute.
    const double dSeconds = std::max(60.0, 200.0 * 60.0 / row.dHeartRate);
    const PulseRun run = RunPulse(settings, dSeconds);
    const TruthMatch match = MatchTruth(run, row.dSampleRate);
    ASSERT_GT(match.nTruth, 40);

    const double dFound = static_cast<double>(match.nFound) / match.nTruth;
    const double dFalse = static_cast<double>(match.nFalse) / match.nTruth;
    EXPECT_GE(dFound, row.bClean ? 0.995 : 0.99) << match.nFound << " of " << match.nTruth;
    EXPECT_LE(dFalse, row.bClean ? 0.005 : 0.01) << match.nFalse << " false";
    EXPECT_LE(Quantile(match.onsetErrors, 0.95), 0.020);
    // The beats the detector's learning stretch held are told once it has learned; every
    // later onset within 0.3 s.
    const double dLearned = SlopeSumDetector::LEARN_S + 0.3;
    const auto nLearning = static_cast<std::size_t>(
        std::count_if(run.beats.begin(), run.beats.end(), [&](const PulseBeat& b) {
            return b.dOnsetSample < dLearned * row.dSampleRate;
        }));
    ASSERT_LT(nLearning, run.onsetLatency.size());
    EXPECT_LE(Quantile({run.onsetLatency.begin(), run.onsetLatency.begin() + nLearning}, 1.0),
              dLearned);
    EXPECT_LE(Quantile({run.onsetLatency.begin() + nLearning, run.onsetLatency.end()}, 1.0), 0.3);
    if (!row.bClean)
        return;

    // Every true beat accepted but the first few of the run.
    int nAccepted = 0;
    std::vector<double> rateErrors;
    std::map<std::string, std::vector<double>> heightErrors, timeErrors, slopeErrors;
    const double dPeriod = 1.0 / row.dSampleRate;
    auto sampleOf = [&](const PulseBeat& b, double dTime) {
        return b.dOnsetSample + (dTime - b.dOnset) / dPeriod;
    };
    for (std::size_t i = 0; i < match.pairs.size(); ++i) {
        const auto [beat, truth] = match.pairs[i];
        if (!beat->IsAccepted())
            continue;
        ++nAccepted;
        if (beat->dRate && i >= 8) {
            std::vector<double> intervals;
            for (std::size_t k = i - 7; k <= i; ++k)
                intervals.push_back(match.pairs[k].second->dInterval * dPeriod);
            std::sort(intervals.begin(), intervals.end());
            const double dTrueRate = 60.0 / (0.5 * (intervals[3] + intervals[4]));
            rateErrors.push_back(std::abs(*beat->dRate - dTrueRate));
        }
        const double h1 = truth->dH1;
        heightErrors["h1"].push_back(std::abs(*beat->params[PARAM_H1] - h1) / h1);
        auto height = [&](PulseParam p, const std::optional<double>& t) {
            if (t && beat->params[p])
                heightErrors[ParamInfo(p).pszLabel].push_back(std::abs(*beat->params[p] - *t) / h1);
        };
        height(PARAM_H3, truth->dH3);
        height(PARAM_H4, truth->dH4);
        height(PARAM_H5, truth->dH5);
        auto when = [&](const char* name, const std::optional<double>& found,
                        std::optional<double> t) {
            if (found && t)
                timeErrors[name].push_back(std::abs(sampleOf(*beat, *found) - *t));
        };
        when("peak", beat->dPeak, truth->dPeak);
        when("notch", beat->dNotch, truth->dNotch);
        when("dicrotic", beat->dDicrotic, truth->dDicrotic);
        // A shoulder and w's crossings lie on slopes, where a sample is less: 10 ms, as the
        // shape table holds every point to.
        auto along = [&](const char* name, const std::optional<double>& found,
                         std::optional<double> t) {
            if (found && t)
                slopeErrors[name].push_back(std::abs(sampleOf(*beat, *found) - *t) * dPeriod);
        };
        along("tidal", beat->dTidal, truth->dTidal);
        along("w start", beat->dWStart, truth->dWStart);
        along("w end", beat->dWEnd, truth->dWEnd);
    }
    EXPECT_GE(nAccepted, match.nFound - 5);
    EXPECT_LE(Quantile(rateErrors, 0.95), 1.0);
    for (const auto& [name, errors] : heightErrors)
        EXPECT_LE(Quantile(errors, 0.95), row.dHeightTolerance) << name << " against h1";
    for (const auto& [name, errors] : timeErrors)
        EXPECT_LE(Quantile(errors, 0.95), row.dTimeTolerance) << name << " in samples";
    for (const auto& [name, errors] : slopeErrors)
        EXPECT_LE(Quantile(errors, 0.95), 0.010) << name << " in seconds";
}

constexpr SimRhythm REGULAR = SimRhythm::Regular;
constexpr SimRhythm IRREGULAR = SimRhythm::Irregular;
constexpr SimRhythm ECTOPIC = SimRhythm::Ectopic;

const TruthRow TRUTH_ROWS[] = {
    {"slow_40_at_250", 40, REGULAR, 0, 3, 250, true},
    {"resting_72_at_250", 72, REGULAR, 0, 3, 250, true},
    {"fast_120_at_250", 120, REGULAR, 0, 3, 250, true},
    {"very_fast_180_at_250", 180, REGULAR, 0, 3, 250, true},
    {"resting_72_at_125", 72, REGULAR, 0, 3, 125, true},
    {"fast_180_at_125", 180, REGULAR, 0, 3, 125, true, 0.035},
    {"slow_40_at_1000", 40, REGULAR, 0, 3, 1000, true, 0.02, 2.5},
    {"resting_72_at_1000", 72, REGULAR, 0, 3, 1000, true},
    {"breathing_wander_72", 72, REGULAR, 150, 3, 250, true},
    {"irregular_72_with_noise", 72, IRREGULAR, 60, 25, 250, false},
    {"irregular_120_with_noise", 120, IRREGULAR, 60, 25, 250, false},
    {"irregular_40_with_noise_at_125", 40, IRREGULAR, 60, 25, 125, false},
    {"ectopic_72", 72, ECTOPIC, 60, 3, 250, false},
    {"ectopic_120_with_noise_at_1000", 120, ECTOPIC, 60, 25, 1000, false},
};

INSTANTIATE_TEST_SUITE_P(Rows, PulseTruth, ::testing::ValuesIn(TRUTH_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
