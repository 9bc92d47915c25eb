// The waveform view: an oscilloscope-like child window plotting the pulse samples.
#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <array>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "Tick.h"
#include "WaveMarks.h"
#include "WaveStore.h"
#include "WaveTypes.h"

class QMenu;
class WaveMapping;
class QPainter;

class CWaveView : public QWidget, private WaveStoreHost {
    Q_OBJECT

public:
    CWaveView();
    ~CWaveView() override;

    // Makes the view a visible, borderless child of pParent at rect (pParent's client
    // coordinates) and sizes the store to it, before any sample can arrive.
    bool Create(QWidget* pParent, const QRect& rect, int nID);
    // Takes the window down; the object stays and drops samples from then on.
    void DestroyWindow();
    bool IsWindow() const override;
    int GetDlgCtrlID() const { return m_nID; }

    void AddSample(WORD wSample);
    void RecalcCapacity();

    // Paces the repaints new samples ask for to at most one per interval, so a stream of
    // thousands of samples a second costs no more paints than the screen can show: the first
    // request after a quiet interval repaints at once, later ones are merged and repainted
    // when the interval since the last paint has passed. Zero (the default) repaints at
    // every request. Menu commands and size changes always repaint at once.
    void SetRepaintInterval(std::chrono::milliseconds interval);
    // The caller has handed over every sample it has for now: a due repaint is painted here
    // rather than by a later turn of the event loop.
    void EndOfSamples();
    // How long the caller's reads may wait without delaying a frame: until a little before
    // the next one is due. Zero unless the last frame took many reads (EndOfSamples calls):
    // a hold costs wakeups of its own, which only many small reads repay.
    std::chrono::milliseconds ReadHold() const;

    // Context-menu commands.
    void OnZoomIn();
    void OnZoomOut();
    void OnZoomX();
    void OnZoomY();
    void OnModePage();
    void OnModeScroll();
    void ResetZoom();
    // Routes a menu command to its handler; false for a command the view has no handler for.
    bool OnCommand(int nID);

    // Onset marks: a short tick under the sample where a beat began. The sample is given by
    // how many samples before the newest it came; the mark is kept whether or not marks are
    // shown, so turning them on shows the onsets still on the trace.
    void AddOnsetMark(int nSamplesAgo);
    void SetOnsetMarks(bool bOn);
    bool IsOnsetMarks() const { return m_bOnsetMarks; }
    void OnOnsetMarks();
    // The analysis window belongs to the main window: the view only asks for it.
    void OnAnalysis();

    // The context menu as it would be shown now: check marks and the zoom label set.
    // Null when the menu resource is missing.
    std::unique_ptr<QMenu> BuildContextMenu();

    int GetStart() const { return m_store.GetStart(); }
    int GetCount() const { return m_store.GetCount(); }
    int GetCapacity() const { return m_store.GetCapacity(); }
    WORD GetSample(int i) const { return m_store.GetSample(i); }
    bool IsScrollMode() const { return m_store.IsScrollMode(); }
    WaveSize GetViewportExt() const { return m_sizeViewportExt; }
    bool IsZoomX() const { return m_bZoomX; }
    bool IsZoomY() const { return m_bZoomY; }
    // How many of the newest samples the store holds the window does not show yet. A scrolling
    // frame moves what it shows by whole pixels only, so it holds back the newest samples that
    // do not yet make one (at most 4 at the default zoom) for the next frame, which shows
    // them; until then every paint shows what that frame showed.
    int GetUnshownCount() const { return m_nUnshown; }
    // Whether the latest paint was a scrolling frame that moved the pixels already shown and
    // painted only the edges that differ.
    bool LastPaintMoved() const { return m_bLastPaintMoved; }

signals:
    // A paced repaint is about to be painted and flushed: whatever else of the window is
    // invalidated now goes to the screen in the same frame.
    void AboutToRepaint();
    // The user turned the onset marks on or off from the menu.
    void OnsetMarksToggled(bool bOn);
    void AnalysisRequested();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;

private:
    void InvalidateRect(const WaveRect* pRect, bool bErase) override;
    WaveRect ClientRect() const;
    void OnSize();
    void OnRButtonUp();
    void DrawTrace(QPainter& dc, const QRect& rcClip);
    void DrawMarks(QPainter& dc, const QRect& rcClip);
    // The store slot of point x of the trace the window shows, or -1 for a sample the store
    // has dropped since the frame that shows it.
    int ShownSlot(const WaveTraceRuns& runs, int x) const;
    // The value at point x of the trace the window shows.
    WORD ShownSample(const WaveTraceRuns& runs, int x) const;
    // Before a sample is added in scrolling mode: keeps the one a full store is about to drop,
    // as long as the window may still show it.
    void KeepDroppedSample();
    // The topmost and bottommost row of trace points iFirst to iLast.
    std::pair<int, int> PointRows(const WaveMapping& mapping, const WaveTraceRuns& runs, int iFirst,
                                  int iLast) const;
    // The run of trace points whose lines can reach columns nLeft to nRight.
    std::pair<int, int> PointsAcross(const WaveMapping& mapping, int nPoints, int nLeft,
                                     int nRight) const;
    // Merges rc into the repaint the pacing has pending, and has it painted when due.
    void DeferRepaint(const QRect& rc);
    void RepaintDeferred();
    // Page-flip mode, before a sample is added: the columns of the line it stops being last.
    void InvalidateNewestLine();
    // Repaints everything, and forgets what the window shows: it no longer follows from the
    // samples alone.
    void InvalidateAll();

