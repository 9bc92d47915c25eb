// The sample store without a window: capacity, restarts, scrolling ring, re-packing and
// the areas each new sample asks to have redrawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WaveStore.h"

namespace {

// One recorded redraw request. When bWhole is set, rc is just an empty-initialised filler and says
// nothing about the area.
struct Invalidation {
    bool bWhole;
    WaveRect rc;
    bool bErase;
};

class FakeHost : public WaveStoreHost {
public:
    bool IsWindow() const override { return m_bWindow; }
    // A null pRect stands for the whole view. The rectangle is copied because the pointer need not
    // stay valid after the call.
    void InvalidateRect(const WaveRect* pRect, bool bErase) override {
        m_calls.push_back({pRect == nullptr, pRect ? *pRect : WaveRect{}, bErase});
    }

    bool m_bWindow = true;
    std::vector<Invalidation> m_calls;
};

constexpr WaveSize WINDOW_EXT{100, -100};

class WaveStoreTest : public ::testing::Test {
protected:
    void Size(int nWidth, int nZoomX = 60) {
        m_sizeViewportExt = {nZoomX, 15};
        m_store.RecalcCapacity(WaveRect{0, 0, nWidth, 200}, WINDOW_EXT, m_sizeViewportExt);
    }
    // The view stays 300 by 200 whatever width Size or Repack used; only the zoom follows them. A
    // test that checks a strip's position should therefore size the store to 300.
    void Add(WORD w) {
        m_store.AddSample(w, WaveRect{0, 0, 300, 200}, WINDOW_EXT, m_sizeViewportExt);
    }
    void AddRange(int nFirst, int nLast) {
        for (int v = nFirst; v <= nLast; ++v) Add(static_cast<WORD>(v));
    }
    void Repack(int nCapacity) {
        // Width equal to the capacity at X zoom 100 gives exactly that capacity.
        m_sizeViewportExt = {100, 15};
        m_store.RecalcCapacity(WaveRect{0, 0, nCapacity, 200}, WINDOW_EXT, m_sizeViewportExt);
    }
    // The samples in display order, as the trace walks them (empty when nothing is held).
    std::vector<int> Shown() const {
        std::vector<int> values;
        if (m_store.GetCount() <= 0)
            return values;
        // x counts display positions from the oldest sample, and IndexAt turns it into an array
        // index, so a wrapped ring still comes out in time order.
        const WaveTraceRuns runs = m_store.GetTraceRuns();
        for (int x = 0; x < runs.Points(); ++x)
            values.push_back(m_store.GetSample(runs.IndexAt(x)));
        return values;
    }

