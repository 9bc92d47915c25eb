// Repaint pacing of the waveform view: a stream far faster than the screen costs one paint a
// frame, and what the stream drew still reaches the screen.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cmath>
#include <vector>

#include "CWaveView.h"
#include "FakeTick.h"
#include "PaintCounter.h"
#include "WaitFor.h"
#include "resource.h"

namespace {

using namespace std::chrono_literals;

class RepaintPacingTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_parent.resize(340, 220);
        ASSERT_TRUE(m_view.Create(&m_parent, QRect(10, 10, 320, 200), IDC_WAVE_VIEW));
        PaintCounter exposed(&m_view);
        m_parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_parent));
        ASSERT_EVENTUALLY(exposed.m_nPaints > 0, 2000);
    }
    // What the window shows of the view.
    QImage ScreenImage() {
        return m_parent.screen()
            ->grabWindow(m_parent.winId(), 10, 10, 320, 200)
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // What the window shows of the view, against one full paint of the same store.
    bool ScreenShowsStore() {
        const QImage shown = ScreenImage();
        QImage full(m_view.size(), QImage::Format_RGB32);
        m_view.render(&full);
        return shown == full;
    }
    // Zooms X alone to nZoomX.
    void ZoomXTo(int nZoomX) {
        if (!m_view.IsZoomX())
            m_view.OnZoomX();
        if (m_view.IsZoomY())
            m_view.OnZoomY();
        while (m_view.GetViewportExt().cx < nZoomX) m_view.OnZoomIn();
        while (m_view.GetViewportExt().cx > nZoomX) m_view.OnZoomOut();
    }
    // A few samples every millisecond, as a serial port read a thousand times a second
    // hands them over, for nTicks reads; returns how long that really took.
    qint64 Stream(int nTicks, int nPerTick) {
        QElapsedTimer clock;
        clock.start();
        // A loop of its own: waiting helpers sleep between checks and would slow the reads.
        QEventLoop loop;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        int nDone = 0;
        int n = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            for (int i = 0; i < nPerTick; ++i, ++n)
                m_view.AddSample(static_cast<WORD>((n * 37) % 1300));
            if (++nDone == nTicks)
                loop.quit();
        });
        tick.start(1);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_EQ(nDone, nTicks);
        return clock.elapsed();
    }

    QWidget m_parent;
    CWaveView m_view;
};

// On a real X server the view sends its pixels itself where the server lays them out as the view
// paints them, and through the window's backing store where not: each way shows the same
// pixels below.
TEST_F(RepaintPacingTest, PaintsOnItsOwnSurfaceWhereTheServerTakesItsPixels) {
    if (!qEnvironmentVariableIsSet("KORVELL_EXPECT_DIRECT_SURFACE"))
        GTEST_SKIP() << "not on a real X server";
    m_view.AddSample(500);
    m_view.AddSample(900);
    m_view.repaint();
    EXPECT_EQ(m_view.testAttribute(Qt::WA_PaintOnScreen),
              qEnvironmentVariable("KORVELL_EXPECT_DIRECT_SURFACE") == QLatin1String("1"));
    EXPECT_TRUE(ScreenShowsStore());
}

TEST_F(RepaintPacingTest, FastStreamPaintsAtMostOncePerInterval) {
    struct Row {
        const char* name;
        bool bScroll;
    };
    for (const Row& row : {Row{"page-flip: strips merge", false}, Row{"scrolling", true}}) {
        SCOPED_TRACE(row.name);
        if (row.bScroll)
            m_view.OnModeScroll();
        m_view.SetRepaintInterval(16ms);
        PaintCounter paints(&m_view);
        const qint64 nElapsedMs = Stream(400, 3);
        EXPECT_LE(paints.m_nPaints, nElapsedMs / 16 + 2);
        // A loaded machine may paint less often, but a paced stream is never starved.
        EXPECT_GE(paints.m_nPaints, 2) << "the stream stopped reaching the screen";
        // The samples of the last interval are painted once it has passed.
        EXPECT_EVENTUALLY(ScreenShowsStore(), 1000);
    }
}

TEST_F(RepaintPacingTest, FirstSampleAfterQuietIntervalPaintsAtOnce) {
    FakeTick tick;
    m_view.SetRepaintInterval(16ms);
    m_view.repaint();  // the latest paint is now
    PaintCounter paints(&m_view);
    tick.Advance(17);
    m_view.AddSample(500);
    m_view.AddSample(900);
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.m_nPaints, 1);
    EXPECT_TRUE(ScreenShowsStore());
}

