// The analysis against the simulator's truth over the four pulse shapes, three rates and two
// sample rates: every point where the pulse-graph definitions place it, heights on the foot,
// h3 above h1 where the artery is stiff, no notch where the decline has none.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "PulseRun.h"

namespace {

struct ShapeRow {
    const char* name;
    SimShape shape;
    double dHeartRate;
    double dSampleRate;
};

void PrintTo(const ShapeRow& row, std::ostream* os) {
    *os << row.name;
}

constexpr double POINT_TOLERANCE_S = 0.010;
constexpr double HEIGHT_TOLERANCE = 0.03;  // of h1
constexpr double SHARE = 0.95;             // of the true beats, for points and heights

class PulseShapeTruth : public testing::TestWithParam<ShapeRow> {};

TEST_P(PulseShapeTruth, PointsAndHeightsAsDefined) {
    const ShapeRow& row = GetParam();
    SimPulseSettings settings;
    settings.shape = row.shape;
    settings.dHeartRate = row.dHeartRate;
    settings.dSampleRate = row.dSampleRate;
    settings.nSeed = 11;
    // About 150 beats, and never under a minute; the default wander and jitter.
    const double dSeconds = std::max(60.0, 150.0 * 60.0 / row.dHeartRate);
    const PulseRun run = RunPulse(settings, dSeconds);
    const TruthMatch match = MatchTruth(run, row.dSampleRate);
    ASSERT_GT(match.nTruth, 40);

    const double dPeriod = 1.0 / row.dSampleRate;
    const auto sampleOf = [&](const PulseBeat& b, double dTime) {
        return b.dOnsetSample + (dTime - b.dOnset) / dPeriod;
    };
    // Beats whose point lies within the tolerance, the beats the truth gives it for, and the
    // errors where the analysis gives it too (ms, or shares of h1), to tell near from far.
    std::map<std::string, int> within, given;
    std::map<std::string, std::vector<double>> errors;
    const auto point = [&](const char* name, const PulseBeat& b, std::optional<double> found,
                           std::optional<double> truth) {
        if (!truth)
            return;
        ++given[name];
        if (!found)
            return;
        const double dError = std::abs(sampleOf(b, *found) - *truth) * dPeriod;
        errors[name].push_back(1000 * dError);
        if (dError <= POINT_TOLERANCE_S)
            ++within[name];
    };
    const auto height = [&](const char* name, const PulseBeat& b, PulseParam param,
                            std::optional<double> truth, double dH1) {
        if (!truth)
            return;
        ++given[name];
        if (!b.params[param])
            return;
        const double dError = std::abs(*b.params[param] - *truth) / dH1;
        errors[name].push_back(dError);
        if (dError <= HEIGHT_TOLERANCE)
            ++within[name];
    };
    int nStiffNotAbove = 0, nNotchOnNoNotch = 0, nNegative = 0;
    for (const auto& [beat, truth] : match.pairs) {
        const PulseBeat& b = *beat;
        const SimBeatTruth& t = *truth;
        point("foot", b, b.dOnset, t.dOnset);
        point("peak", b, b.dPeak, t.dPeak);
        point("tidal", b, b.dTidal, t.dTidal);
        point("notch", b, b.dNotch, t.dNotch);
        point("dicrotic", b, b.dDicrotic, t.dDicrotic);
        point("w start", b, b.dWStart, t.dWStart);
        point("w end", b, b.dWEnd, t.dWEnd);
        height("h1", b, PARAM_H1, t.dH1, t.dH1);
        height("h3", b, PARAM_H3, t.dH3, t.dH1);
        height("h4", b, PARAM_H4, t.dH4, t.dH1);
        height("h5", b, PARAM_H5, t.dH5, t.dH1);
        if (t.bNoNotch && (b.dNotch || b.dDicrotic || b.params[PARAM_H4] || !b.bNoNotch))
            ++nNotchOnNoNotch;
        if (!b.IsAccepted())
            continue;
        if (row.shape == SimShape::Stiff &&
            !(b.params[PARAM_H3_H1] && *b.params[PARAM_H3_H1] > 1.0))
            ++nStiffNotAbove;
        for (const PulseParam p : {PARAM_H1, PARAM_H3, PARAM_H4, PARAM_H5})
            if (b.params[p] && *b.params[p] < 0) {
                ++nNegative;
                break;
            }
    }
    // A true beat not found has none of its points.
    for (const auto& [name, nGiven] : given) {
        const int nBeats = nGiven + (match.nTruth - match.nFound);
        const bool bHeight = name[0] == 'h';
        EXPECT_GE(within[name], SHARE * nBeats)
            << name << ": " << within[name] << " of " << nBeats << " beats within "
            << (bHeight ? "3 % of h1" : "10 ms") << "; given on " << errors[name].size()
            << ", 95 % of them within " << Quantile(errors[name], SHARE)
            << (bHeight ? " of h1" : " ms");
    }
    EXPECT_EQ(nStiffNotAbove, 0) << "accepted stiff beats without h3/h1 > 1";
    EXPECT_EQ(nNotchOnNoNotch, 0) << "beats with a notch reported where the decline has none";
    EXPECT_EQ(nNegative, 0) << "accepted beats with a negative height";
}

constexpr SimShape NORMAL = SimShape::Normal;
constexpr SimShape STIFF = SimShape::Stiff;
constexpr SimShape NO_NOTCH = SimShape::NoNotch;
constexpr SimShape BOUNDING = SimShape::Bounding;

const ShapeRow SHAPE_ROWS[] = {
    {"normal_50_at_125", NORMAL, 50, 125},       {"normal_50_at_250", NORMAL, 50, 250},
    {"normal_72_at_125", NORMAL, 72, 125},       {"normal_72_at_250", NORMAL, 72, 250},
    {"normal_110_at_125", NORMAL, 110, 125},     {"normal_110_at_250", NORMAL, 110, 250},
    {"stiff_50_at_125", STIFF, 50, 125},         {"stiff_50_at_250", STIFF, 50, 250},
    {"stiff_72_at_125", STIFF, 72, 125},         {"stiff_72_at_250", STIFF, 72, 250},
    {"stiff_110_at_125", STIFF, 110, 125},       {"stiff_110_at_250", STIFF, 110, 250},
    {"no_notch_50_at_125", NO_NOTCH, 50, 125},   {"no_notch_50_at_250", NO_NOTCH, 50, 250},
    {"no_notch_72_at_125", NO_NOTCH, 72, 125},   {"no_notch_72_at_250", NO_NOTCH, 72, 250},
    {"no_notch_110_at_125", NO_NOTCH, 110, 125}, {"no_notch_110_at_250", NO_NOTCH, 110, 250},
    {"bounding_50_at_125", BOUNDING, 50, 125},   {"bounding_50_at_250", BOUNDING, 50, 250},
    {"bounding_72_at_125", BOUNDING, 72, 125},   {"bounding_72_at_250", BOUNDING, 72, 250},
    {"bounding_110_at_125", BOUNDING, 110, 125}, {"bounding_110_at_250", BOUNDING, 110, 250},
};

INSTANTIATE_TEST_SUITE_P(Shapes, PulseShapeTruth, testing::ValuesIn(SHAPE_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