    FakeHost m_host;
    // Must stay declared after m_host: members are built in declaration order, and the store is
    // handed the host on construction.
    WaveStore m_store{m_host};
    WaveSize m_sizeViewportExt{60, 15};
};

TEST_F(WaveStoreTest, BeforeSizingEverySampleRestarts) {
    // With capacity 0 the page counts as full at each Add, so 11, 12 and 13 land on index 0 in
    // turn and only the last remains.
    AddRange(11, 13);
    EXPECT_EQ(m_store.GetCapacity(), 0);
    EXPECT_EQ(m_store.GetCount(), 1);
    EXPECT_EQ(m_store.GetSample(0), 13);
}

TEST_F(WaveStoreTest, WithoutWindowSampleIsDropped) {
    Size(300);
    AddRange(1, 3);
    m_host.m_bWindow = false;
    m_host.m_calls.clear();
    Add(99);
    EXPECT_EQ(m_store.GetCount(), 3);
    // Slot 3 is where 99 would have gone; its 0 shows that the array was left untouched, not just
    // the count.
    EXPECT_EQ(m_store.GetSample(3), 0);
    EXPECT_TRUE(m_host.m_calls.empty());
}

TEST_F(WaveStoreTest, CapacityFollowsWidthAndZoom) {
    struct Row {
        const char* name;
        int nWidth;
        int nZoomX;
        int nCapacity;
    };
    // Capacity is width * 100 / zoom, truncated: 802 * 100 / 65 = 1233.8 gives 1233. Larger
    // results stop at 6800, as for 4081 px, which would give 6801. Width 0 yields the full 6800,
    // since a capacity of 0 would restart the page on every sample.
    const Row rows[] = {
        {"300 px at 60", 300, 60, 500},        {"4080 px fills the array exactly", 4080, 60, 6800},
        {"4081 px is capped", 4081, 60, 6800}, {"zero width is not zero capacity", 0, 60, 6800},
        {"802 px at 60", 802, 60, 1336},       {"802 px at 65 truncates", 802, 65, 1233},
        {"802 px at 200", 802, 200, 401},      {"802 px at 10 is capped from 8020", 802, 10, 6800},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Size(row.nWidth, row.nZoomX);
        EXPECT_EQ(m_store.GetCapacity(), row.nCapacity);
    }
}

TEST_F(WaveStoreTest, PageFlipRestartsAfterFullPage) {
    Size(300);
    AddRange(1, 500);
    EXPECT_EQ(m_store.GetCount(), 500);
    m_host.m_calls.clear();
    // The 501st sample finds the page full and goes to index 0. The requests are checked in order:
    // first the whole view with erase, which clears the old trace, then the strip for the new
    // sample.
    Add(7);
    EXPECT_EQ(m_store.GetCount(), 1);
    EXPECT_EQ(m_store.GetStart(), 0);
    EXPECT_EQ(m_store.GetSample(0), 7);
    // The samples of the old page stay in the array but are no longer shown.
    EXPECT_EQ(m_store.GetSample(1), 2);
    EXPECT_EQ(Shown(), std::vector<int>{7});
    ASSERT_EQ(m_host.m_calls.size(), 2U);
    EXPECT_TRUE(m_host.m_calls[0].bWhole);
    EXPECT_TRUE(m_host.m_calls[0].bErase);
    EXPECT_FALSE(m_host.m_calls[1].bWhole);
}

TEST_F(WaveStoreTest, PageFlipInvalidatesStripAroundNewestSample) {
    Size(300);
    AddRange(1, 99);
    m_host.m_calls.clear();
    Add(100);
    ASSERT_EQ(m_host.m_calls.size(), 1U);
    const Invalidation& strip = m_host.m_calls[0];
    EXPECT_FALSE(strip.bWhole);
    EXPECT_TRUE(strip.bErase);
    // Count 100 at X 60: column 60; columns 56 to 63, full height.
    EXPECT_EQ(strip.rc, (WaveRect{56, 0, 64, 200}));
}

TEST_F(WaveStoreTest, ScrollingInvalidatesWholeViewWithoutErase) {
    Size(300);
    m_store.SetScrollMode();
    Add(1);
    ASSERT_EQ(m_host.m_calls.size(), 1U);
    EXPECT_TRUE(m_host.m_calls[0].bWhole);
    EXPECT_FALSE(m_host.m_calls[0].bErase);
}

TEST_F(WaveStoreTest, ScrollingRingWithCapacityFive) {
    Repack(5);
    m_store.SetScrollMode();
    struct Row {
        int nSample;
        int nStart;
        int nCount;
        std::vector<int> shown;
    };
    // Once the ring has wrapped, nCount is the position after the newest sample, not the number
    // held. Sample 6 overwrites index 0, so the count drops to 1 and the oldest sample is at index
    // 1, yet five values are still shown. Sample 10 fills index 4 and brings start back to 0;
    // sample 11 wraps again.
    const Row rows[] = {
        {1, 0, 1, {1}},
        {2, 0, 2, {1, 2}},
        {3, 0, 3, {1, 2, 3}},
        {4, 0, 4, {1, 2, 3, 4}},
        {5, 0, 5, {1, 2, 3, 4, 5}},
        {6, 1, 1, {2, 3, 4, 5, 6}},
        {7, 2, 2, {3, 4, 5, 6, 7}},
        {8, 3, 3, {4, 5, 6, 7, 8}},
        {9, 4, 4, {5, 6, 7, 8, 9}},
        {10, 0, 5, {6, 7, 8, 9, 10}},
        {11, 1, 1, {7, 8, 9, 10, 11}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("after sample " + std::to_string(row.nSample));
        m_host.m_calls.clear();
        Add(static_cast<WORD>(row.nSample));
        EXPECT_EQ(m_store.GetStart(), row.nStart);
        EXPECT_EQ(m_store.GetCount(), row.nCount);
        EXPECT_EQ(Shown(), row.shown);
        // A restart asks for the whole view twice, with erase then without.
        const size_t nExpected = row.nCount == 1 && row.nSample > 1 ? 2U : 1U;
        EXPECT_EQ(m_host.m_calls.size(), nExpected);
    }
}

TEST_F(WaveStoreTest, RepackKeepsOldestSamples) {
    Repack(5);
    m_store.SetScrollMode();
    AddRange(1, 7);  // 3 4 5 at indices 2..4, 6 7 at 0..1
    // The array holds 6 7 3 4 5 with start 2. Shrinking to 3 copies from the oldest onwards, so 6
    // and 7, the newest, are the ones lost.
    Repack(3);
    EXPECT_EQ(m_store.GetStart(), 0);
    EXPECT_EQ(m_store.GetCount(), 3);
    EXPECT_EQ(Shown(), (std::vector<int>{3, 4, 5}));
    // The repacked ring is already full, so 8 replaces 3 at index 0 and follows 5 directly in the
    // display.
    Add(8);
    EXPECT_EQ(Shown(), (std::vector<int>{4, 5, 8}));
}

TEST_F(WaveStoreTest, RepackLargerKeepsEverySampleInOrder) {
    Repack(5);
    m_store.SetScrollMode();
    AddRange(1, 7);
    // Growing unrolls the ring: the count goes from 2, the write position, to 5, the number of
    // samples held, so the next sample would go to index 5.
    Repack(10);
    EXPECT_EQ(m_store.GetStart(), 0);
    EXPECT_EQ(m_store.GetCount(), 5);
    EXPECT_EQ(Shown(), (std::vector<int>{3, 4, 5, 6, 7}));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(m_store.GetSample(i), 3 + i);
}

TEST_F(WaveStoreTest, RepackOfEmptyStore) {
    Repack(5);
    Repack(8);
    EXPECT_EQ(m_store.GetStart(), 0);
    EXPECT_EQ(m_store.GetCount(), 0);
    EXPECT_EQ(m_store.GetCapacity(), 8);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(WaveStoreTest, PageModeStartsPageAtZeroWithoutRepacking) {
    Repack(5);
    m_store.SetScrollMode();
    AddRange(1, 7);
    // The array still reads 6 7 3 4 5, but a page starts at index 0 and ends at the count of 2, so
    // 3, 4 and 5 drop out of view.
    m_store.SetPageMode();
    EXPECT_FALSE(m_store.IsScrollMode());
    EXPECT_EQ(m_store.GetStart(), 0);
    EXPECT_EQ(m_store.GetCount(), 2);
    EXPECT_EQ(Shown(), (std::vector<int>{6, 7}));
    // This goes to index 2, over the hidden 3.
    Add(8);
    EXPECT_EQ(Shown(), (std::vector<int>{6, 7, 8}));
}

TEST_F(WaveStoreTest, FullValueRangeStaysUnsigned) {
    Size(300);
    // Held as a signed 16-bit value, 65535 would read back as -1.
    Add(65535);
    Add(0);
    EXPECT_EQ(m_store.GetSample(0), 65535);
    EXPECT_EQ(Shown(), (std::vector<int>{65535, 0}));
}

}  // namespace
