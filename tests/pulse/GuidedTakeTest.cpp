// The guided take: the press sets the scale, the pressure picks the level, and each level is done
// by its beats or its time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuidedTake.h"

namespace {

// One step of a script: a pressure at a time, or an action.
struct Step {
    enum What { PRESSURE, ZERO, END_PRESS, BEAT } what;
    double dTime = 0;
    double dPressure = 0;
};
Step P(double t, double p) { return {Step::PRESSURE, t, p}; }
const Step ZERO{Step::ZERO};
const Step END_PRESS{Step::END_PRESS};
const Step BEAT{Step::BEAT};

struct GuidedRow {
    const char* name;
    std::vector<Step> script;
    std::string strLevels;  // the levels announced, in order: "light medium"
    double dFull;           // the full scale at the end (0: none)
};

std::ostream& operator<<(std::ostream& os, const GuidedRow& row) {
    return os << row.name;
}

class GuidedLevels : public ::testing::TestWithParam<GuidedRow> {};

TEST_P(GuidedLevels, FollowThePressure) {
    const GuidedRow& row = GetParam();
    GuidedTake take;
    std::string strLevels;
    for (const Step& step : row.script) {
        switch (step.what) {
            case Step::ZERO:
                take.Zeroed();
                break;
            case Step::END_PRESS:
                take.EndPress();
                break;
            case Step::BEAT:
                if (take.Current())
                    take.AcceptedBeat(*take.Current());
                break;
            case Step::PRESSURE:
                if (const auto level = take.Pressure(step.dTime, step.dPressure))
                    strLevels += (strLevels.empty() ? "" : " ") +
                                 std::string(GuidedTake::LevelWord(*level));
                break;
        }
    }
    EXPECT_EQ(strLevels, row.strLevels);
    EXPECT_DOUBLE_EQ(take.Full(), row.dFull);
}

INSTANTIATE_TEST_SUITE_P(
    Script, GuidedLevels,
    ::testing::Values(
        GuidedRow{"press turns back, then deep, medium, light",
                  {ZERO, P(0, 0), P(1, 1000), P(2, 2000), P(3, 1650), P(4, 1500), P(5, 1000),
                   P(6, 500)},
                  "deep medium light", 2000},
        GuidedRow{"nothing is pressed before the zero",
                  {P(0, 1500), P(1, 300), P(2, 100)}, "", 0},
        GuidedRow{"a shallow press sets no scale", {ZERO, P(0, 100), P(1, 20)}, "", 0},
        GuidedRow{"the button ends the press at its deepest",
                  {ZERO, P(0, 900), P(1, 1000), END_PRESS, P(2, 1000), P(3, 300)},
                  "deep light", 1000},
        GuidedRow{"a hand resting on an edge stays at one level",
                  {ZERO, P(0, 1000), END_PRESS, P(1, 390), P(2, 405), P(3, 395), P(4, 410),
                   P(5, 399), P(6, 430)},
                  "light medium", 1000}),
    [](const ::testing::TestParamInfo<GuidedRow>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(GuidedTake, ALevelIsDoneByItsBeatsOrItsTime) {
    GuidedTake take;
    take.Zeroed();
    take.Pressure(0, 1000);
    take.EndPress();
    take.Pressure(0, 200);
    ASSERT_EQ(take.Current(), GuidedTake::LEVEL_LIGHT);
    for (int i = 0; i < GuidedTake::LEVEL_BEATS - 1; ++i) take.AcceptedBeat(GuidedTake::LEVEL_LIGHT);
    EXPECT_FALSE(take.IsDone(GuidedTake::LEVEL_LIGHT));
    take.AcceptedBeat(GuidedTake::LEVEL_LIGHT);
    EXPECT_TRUE(take.IsDone(GuidedTake::LEVEL_LIGHT));

    // Medium by its time: 20 s pressed there with no beat.
    take.Pressure(1, 500);
    for (double t = 1; t <= 1 + GuidedTake::LEVEL_SECONDS; t += 0.5) take.Pressure(t, 500);
    EXPECT_TRUE(take.IsDone(GuidedTake::LEVEL_MEDIUM));
    EXPECT_FALSE(take.IsDone(GuidedTake::LEVEL_DEEP));
    EXPECT_EQ(take.CurrentStep(), GuidedTake::STEP_LEVELS);
    for (int i = 0; i < GuidedTake::LEVEL_BEATS; ++i) take.AcceptedBeat(GuidedTake::LEVEL_DEEP);
    take.Pressure(30, 800);
    EXPECT_EQ(take.CurrentStep(), GuidedTake::STEP_DONE);
}

}  // namespace