// Reads are held only after a frame that took many of them, and never up to the next frame.
TEST_F(RepaintPacingTest, ReadsAreHeldOnlyWhenManyCameToAFrame) {
    struct Row {
        const char* name;
        int nReadsPerFrame;
        std::chrono::milliseconds hold;  // right after the frame
    };
    const Row rows[] = {
        {"one read a frame: no hold", 1, 0ms},
        {"three reads a frame: no hold", 3, 0ms},
        {"eight reads a frame: held until 4 ms before the next", 8, 12ms},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeTick tick;
        m_view.SetRepaintInterval(16ms);
        m_view.repaint();  // the latest paint is now
        PaintCounter paints(&m_view);
        // A frame's worth of reads, the last one after the interval paints it; then one more
        // such frame, so the count is the latest frame's.
        for (int nFrame = 0; nFrame < 2; ++nFrame) {
            for (int i = 0; i < row.nReadsPerFrame; ++i) {
                tick.Advance(i + 1 == row.nReadsPerFrame ? 17 : 0);
                m_view.AddSample(static_cast<WORD>(100 * i));
                m_view.EndOfSamples();
            }
        }
        ASSERT_EQ(paints.m_nPaints, 2);
        EXPECT_EQ(m_view.ReadHold(), row.hold);
        tick.Advance(10);
        EXPECT_EQ(m_view.ReadHold(), row.hold.count() > 0 ? 2ms : 0ms);
        tick.Advance(5);
        EXPECT_EQ(m_view.ReadHold(), 0ms);
    }
    m_view.SetRepaintInterval(0ms);
    EXPECT_EQ(m_view.ReadHold(), 0ms);
}

