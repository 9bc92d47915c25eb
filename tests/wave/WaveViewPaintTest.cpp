// The view as a window: creation sizes the store, and a paint puts the trace exactly
// where the mapping says, white on black.
#include <QCoreApplication>
#include <QPoint>
#include <QScreen>
#include <QTest>
#include <set>
#include <utility>

#include "WaveViewFixture.h"

namespace {

using PixelSet = std::set<std::pair<int, int>>;

PixelSet WhitePixels(const QImage& image) {
    PixelSet white;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (IsWhite(image, x, y))
                white.insert({x, y});
    return white;
}

// Every pixel is either black or white: the paint covers the whole view.
void ExpectOnlyBlackAndWhite(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!IsWhite(image, x, y)) {
                ASSERT_EQ(image.pixel(x, y), qRgb(0, 0, 0)) << "at " << x << ", " << y;
            }
        }
    }
}

using WaveViewLifeTest = WaveViewFixture;

TEST_F(WaveViewLifeTest, SampleBeforeCreateIsDropped) {
    EXPECT_FALSE(m_view.IsWindow());
    AddSamples({5, 6});
    EXPECT_EQ(m_view.GetCount(), 0);
    EXPECT_EQ(m_view.GetCapacity(), 0);
}

TEST_F(WaveViewLifeTest, CreateSizesStoreBeforeParentIsShown) {
    CreateView(802, 511);
    EXPECT_TRUE(m_view.IsWindow());
    EXPECT_EQ(m_view.GetDlgCtrlID(), IDC_WAVE_VIEW);
    EXPECT_EQ(m_view.parentWidget(), &m_parent);
    EXPECT_EQ(m_view.geometry(), QRect(10, 10, 802, 511));
    EXPECT_EQ(m_view.GetCapacity(), 1336);
    EXPECT_FALSE(m_view.isHidden());
}

TEST_F(WaveViewLifeTest, ShowingParentKeepsScrollingRingAsItIs) {
    CreateView(3, 200);  // capacity 5
    m_view.OnModeScroll();
    AddSamples({1, 2, 3, 4, 5, 6, 7});
    m_parent.show();
    ASSERT_TRUE(m_view.isVisible());
    EXPECT_EQ(m_view.GetStart(), 2);
    EXPECT_EQ(m_view.GetCount(), 2);
}

TEST_F(WaveViewLifeTest, SampleAfterDestroyIsDropped) {
    CreateView(300, 200);
    AddSamples({1, 2});
    m_view.DestroyWindow();
    EXPECT_FALSE(m_view.IsWindow());
    AddSamples({3});
    EXPECT_EQ(m_view.GetCount(), 2);
    EXPECT_EQ(m_view.GetSample(2), 0);
}

using WaveViewPaintTest = WaveViewFixture;

TEST_F(WaveViewPaintTest, EmptyAndSingleSampleStoresDrawNoLine) {
    CreateView(120, 200);
    QImage empty = Paint();
    ExpectOnlyBlackAndWhite(empty);
    EXPECT_TRUE(WhitePixels(empty).empty());

    AddSamples({700});
    QImage single = Paint();
    ExpectOnlyBlackAndWhite(single);
    EXPECT_TRUE(WhitePixels(single).empty());
}

TEST_F(WaveViewPaintTest, StepTraceLandsOnMappedPixels) {
    CreateView(120, 200);
    // At X 60 samples 1 and 2 share column 1 and samples 6 and 7 share column 4, so the
    // jumps between 0 (row 199) and 1326 (row 0) are straight vertical lines.
    AddSamples({0, 0, 1326, 1326, 1326, 1326, 1326, 0});
    const QImage image = Paint();
    ExpectOnlyBlackAndWhite(image);

    PixelSet expected = {{0, 199}, {1, 0}, {2, 0}, {3, 0}};
    for (int y = 1; y <= 199; ++y) expected.insert({1, y});
    for (int y = 0; y <= 199; ++y) expected.insert({4, y});
    EXPECT_EQ(WhitePixels(image), expected);
}

TEST_F(WaveViewPaintTest, FlatTraceSpansSixtyPixelsPerHundredSamples) {
    CreateView(120, 200);
    for (int i = 0; i <= 100; ++i) m_view.AddSample(500);
    const QImage image = Paint();
    // Value 500 at Y 15: (1326 - 500) * 15 / 100 = 123.9, row 124; sample 100 at column 60.
    PixelSet expected;
    for (int x = 0; x <= 60; ++x) expected.insert({x, 124});
    EXPECT_EQ(WhitePixels(image), expected);
}

