// Repaint pacing of the waveform view: a stream far faster than the screen costs one paint a
// frame, and what the stream drew still reaches the screen.
#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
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

// Zooms X alone to nZoomX.
void ZoomXTo(CWaveView& view, int nZoomX) {
    if (!view.IsZoomX())
        view.OnZoomX();
    if (view.IsZoomY())
        view.OnZoomY();
    while (view.GetViewportExt().cx < nZoomX) view.OnZoomIn();
    while (view.GetViewportExt().cx > nZoomX) view.OnZoomOut();
}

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
    // One full paint of view, placed in a window as this fixture's view is: a line that leaves
    // the view may end a pixel apart where it also leaves the image painted into.
    static QImage FullPaint(CWaveView& view) {
        QImage image(view.parentWidget()->size(), QImage::Format_RGB32);
        view.render(&image, view.pos());
        return image.copy(view.geometry());
    }
    // What the window shows of the view, against one full paint of the same store.
    bool ScreenShowsStore() { return ScreenImage() == FullPaint(m_view); }
    // Gives the view the next nCount samples of signal, as one serial read hands them over, and
    // keeps them for FullPaintOf.
    void Read(int nCount, WORD (*signal)(int n)) {
        for (int i = 0; i < nCount; ++i) {
            m_fed.push_back(signal(static_cast<int>(m_fed.size())));
            m_view.AddSample(m_fed.back());
        }
        m_view.EndOfSamples();
    }
    // One full paint of another view like this one (size, zoom and mode), unpaced, given the
    // first nSamples that Read gave this one.
    QImage FullPaintOf(int nSamples) {
        QWidget parent;
        parent.resize(m_parent.size());
        CWaveView view;
        ZoomXTo(view, m_view.GetViewportExt().cx);
        EXPECT_TRUE(view.Create(&parent, m_view.geometry(), IDC_WAVE_VIEW));
        if (m_view.IsScrollMode())
            view.OnModeScroll();
        for (int i = 0; i < nSamples; ++i) view.AddSample(m_fed[static_cast<std::size_t>(i)]);
        return FullPaint(view);
    }

    QWidget m_parent;
    CWaveView m_view;
    std::vector<WORD> m_fed;
};

// A stream far faster than the screen, a read a millisecond on a clock of the test's own: one
// paint a 16 ms interval however loaded the machine, and what the stream drew reaches the
// screen once it stops.
TEST_F(RepaintPacingTest, FastStreamPaintsOncePerInterval) {
    struct Row {
        const char* name;
        bool bScroll;
    };
    for (const Row& row : {Row{"page-flip: strips merge", false}, Row{"scrolling", true}}) {
        SCOPED_TRACE(row.name);
        if (row.bScroll)
            m_view.OnModeScroll();
        m_fed.clear();
        FakeTick tick;
        m_view.SetRepaintInterval(16ms);
        m_view.repaint();  // the latest paint is now
        PaintCounter paints(&m_view);
        // Frames at 16, 32, ... 400 ms; the last 10 ms of the stream are painted by none. The
        // stream fills the view more than twice, so its samples are all the view shows.
        for (int nMs = 1; nMs <= 410; ++nMs) {
            tick.Advance(1);
            Read(3, Jagged);
        }
        EXPECT_EQ(paints.m_nPaints, 25);
        // The samples of the last interval, and any a scrolling frame held back, are painted
        // once the stream has gone quiet.
        EXPECT_EVENTUALLY(m_view.GetUnshownCount() == 0 &&
                              ScreenImage() == FullPaintOf(static_cast<int>(m_fed.size())),
                          5000);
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
        {"X 60, a pulse: frames that cannot move paint the trace's rows",
         60,
         {56, 57, 7, 13},
         Pulse},
        {"X 85, a pulse", 85, {3, 19, 40, 7}, Pulse},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_view.SetRepaintInterval(0ms);
        m_view.OnModeScroll();
        ZoomXTo(m_view, row.nZoomX);
        const int nCapacity = m_view.GetCapacity();
        int n = 0;
        const auto add = [&](int nCount) {
            for (int i = 0; i < nCount; ++i, ++n) m_view.AddSample(row.signal(n));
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

// Once the trace fills the view, every scrolling frame moves it by whole pixels: the samples
// that do not yet make one are held back, and the window shows exactly what a view given only
// the samples before them shows. The next frame shows them, whatever it brings.
TEST_F(RepaintPacingTest, ScrollingFramesHoldBackWhatDoesNotMakeAWholePixel) {
    struct Row {
        const char* name;
        int nZoomX;
        int nStep;                // samples that span whole pixels
        std::vector<int> chunks;  // samples per frame
    };
    const Row rows[] = {
        {"X 60: 5 samples make 3 pixels", 60, 5, {57, 56, 57, 3, 12, 1, 9, 28}},
        {"X 65: 20 samples make 13 pixels", 65, 20, {45, 47, 19, 21, 60, 2}},
        {"X 10: 10 samples make a pixel", 10, 10, {57, 23, 3, 100, 9}},
        {"X 200: every sample makes 2 pixels, none held", 200, 1, {3, 1, 7}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_view.SetRepaintInterval(0ms);
        m_view.OnModeScroll();
        ZoomXTo(m_view, row.nZoomX);
        m_fed.clear();
        Read(m_view.GetCapacity() + 11, Pulse);
        QCoreApplication::processEvents();

        FakeTick tick;
        m_view.SetRepaintInterval(16ms);
        int nHeld = 0;
        for (std::size_t i = 0; i < row.chunks.size(); ++i) {
            const int nBefore = static_cast<int>(m_fed.size());
            tick.Advance(17);
            Read(row.chunks[i], Jagged);
            const int nFed = static_cast<int>(m_fed.size());
            const int nHeldBefore = nHeld;
            nHeld = m_view.GetUnshownCount();
            EXPECT_LT(nHeld, row.nStep) << "frame " << i;
            EXPECT_GE(nFed - nHeld, nBefore) << "frame " << i << " kept back the last one's";
            // The first frame has nothing shown to move from.
            if (i > 0 && row.chunks[i] + nHeldBefore >= row.nStep) {
                EXPECT_TRUE(m_view.LastPaintMoved()) << "frame " << i;
            }
            ASSERT_EQ(ScreenImage(), FullPaintOf(nFed - nHeld)) << "frame " << i;
        }
        // Until the next frame every paint shows what the last one showed, a render too.
        Read(2, Jagged);
        EXPECT_EQ(FullPaint(m_view), ScreenImage());
        // With the stream quiet, the next frame shows the rest.
        ASSERT_EVENTUALLY(m_view.GetUnshownCount() == 0, 5000);
        EXPECT_EQ(ScreenImage(), FullPaintOf(static_cast<int>(m_fed.size())));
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
        ZoomXTo(m_view, row.nZoomX);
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
                for (int i = 0; i < nChunk; ++i, ++n) m_view.AddSample(row.signal(n));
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