TEST_F(RepaintPacingTest, ZeroIntervalRepaintsAtEveryRequest) {
    m_view.SetRepaintInterval(0ms);
    PaintCounter paints(&m_view);
    for (int n = 0; n < 20; ++n) {
        m_view.AddSample(static_cast<WORD>(n * 50));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(paints.m_nPaints, 20);
    EXPECT_TRUE(ScreenShowsStore());
}

TEST_F(RepaintPacingTest, TurningPacingOffPaintsWhatWasHeldBack) {
    m_view.SetRepaintInterval(1000ms);
    m_view.AddSample(100);
    QCoreApplication::processEvents();  // painted at once: the first after a quiet interval
    m_view.AddSample(1200);             // held back for a second
    m_view.SetRepaintInterval(0ms);
    EXPECT_EVENTUALLY(ScreenShowsStore(), 200);
}

// Counts the paints that cover only part of a view (in scrolling mode, a frame whose pixels
// were moved and whose edges alone were painted), and those that cover fewer rows than it has.
class PartPaintCounter : public QObject {
public:
    explicit PartPaintCounter(QWidget* pWidget) : m_pWidget(pWidget) {
        pWidget->installEventFilter(this);
    }
    int m_nPartPaints = 0;
    int m_nRowsPaints = 0;

protected:
    bool eventFilter(QObject*, QEvent* pEvent) override {
        if (pEvent->type() != QEvent::Paint)
            return false;
        const QRegion rgn = static_cast<QPaintEvent*>(pEvent)->region();
        if (!(QRegion(m_pWidget->rect()) - rgn).isEmpty())
            ++m_nPartPaints;
        if (rgn.boundingRect().height() < m_pWidget->height())
            ++m_nRowsPaints;
        return false;
    }

private:
    QWidget* m_pWidget;
};

// A jagged signal: lines from top to bottom all over the view.
WORD Jagged(int n) {
    return static_cast<WORD>((n * 37) % 1300 + (n % 7) * 90);
}

// A smooth pulse over the middle rows, a step now and then.
WORD Pulse(int n) {
    const double dPhase = n * 0.021;
    return static_cast<WORD>(650 + 380 * std::sin(dPhase) + 120 * std::sin(3 * dPhase) +
                             (n % 97 == 0 ? 200 : 0));
}

// Scrolling frames painted in part: those that move the shown pixels and paint the edges, and
// those that paint only the rows where the trace was or now is.
TEST_F(RepaintPacingTest, ScrollingFramesPaintedInPartShowWhatAFullPaintShows) {
    struct Row {
        const char* name;
        int nZoomX;
        std::vector<int> chunks;  // samples per frame, over and over
        WORD (*signal)(int n);
    };
    const Row rows[] = {
        {"X 60: 5 samples move 3 pixels", 60, {5, 10, 3, 2, 25, 7, 1, 4, 5}, Jagged},
        {"X 200: each sample moves 2 pixels", 200, {1, 2, 3, 1, 9}, Jagged},
        {"X 10: 10 samples move 1 pixel", 10, {10, 20, 5, 5, 30, 3}, Jagged},
        {"X 60, a pulse: frames that cannot move paint the trace's rows", 60, {56, 57, 7, 13},
         Pulse},
        {"X 85, a pulse", 85, {3, 19, 40, 7}, Pulse},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_view.SetRepaintInterval(0ms);
        m_view.OnModeScroll();
        ZoomXTo(row.nZoomX);
        const int nCapacity = m_view.GetCapacity();
        int n = 0;
        const auto add = [&](int nCount) {
            for (int i = 0; i < nCount; ++i, ++n)
                m_view.AddSample(row.signal(n));
        };
        add(nCapacity + 11);
        QCoreApplication::processEvents();

        FakeTick tick;
        m_view.SetRepaintInterval(16ms);
        PartPaintCounter parts(&m_view);
        const auto frame = [&](int nCount, bool bGrabHalfWay) {
            add(nCount / 2);
            // A grab paints into an image, not the window: the frame must not take it for
            // what the window shows.
            if (bGrabHalfWay)
                m_view.grab();
            tick.Advance(17);
            add(nCount - nCount / 2);
            QCoreApplication::processEvents();
        };
        int nFrames = 0;
        // Twice round the ring, and a mode change on the way that rewinds the trace: the
        // frame after it has nothing it may move.
        while (n < 3 * nCapacity + 200) {
            for (const int nChunk : row.chunks) {
                if (nFrames == 20) {
                    m_view.OnModePage();
                    m_view.OnModeScroll();
                }
                frame(1, false);  // a frame of its own to move from
                frame(nChunk, nFrames % 5 == 4);
                ++nFrames;
                // The frame as painted, against all of the view painted again where it is.
                const QImage shown = ScreenImage();
                m_view.repaint();
                ASSERT_EQ(shown, ScreenImage())
                    << "frame " << nFrames << ", " << nChunk << " samples";
            }
        }
        // Most frames are painted in part; the rest follow the rewind, until the ring is full.
        EXPECT_GT(parts.m_nPartPaints, nFrames / 8) << nFrames << " frames";
    }
}

// Page-flip frames paint only the rows of their strip that the trace crosses; the window
// still shows what a full paint shows, frame after frame and across pages starting over.
TEST_F(RepaintPacingTest, PageFlipFramesPaintedInPartShowWhatAFullPaintShows) {
    struct Row {
        const char* name;
        int nZoomX;
        std::vector<int> chunks;  // samples per frame, over and over
        WORD (*signal)(int n);
        bool bMostInPart;  // a trace over few rows: most frames paint part of their strip
    };
    const Row rows[] = {
        {"X 60, a pulse", 60, {47, 3, 1, 20, 56}, Pulse, true},
        {"X 10, a pulse", 10, {120, 7, 33, 1}, Pulse, true},
        {"X 60, jagged: lines from top to bottom", 60, {5, 1, 12, 2}, Jagged, false},
        // Two columns a sample: the last frame's newest line reaches beyond the next strip.
        {"X 200, jagged", 200, {1, 2, 9, 4}, Jagged, false},
        {"X 200, a pulse", 200, {1, 2, 9, 4}, Pulse, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_view.SetRepaintInterval(0ms);
        m_view.OnModePage();
        ZoomXTo(row.nZoomX);
        QCoreApplication::processEvents();

        FakeTick tick;
        m_view.SetRepaintInterval(16ms);
        PartPaintCounter parts(&m_view);
        const int nCapacity = m_view.GetCapacity();
        int n = 0;
        int nFrames = 0;
        // Two pages and a half: each start over clears the window.
        while (n < 5 * nCapacity / 2) {
            for (const int nChunk : row.chunks) {
                tick.Advance(17);
                for (int i = 0; i < nChunk; ++i, ++n)
                    m_view.AddSample(row.signal(n));
                QCoreApplication::processEvents();
                ++nFrames;
                const QImage shown = ScreenImage();
                m_view.repaint();
                ASSERT_EQ(shown, ScreenImage())
                    << "frame " << nFrames << ", " << nChunk << " samples, " << n << " in all";
            }
        }
        if (row.bMostInPart) {
            EXPECT_GT(parts.m_nRowsPaints, nFrames / 2) << nFrames << " frames";
        }
    }
}

}  // namespace