TEST_F(WaveViewPaintTest, WrappedStoreDrawsOldestFirstFromLeftEdge) {
    // X 200 alone: samples two columns apart, and a 10-pixel view holds 5.
    m_view.OnZoomY();
    m_view.OnZoomX();
    for (int i = 0; i < 28; ++i) m_view.OnZoomIn();
    ASSERT_EQ(m_view.GetViewportExt().cx, 200);
    ASSERT_EQ(m_view.GetViewportExt().cy, 15);
    CreateView(10, 200);
    ASSERT_EQ(m_view.GetCapacity(), 5);
    m_view.OnModeScroll();
    // 300 400 500 at indices 2 to 4, 600 700 at 0 and 1.
    AddSamples({100, 200, 300, 400, 500, 600, 700});
    ASSERT_EQ(m_view.GetStart(), 2);

    const QImage image = Paint();
    ExpectOnlyBlackAndWhite(image);
    // Rows (1326 - v) * 15 / 100: 300 -> 154, 400 -> 139, 500 -> 124, 600 -> 109, 700 -> 94.
    const QPoint mapped[] = {{0, 154}, {2, 139}, {4, 124}, {6, 109}, {8, 94}};
    for (const QPoint& pt : mapped)
        EXPECT_TRUE(IsWhite(image, pt.x(), pt.y())) << pt.x() << ", " << pt.y();
    EXPECT_FALSE(IsWhite(image, 0, 109)) << "newest samples drawn first";
    for (const auto& [x, y] : WhitePixels(image)) {
        EXPECT_LE(x, 8);
        EXPECT_GE(y, 94);  // 700 -> row 94, the highest point
        EXPECT_LE(y, 154);
    }
}

TEST_F(WaveViewPaintTest, LargestValueIsAboveTheViewNotBelow) {
    CreateView(120, 200);
    AddSamples({0, 0, 65535, 65535, 65535, 65535});
    const QImage image = Paint();
    // 65535 read as -1 would run along the bottom row to column 3; unsigned it leaves
    // through the top.
    EXPECT_TRUE(IsWhite(image, 1, 0));
    EXPECT_FALSE(IsWhite(image, 2, 199));
}

TEST_F(WaveViewPaintTest, StripRepaintMatchesFullRepaint) {
    // Page-flip paints mostly cover one 8-pixel strip; the trace drawn there must be the
    // same as in a full paint, including lines that cross the strip's edges.
    struct Row {
        const char* name;
        int nZoomX;
    };
    const Row rows[] = {
        {"X 60: one or two samples per column", 60},
        {"X 10: ten samples per column", 10},
        {"X 200: two columns per sample", 200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget parent;
        CWaveView view;
        view.OnZoomX();
        view.OnZoomY();
        while (view.GetViewportExt().cx < row.nZoomX) view.OnZoomIn();
        while (view.GetViewportExt().cx > row.nZoomX) view.OnZoomOut();
        ASSERT_TRUE(view.Create(&parent, QRect(0, 0, 120, 200), IDC_WAVE_VIEW));
        // Steep zigzag: every line spans many rows, so a dropped or moved one shows.
        for (int n = 0; n < view.GetCapacity(); ++n)
            view.AddSample(static_cast<WORD>((n * 37) % 1300));

        QImage full(view.size(), QImage::Format_RGB32);
        view.render(&full);
        for (int nLeft = -4; nLeft < view.width(); ++nLeft) {
            const QRect rcStrip = QRect(nLeft, 0, 8, 200).intersected(view.rect());
            QImage strip(view.size(), QImage::Format_RGB32);
            strip.fill(Qt::red);
            view.render(&strip, rcStrip.topLeft(), QRegion(rcStrip));
            for (int y = rcStrip.top(); y <= rcStrip.bottom(); ++y) {
                for (int x = rcStrip.left(); x <= rcStrip.right(); ++x) {
                    ASSERT_EQ(strip.pixel(x, y), full.pixel(x, y))
                        << "strip from " << nLeft << ", at " << x << ", " << y;
                }
            }
        }
    }
}

TEST_F(WaveViewPaintTest, ScreenAfterStripPaintsMatchesFullRepaint) {
    // What the user sees after page-flip mode has painted sample after sample, each paint
    // only its strip, must be what one full paint of the same store shows.
    struct Row {
        const char* name;
        int nZoomX;
    };
    const Row rows[] = {
        {"X 60", 60},
        {"X 10", 10},
        {"X 200", 200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget parent;
        parent.resize(140, 220);
        CWaveView view;
        view.OnZoomX();
        view.OnZoomY();
        while (view.GetViewportExt().cx < row.nZoomX) view.OnZoomIn();
        while (view.GetViewportExt().cx > row.nZoomX) view.OnZoomOut();
        ASSERT_TRUE(view.Create(&parent, QRect(10, 10, 120, 200), IDC_WAVE_VIEW));
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
        QScreen* pScreen = parent.screen();
        for (int n = 0; n < view.GetCapacity() * 3 / 2; ++n) {
            view.AddSample(static_cast<WORD>((n * 37) % 1300));
            QCoreApplication::processEvents();
        }
        const QImage shown = pScreen->grabWindow(parent.winId(), 10, 10, 120, 200)
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        QImage full(view.size(), QImage::Format_RGB32);
        view.render(&full);
        ASSERT_EQ(shown.size(), full.size());
        for (int y = 0; y < full.height(); ++y) {
            for (int x = 0; x < full.width(); ++x) {
                ASSERT_EQ(shown.pixel(x, y), full.pixel(x, y)) << "at " << x << ", " << y;
            }
        }
    }
}

}  // namespace
