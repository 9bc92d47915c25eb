// The sleeping tick: its grid survives sleep and early runs, and it fires on the real clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "CTickTimer.h"
#include "FakeTick.h"
#include "WaitFor.h"

namespace {

using namespace std::chrono_literals;

constexpr DWORD START = 1000;

// A timer laid at START with a 50 ms grid, whose need the test switches.
struct GridFixture {
    FakeTick tick{START};
    CTickTimer timer;
    bool bNeeded = false;
    int nTicks = 0;

    GridFixture() {
        QObject::connect(&timer, &CTickTimer::Tick, [this] { ++nTicks; });
        timer.Start(50ms, [this] { return bNeeded; });
    }
    void WakeAt(DWORD now) {
        tick.Set(now);
        bNeeded = true;
        timer.Wake();
    }
};

}  // namespace

TEST(TickTimer, AsleepUntilNeededThenOnItsGrid) {
    struct Row {
        const char* name;
        DWORD dwWakeAt;
        int nDueIn;
    };
    const Row rows[] = {
        {"woken at the start", START, 50},
        {"woken between points", START + 120, 30},
        {"woken on a point fires at once", START + 150, 0},
        {"woken just after a point", START + 151, 49},
        {"woken after a day asleep", START + 86'400'010, 40},
    };
    for (const Row& row : rows) {
        GridFixture grid;
        EXPECT_EQ(grid.timer.DueIn(), -1) << row.name;
        grid.WakeAt(row.dwWakeAt);
        EXPECT_EQ(grid.timer.DueIn(), row.nDueIn) << row.name;
    }
}

TEST(TickTimer, RunsEarlyWithinTheSlackOnceForItsPoint) {
    GridFixture grid;
    grid.WakeAt(START + 10);  // due at +50

    grid.tick.Set(START + 30);
    grid.timer.RunIfDueWithin(16ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.nTicks, 0) << "20 ms ahead is outside the slack";

    grid.tick.Set(START + 40);
    grid.timer.RunIfDueWithin(16ms);
    EXPECT_EQ(grid.nTicks, 0) << "not inside the caller's handler";
    EXPECT_EVENTUALLY(grid.nTicks == 1, 1000);
    // Still needed: armed for the next point, not again for the one it ran for.
    EXPECT_EQ(grid.timer.DueIn(), 60);
    grid.timer.RunIfDueWithin(16ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.nTicks, 1);

    // Asleep and woken again before the point it ran early for: the next point still.
    grid.bNeeded = false;
    grid.tick.Set(START + 95);
    grid.timer.RunIfDueWithin(16ms);
    EXPECT_EVENTUALLY(grid.nTicks == 2, 1000);
    EXPECT_EQ(grid.timer.DueIn(), -1);
    grid.WakeAt(START + 97);
    EXPECT_EQ(grid.timer.DueIn(), 53) << "due at +150, not again at +100";
}

TEST(TickTimer, ALateTickSkipsThePointsItMissed) {
    GridFixture grid;
    grid.WakeAt(START);  // due at +50
    grid.tick.Set(START + 170);
    grid.timer.RunIfDueWithin(0ms);
    EXPECT_EVENTUALLY(grid.nTicks == 1, 1000);
    EXPECT_EQ(grid.timer.DueIn(), 30) << "next at +200";
}

TEST(TickTimer, StoppedItNeitherFiresNorWakes) {
    GridFixture grid;
    grid.WakeAt(START + 45);
    grid.timer.Stop();
    EXPECT_EQ(grid.timer.DueIn(), -1);
    grid.timer.RunIfDueWithin(16ms);
    grid.timer.Wake();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.timer.DueIn(), -1);
    EXPECT_EQ(grid.nTicks, 0);
}

TEST(TickTimer, FiresOnTheRealClockWhileNeeded) {
    CTickTimer timer;
    int nTicks = 0;
    bool bNeeded = true;
    QObject::connect(&timer, &CTickTimer::Tick, [&] {
        if (++nTicks == 3)
            bNeeded = false;
    });
    QElapsedTimer clock;
    clock.start();
    timer.Start(20ms, [&] { return bNeeded; });
    EXPECT_EVENTUALLY(nTicks == 3, 5000);
    EXPECT_GE(clock.elapsed(), 55) << "three ticks of 20 ms";
    EXPECT_EQ(timer.DueIn(), -1) << "asleep once nothing needs it";
}