    // What a frame showed of the store: while only samples arrive, a scrolling trace that has
    // filled the view can move by whole pixels, so the next frame moves the shown pixels and
    // paints only the edges that differ.
    struct ShownFrame {
        bool bKnown = false;
        bool bScroll = false;
        int nCapacity = 0;
        int nPoints = 0;
        WaveSize sizeWindowExt{0, 0};
        WaveSize sizeViewportExt{0, 0};
        QSize size;
        bool operator==(const ShownFrame& other) const;
    };
    ShownFrame CurrentFrame() const;
    // Moves the shown pixels by the whole pixels the samples not yet shown make, holding back
    // the rest, and returns the edges still to paint; empty, with every sample to be shown,
    // when a full repaint is needed instead.
    QRegion MoveShownFrame();
    // The rows the trace of the store covers, every column wide; empty with no line to draw.
    QRect TraceRows() const;
    // For a scrolling frame that cannot move: the rows where the shown trace was or the new
    // one will be, since every other row is background in both. Empty when that is all rows
    // or a full repaint is needed instead.
    QRect ChangedTraceRows(const QRect& rcNow) const;
    // For a page-flip frame: the rows of the strip the new samples invalidated that the trace
    // crosses there. A page only grows until it starts over on a cleared window, so the last
    // frame's trace is part of this one's and every other row of the strip is background
    // before and after. Empty when the whole strip is to be painted.
    QRect StripTraceRows() const;

    bool m_bZoomX = false;
    bool m_bZoomY = true;
    WaveSize m_sizeWindowExt{100, -100};
    WaveSize m_sizeViewportExt{60, 15};
    WaveSize m_sizeDefViewportExt{60, 15};
    WaveRect m_rcClient{0, 0, 0, 0};
    // m_wSamples, m_nStart, m_nCount, m_nCapacity and m_bScrollMode.
    WaveStore m_store;
    WaveMarks m_marks;
    bool m_bOnsetMarks = false;

    int m_nID = 0;
    bool m_bWindow = false;
    bool m_bSized = false;
    // Pixel positions of the trace, reused by every paint so painting never allocates.
    std::vector<QPoint> m_ptTrace;

    std::chrono::milliseconds m_repaintInterval{0};
    DWORD m_dwLastPaint = 0;  // tick of the latest paint
    bool m_bPainted = false;
    QTimer m_repaintTimer;
    QRect m_rcDeferred;          // what the samples since the last paint have invalidated
    bool m_bRepaintDue = false;  // a repaint is due: requests until it paints join it
    // How long after the interval a quiet stream's last samples wait for the timer; a
    // stream that keeps coming is painted by its own next read before that.
    static constexpr std::chrono::milliseconds REPAINT_GRACE{6};

    int m_nReadsSinceFrame = 0;
    int m_nReadsInLastFrame = 0;
    // Reads a frame must have taken before the next reads are held, and how long before the
    // frame is due a hold ends, so the frame's own reads come as they would.
    static constexpr int READ_HOLD_MIN_READS = 4;
    static constexpr std::chrono::milliseconds READ_HOLD_LEAD{4};

    static constexpr int ROWS_MARGIN = 2;
    ShownFrame m_shown;
    QRect m_rcShownRows;           // TraceRows() of m_shown
    bool m_bAddingSample = false;  // the store's invalidations now come from a new sample
    bool m_bInFrame = false;       // painting a paced frame
    bool m_bFramePainted = false;  // the paced frame reached paintEvent
    bool m_bFrameMoves = false;    // the paced frame moved the shown pixels
    bool m_bLastPaintMoved = false;

    // While frames are paced, what the window shows of a full scrolling store is the store as it
    // was m_nUnshown samples ago: the samples held back by the last frame and those added since.
    // Its trace then begins with as many samples the store has dropped meanwhile, kept in a ring
    // whose newest is at m_nDropped - 1.
    int m_nUnshown = 0;
    std::array<WORD, WAVE_MAX_SAMPLES> m_wDropped{};
    int m_nDropped = 0;
};
