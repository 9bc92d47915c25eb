// Onset marks on the trace: a tick under the onset's sample, wherever the store has moved that
// sample since, only while marks are on; and frames painted in part still show every mark.
#include <QCoreApplication>
#include <QScreen>
#include <QTest>
#include <chrono>
#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include "FakeTick.h"
#include "WaitFor.h"
#include "WaveViewFixture.h"

namespace {

using namespace std::chrono_literals;
using PixelSet = std::set<std::pair<int, int>>;

const QRgb MARK = qRgb(255, 200, 0);

PixelSet MarkPixels(const QImage& image) {
    PixelSet marks;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == MARK)
                marks.insert({x, y});
    return marks;
}

// A flat trace at 500 lies on row 124 of a 200-pixel view at Y 15; a mark is the ten pixels
// from three rows under it.
PixelSet TicksAt(std::initializer_list<int> columns) {
    PixelSet ticks;
    for (const int x : columns)
        for (int y = 127; y < 137; ++y) ticks.insert({x, y});
    return ticks;
}

using WaveMarksPaintTest = WaveViewFixture;

TEST_F(WaveMarksPaintTest, TickLandsUnderItsSampleWhereverTheStoreMovedIt) {
    struct Row {
        const char* name;
        std::function<void(CWaveView&)> steps;  // 500 everywhere; marks are off meanwhile
        bool bOn;
        PixelSet expected;
    };
    const auto add = [](CWaveView& view, int n) {
        for (int i = 0; i < n; ++i) view.AddSample(500);
    };
    // At X 60 point x lies on column x * 60 / 100, rounded; a 120-pixel view holds 200.
    const Row rows[] = {
        {"page: five samples back",
         [&](CWaveView& v) {
             add(v, 101);
             v.AddOnsetMark(5);
         },
         true, TicksAt({57})},
        {"page: the newest, then more samples",
         [&](CWaveView& v) {
             add(v, 50);
             v.AddOnsetMark(0);
             add(v, 10);
         },
         true, TicksAt({29})},
        {"two marks",
         [&](CWaveView& v) {
             add(v, 80);
             v.AddOnsetMark(70);
             add(v, 20);
             v.AddOnsetMark(0);
         },
         true, TicksAt({5, 59})},
        {"scrolling, wrapped: the tick moves left with its sample",
         [&](CWaveView& v) {
             v.OnModeScroll();
             add(v, 230);
             v.AddOnsetMark(20);  // point 179
             add(v, 15);          // now point 164
         },
         true, TicksAt({98})},
        {"zoomed out after the mark: the store repacked, the tick follows",
         [&](CWaveView& v) {
             add(v, 100);
             v.AddOnsetMark(10);  // point 89
             v.OnZoomY();
             v.OnZoomX();
             v.OnZoomOut();  // X 55
         },
         true, TicksAt({49})},
        {"an onset on the page before: no tick on the new page",
         [&](CWaveView& v) {
             add(v, 210);  // the page started over at 200
             v.AddOnsetMark(30);
         },
         true,
         {}},
        {"an onset older than the samples stored",
         [&](CWaveView& v) {
             add(v, 50);
             v.AddOnsetMark(100);
         },
         true,
         {}},
        {"marks off: nothing drawn",
         [&](CWaveView& v) {
             add(v, 101);
             v.AddOnsetMark(5);
         },
         false,
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget parent;
        CWaveView view;
        ASSERT_TRUE(view.Create(&parent, QRect(0, 0, 120, 200), IDC_WAVE_VIEW));
        row.steps(view);
        view.SetOnsetMarks(row.bOn);
        QImage image(view.size(), QImage::Format_RGB32);
        view.render(&image);
        EXPECT_EQ(MarkPixels(image), row.expected);
    }
}

// A pulse with a foot every 160 samples, over the middle rows.
WORD Pulse(int n) {
    const double dPhase = (n % 160) / 160.0;
    return static_cast<WORD>(400 + 500 * std::exp(-std::pow((dPhase - 0.25) * 8, 2)));
}

class WaveMarksFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_parent.resize(340, 220);
        ASSERT_TRUE(m_view.Create(&m_parent, QRect(10, 10, 320, 200), IDC_WAVE_VIEW));
        m_parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_parent));
    }
    QImage ScreenImage() {
        return m_parent.screen()
            ->grabWindow(m_parent.winId(), 10, 10, 320, 200)
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    QWidget m_parent;
    CWaveView m_view;
};

// Onsets are known a while after they happened: their ticks go where frames were painted
// already, and each frame still shows what a full paint shows.
TEST_F(WaveMarksFrameTest, LateMarksReachTheScreen) {
    for (const bool bScroll : {false, true}) {
        SCOPED_TRACE(bScroll ? "scrolling" : "page flip");
        m_view.SetRepaintInterval(0ms);
        if (bScroll)
            m_view.OnModeScroll();
        else
            m_view.OnModePage();
        m_view.SetOnsetMarks(true);
        QCoreApplication::processEvents();

        FakeTick tick;
        m_view.SetRepaintInterval(16ms);
        const int nCapacity = m_view.GetCapacity();
        int n = 0;
        int nMarks = 0;
        while (n < 5 * nCapacity / 2) {
            tick.Advance(17);
            for (int i = 0; i < 23; ++i, ++n) {
                m_view.AddSample(Pulse(n));
                // Each foot, 50 samples late.
                if (n % 160 == 50 && n > 160) {
                    m_view.AddOnsetMark(50);
                    ++nMarks;
                }
            }
            QCoreApplication::processEvents();
            const QImage shown = ScreenImage();
            m_view.repaint();
            ASSERT_EQ(shown, ScreenImage()) << n << " samples";
        }
        EXPECT_FALSE(MarkPixels(ScreenImage()).empty()) << nMarks << " marks";
    }
}

}  // namespace
