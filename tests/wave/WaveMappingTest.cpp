// The view's integer mapping: where sample positions and values land in pixels.
#include <gtest/gtest.h>

#include "WaveMapping.h"

namespace {

// The negative Y extent makes values grow upwards while pixel rows count down. With a viewport
// extent of {60, 15}, 100 samples span 60 pixels across and 100 units of value span 15 pixels up.
constexpr WaveSize WINDOW_EXT{100, -100};

TEST(WaveMappingTest, MulDivRoundsHalvesAwayFromZero) {
    struct Row {
        int n, nNum, nDen, nResult;
    };
    // Halves move away from zero on both sides: 100 / 200 gives 1 and -100 / 200 gives -1. The
    // product 100000 * 100000 is beyond 32 bits, so it needs a wider intermediate. A zero divisor
    // returns -1, which a caller can't tell from a true -1 such as the third row.
    const Row rows[] = {
        {1, 100, 15, 7}, {1, 100, 200, 1},       {-1, 100, 200, -1},
        {3, 1, 2, 2},    {-3, 1, 2, -2},         {3, -1, 2, -2},
        {7, 60, 100, 4}, {200, -100, 15, -1333}, {100000, 100000, 100000, 100000},
        {5, 5, 0, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.n << " * " << row.nNum << " / " << row.nDen);
        EXPECT_EQ(WaveMapping::MulDiv(row.n, row.nNum, row.nDen), row.nResult);
    }
}

TEST(WaveMappingTest, ValueRangeOfView) {
    struct Row {
        const char* name;
        int nHeight;
        int nZoomY;
        int nOriginY;
        int nTopValue;  // value on row 0; value 0 is on the bottom row
    };
    // Each origin equals the converted height less one converted pixel, both rounded separately:
    // 200 px at 15 give 1333, one pixel gives 7, and 1333 - 7 = 1326. Converting 199 px in one
    // step would give 1327.
    const Row rows[] = {
        {"200 px at Y 15", 200, 15, 1326, 1326},
        {"200 px at Y 10", 200, 10, 1990, 1990},
        {"511 px at Y 15", 511, 15, 3400, 3400},
        {"511 px at Y 200: half a unit rounds away from zero", 511, 200, 255, 255},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const WaveMapping mapping =
            PrepareMapping(WaveRect{0, 0, 300, row.nHeight}, WINDOW_EXT, {60, row.nZoomY});
        EXPECT_EQ(mapping.GetWindowOrg().cx, 0);
        EXPECT_EQ(mapping.GetWindowOrg().cy, row.nOriginY);
        EXPECT_EQ(mapping.LPtoDPY(0), row.nHeight - 1);
        EXPECT_EQ(mapping.LPtoDPY(row.nTopValue), 0);
    }
}

TEST(WaveMappingTest, ColumnsAtDefaultZoomRoundToNearest) {
    const WaveMapping mapping = PrepareMapping(WaveRect{0, 0, 802, 511}, WINDOW_EXT, {60, 15});
    struct Row {
        int nX, nColumn;
    };
    // i * 60 / 100: 0.6 -> 1, 1.2 -> 1, 1.8 -> 2, 2.4 -> 2; 100 samples span 60 pixels.
    const Row rows[] = {{0, 0}, {1, 1},   {2, 1},    {3, 2},     {4, 2},
                        {5, 3}, {99, 59}, {100, 60}, {1335, 801}};
    for (const Row& row : rows) EXPECT_EQ(mapping.LPtoDPX(row.nX), row.nColumn) << "x " << row.nX;
}

TEST(WaveMappingTest, LargestValueIsFarAboveTheTop) {
    const WaveMapping mapping = PrepareMapping(WaveRect{0, 0, 802, 511}, WINDOW_EXT, {60, 200});
    // The origin is 255 here, so the row is (65535 - 255) * 200 / -100 = -130560, neither clamped
    // to the view nor cut to 16 bits.
    EXPECT_LT(mapping.LPtoDPY(65535), -100000);
}

}  // namespace
