#include "CWaveView.h"

#include <QResizeEvent>
#include <algorithm>
#include <climits>
#include <numeric>

#include "DialogBuilder.h"
#include "WaveMapping.h"
#include "resource.h"

CWaveView::CWaveView() : m_store(*this) {
    m_ptTrace.reserve(WAVE_MAX_SAMPLES);
    // The paint fills every pixel it is asked for, so the toolkit has nothing to erase:
    // an invalidation "with erase" and one without end up the same.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    m_repaintTimer.setSingleShot(true);
    // A coarse timer may fire early, which would let two paints into one frame.
    m_repaintTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_repaintTimer, &QTimer::timeout, this, &CWaveView::RepaintDeferred);
}

CWaveView::~CWaveView() = default;

bool CWaveView::Create(QWidget* pParent, const QRect& rect, int nID) {
    if (m_bWindow || pParent == nullptr)
        return false;
    setParent(pParent);
    setGeometry(rect);
    m_nID = nID;
    // Registered like a template's controls, so the parent finds the view by its ID.
    SetDlgCtrlID(this, nID);
    m_bWindow = true;
    // A hidden widget receives its resize event only when first shown; the store must
    // be sized now, before the first sample can arrive.
    OnSize();
    show();
    return true;
}

void CWaveView::DestroyWindow() {
    if (!m_bWindow)
        return;
    m_bWindow = false;
    m_repaintTimer.stop();
    m_bRepaintDue = false;
    m_rcDeferred = QRect();
    m_nUnshown = 0;
    setParent(nullptr);
}

bool CWaveView::IsWindow() const {
    return m_bWindow;
}

WaveRect CWaveView::ClientRect() const {
    return WaveRect{0, 0, width(), height()};
}

void CWaveView::resizeEvent(QResizeEvent* pEvent) {
    QWidget::resizeEvent(pEvent);
    // The first show replays the size Create already applied; only a real change of
    // size may re-pack the store.
    if (m_bWindow && !(m_bSized && ClientRect() == m_rcClient))
        OnSize();
}

void CWaveView::OnSize() {
    m_rcClient = ClientRect();
    m_bSized = true;
    RecalcCapacity();
}

void CWaveView::AddSample(WORD wSample) {
    m_bAddingSample = true;
    if (m_store.IsScrollMode())
        KeepDroppedSample();
    else
        InvalidateNewestLine();
    m_store.AddSample(wSample, ClientRect(), m_sizeWindowExt, m_sizeViewportExt);
    m_bAddingSample = false;
    if (m_bWindow)
        m_marks.Stored(m_store.GetCount() - 1);
}

void CWaveView::KeepDroppedSample() {
    const WaveTraceRuns runs = m_store.GetTraceRuns();
    // Only a full store drops its oldest sample for a new one, and only paced frames show a
    // store as it was.
    if (!m_bWindow || m_repaintInterval.count() <= 0 || runs.Points() < m_store.GetCapacity())
        return;
    if (m_nUnshown >= WAVE_MAX_SAMPLES) {
        // More samples than the ring keeps came without a frame: the window shows the store as
        // it is from the next paint on, and the next frame paints it whole.
        m_nUnshown = 0;
        m_shown.bKnown = false;
        return;
    }
    m_wDropped[static_cast<std::size_t>(m_nDropped)] = m_store.GetSample(runs.IndexAt(0));
    m_nDropped = (m_nDropped + 1) % WAVE_MAX_SAMPLES;
    ++m_nUnshown;
}

int CWaveView::ShownSlot(const WaveTraceRuns& runs, int x) const {
    return x >= m_nUnshown ? runs.IndexAt(x - m_nUnshown) : -1;
}

WORD CWaveView::ShownSample(const WaveTraceRuns& runs, int x) const {
    const int nSlot = ShownSlot(runs, x);
    if (nSlot >= 0)
        return m_store.GetSample(nSlot);
    // The sample m_nUnshown - x before the oldest the store holds; the latest dropped is one.
    int i = m_nDropped - (m_nUnshown - x);
    if (i < 0)
        i += WAVE_MAX_SAMPLES;
    return m_wDropped[static_cast<std::size_t>(i)];
}

void CWaveView::InvalidateNewestLine() {
    const int nCount = m_store.GetCount();
    // Fewer than two samples draw no line; a full page starts over on a cleared window.
    if (!m_bWindow || nCount < 2 || nCount >= m_store.GetCapacity())
        return;
    // The newest line ends the trace, and the caps of a polyline's end move every pixel of
    // it; once a sample follows it is drawn as any other line. Zoomed in far enough, it
    // reaches beyond the strip the next sample invalidates, so its own columns (its pixels
    // lie within a pixel of its end points) are painted again too.
    const WaveMapping mapping = PrepareMapping(ClientRect(), m_sizeWindowExt, m_sizeViewportExt);
    const WaveRect rcLine{mapping.LPtoDPX(nCount - 2) - 1, 0, mapping.LPtoDPX(nCount - 1) + 2,
                          height()};
    InvalidateRect(&rcLine, true);
}

void CWaveView::RecalcCapacity() {
    m_shown.bKnown = false;
    m_nUnshown = 0;
    const WaveTraceRuns before = m_store.GetTraceRuns();
    m_store.RecalcCapacity(m_rcClient, m_sizeWindowExt, m_sizeViewportExt);
    m_marks.Repack(before, m_store.GetCount());
}

void CWaveView::InvalidateAll() {
    m_shown.bKnown = false;
    m_nUnshown = 0;
    update();
}

void CWaveView::SetRepaintInterval(std::chrono::milliseconds interval) {
    m_repaintInterval = interval;
    if (interval.count() <= 0)
        RepaintDeferred();
}

void CWaveView::InvalidateRect(const WaveRect* pRect, bool /*bErase*/) {
    const QRect rc =
        pRect == nullptr ? rect() : QRect(pRect->left, pRect->top, pRect->Width(), pRect->Height());
    if (!m_bAddingSample)
        m_shown.bKnown = false;
    if (m_repaintInterval.count() <= 0) {
        update(rc);
        return;
    }
    DeferRepaint(rc);
}

void CWaveView::DeferRepaint(const QRect& rc) {
    // update() alone merges requests only until the event loop next turns, and a serial
    // port read turns it up to a thousand times a second.
    m_rcDeferred |= rc;
    if (m_bRepaintDue)
        return;
    // The platform tick, so tests can drive the pacing with a tick source of their own.
    const qint64 nSinceMs = static_cast<DWORD>(GetTickCount() - m_dwLastPaint);
    const qint64 nWaitMs = m_bPainted ? m_repaintInterval.count() - nSinceMs : 0;
    if (nWaitMs <= 0) {
        // Due: painted once the whole serial read that asked has been handled, every
        // sample it carried in the same frame, by EndOfSamples or else by a timer that runs
        // out at once. Unlike a posted event, the timer costs the event loop no wakeup.
        m_bRepaintDue = true;
        m_repaintTimer.start(0);
    } else if (!m_repaintTimer.isActive()) {
        // The stream's next read paints once the interval has passed, in the wakeup it
        // brings anyway; the timer, a little later, only catches a stream that went quiet.
        m_repaintTimer.start(static_cast<int>(nWaitMs + REPAINT_GRACE.count()));
    }
}

void CWaveView::EndOfSamples() {
    ++m_nReadsSinceFrame;
    if (m_bRepaintDue)
        RepaintDeferred();
}

std::chrono::milliseconds CWaveView::ReadHold() const {
    if (m_repaintInterval.count() <= 0 || !m_bPainted || m_nReadsInLastFrame < READ_HOLD_MIN_READS)
        return std::chrono::milliseconds(0);
    const qint64 nSinceMs = static_cast<DWORD>(GetTickCount() - m_dwLastPaint);
    return std::chrono::milliseconds(
        std::max<qint64>(m_repaintInterval.count() - READ_HOLD_LEAD.count() - nSinceMs, 0));
}

void CWaveView::RepaintDeferred() {
    m_repaintTimer.stop();
    m_bRepaintDue = false;
    if (m_rcDeferred.isEmpty())
        return;
    emit AboutToRepaint();
    m_nReadsInLastFrame = m_nReadsSinceFrame;
    m_nReadsSinceFrame = 0;
    // Painted and flushed here rather than posted: a posted repaint costs the event loop
    // a wakeup of its own.
    QRegion rgnPart = MoveShownFrame();
    const QRect rcRows = m_store.IsScrollMode() ? TraceRows() : QRect();
    if (rgnPart.isEmpty())
        rgnPart = ChangedTraceRows(rcRows);
    const bool bWhole = !rgnPart.isEmpty() || m_rcDeferred.contains(rect());
    if (rgnPart.isEmpty())
        rgnPart = StripTraceRows();
    m_bInFrame = true;
    m_bFramePainted = false;
    repaint(rgnPart.isEmpty() ? QRegion(m_rcDeferred) : rgnPart);
    m_bInFrame = false;
    m_bFrameMoves = false;
    m_rcDeferred = QRect();
    // The window now shows the whole store as it is, but for the samples held back: the frame
    // the next one may build on.
    if (bWhole && m_bFramePainted) {
        m_shown = CurrentFrame();
        m_rcShownRows = rcRows;
    } else {
        m_shown.bKnown = false;
        m_nUnshown = 0;
    }
    // What was held back is shown by the next frame, whether more samples come or not.
    if (m_nUnshown > 0)
        DeferRepaint(rect());
}

bool CWaveView::ShownFrame::operator==(const ShownFrame& other) const {
    return bKnown == other.bKnown && bScroll == other.bScroll && nCapacity == other.nCapacity &&
           nPoints == other.nPoints && sizeWindowExt.cx == other.sizeWindowExt.cx &&
           sizeWindowExt.cy == other.sizeWindowExt.cy &&
           sizeViewportExt.cx == other.sizeViewportExt.cx &&
           sizeViewportExt.cy == other.sizeViewportExt.cy && size == other.size;
}

CWaveView::ShownFrame CWaveView::CurrentFrame() const {
    return ShownFrame{isVisible(),
                      m_store.IsScrollMode(),
                      m_store.GetCapacity(),
                      m_store.GetTraceRuns().Points(),
                      m_sizeWindowExt,
                      m_sizeViewportExt,
                      size()};
}

QRegion CWaveView::MoveShownFrame() {
    // Points that keep the first and last lines' cap-stretched pixels, before and after the
    // move, inside the edges painted again; pixels to spare beyond them.
    static constexpr int EDGE_POINTS = 3;
    static constexpr int EDGE_PIXELS = 3;
    const int nUnshown = m_nUnshown;
    // Unless the frame moves, it shows every sample.
    m_nUnshown = 0;
    const ShownFrame now = CurrentFrame();
    if (!m_shown.bKnown || !(now == m_shown) || !now.bScroll || now.nPoints != now.nCapacity ||
        m_sizeWindowExt.cx <= 0 || m_sizeViewportExt.cx <= 0)
        return QRegion();
    // Every point moves by the same number of pixels only when the samples it moves by span
    // whole pixels: a multiple of nStep samples (5 at X zoom 60). A paced frame holds back the
    // rest for the next one.
    const int nStep = m_sizeWindowExt.cx / std::gcd(m_sizeWindowExt.cx, m_sizeViewportExt.cx);
    const int nHeld = m_repaintInterval.count() > 0 ? nUnshown % nStep : 0;
    const int k = nUnshown - nHeld;
    if (k <= 0 || k % nStep != 0 || k + EDGE_POINTS >= now.nPoints)
        return QRegion();
    const int dx =
        static_cast<int>(static_cast<qint64>(k) * m_sizeViewportExt.cx / m_sizeWindowExt.cx);
    const WaveMapping mapping = PrepareMapping(ClientRect(), m_sizeWindowExt, m_sizeViewportExt);
    const int nLeftWidth = mapping.LPtoDPX(EDGE_POINTS) + EDGE_PIXELS;
    const int nRightStart = mapping.LPtoDPX(now.nPoints - 1 - k - EDGE_POINTS) - EDGE_PIXELS;
    if (dx <= 0 || nLeftWidth + width() - nRightStart >= width() / 2)
        return QRegion();
    m_nUnshown = nHeld;
    m_bFrameMoves = true;
    scroll(-dx, 0);
    return QRegion(0, 0, nLeftWidth, height()) +
           QRegion(nRightStart, 0, width() - nRightStart, height());
}

std::pair<int, int> CWaveView::PointRows(const WaveMapping& mapping, const WaveTraceRuns& runs,
                                         int iFirst, int iLast) const {
    int nTop = INT_MAX;
    int nBottom = INT_MIN;
    for (int i = iFirst; i <= iLast; ++i) {
        const int y = mapping.LPtoDPY(ShownSample(runs, i));
        nTop = std::min(nTop, y);
        nBottom = std::max(nBottom, y);
    }
    return {nTop, nBottom};
}

QRect CWaveView::TraceRows() const {
    const WaveTraceRuns runs = m_store.GetTraceRuns();
    const int nPoints = runs.Points();
    if (nPoints < 2)
        return QRect();
    const WaveMapping mapping = PrepareMapping(ClientRect(), m_sizeWindowExt, m_sizeViewportExt);
    const auto [nTop, nBottom] = PointRows(mapping, runs, 0, nPoints - 1);
    // A line's pixels, its square caps included, lie within a pixel of its end points' rows;
    // one more is spare.
    return QRect(0, nTop - ROWS_MARGIN, width(), nBottom - nTop + 1 + 2 * ROWS_MARGIN) & rect();
}

QRect CWaveView::ChangedTraceRows(const QRect& rcNow) const {
    const ShownFrame now = CurrentFrame();
    // Onset marks hang below the trace, outside its rows.
    if (!m_shown.bKnown || !(now == m_shown) || !now.bScroll || m_bOnsetMarks)
        return QRect();
    const QRect rcRows = rcNow | m_rcShownRows;
    return rcRows.height() < height() ? rcRows : QRect();
}

QRect CWaveView::StripTraceRows() const {
    const QRect rcStrip = m_rcDeferred & rect();
    const WaveTraceRuns runs = m_store.GetTraceRuns();
    const int nPoints = runs.Points();
    if (m_store.IsScrollMode() || rcStrip.isEmpty() || rcStrip == rect() || nPoints < 2 ||
        m_bOnsetMarks)
        return QRect();
    // A line's pixels, its square caps included, lie within a pixel of its end points; one
    // more is spare. The caps of the last frame's newest point lie there too, as that point
    // is on the trace still.
    const int nLeft = rcStrip.left() - ROWS_MARGIN;
    const int nRight = rcStrip.right() + ROWS_MARGIN;
    const WaveMapping mapping = PrepareMapping(ClientRect(), m_sizeWindowExt, m_sizeViewportExt);
    const auto [iFirst, iLast] = PointsAcross(mapping, nPoints, nLeft, nRight);
    const auto [nTop, nBottom] = PointRows(mapping, runs, iFirst, iLast);
    const QRect rcRows = QRect(rcStrip.left(), nTop - ROWS_MARGIN, rcStrip.width(),
                               nBottom - nTop + 1 + 2 * ROWS_MARGIN) &
                         rcStrip;
    return rcRows.height() < rcStrip.height() ? rcRows : QRect();
}

bool CWaveView::OnCommand(int nID) {
    struct CommandEntry {
        int nID;
        void (CWaveView::*pHandler)();
    };
    static constexpr CommandEntry COMMAND_TABLE[] = {
        {ID_ZOOM_IN, &CWaveView::OnZoomIn},         {ID_ZOOM_Y, &CWaveView::OnZoomY},
        {ID_ZOOM_OUT, &CWaveView::OnZoomOut},       {ID_ZOOM_X, &CWaveView::OnZoomX},
        {ID_MODE_SCROLL, &CWaveView::OnModeScroll}, {ID_MODE_PAGE, &CWaveView::OnModePage},
        {ID_ONSET_MARKS, &CWaveView::OnOnsetMarks}, {ID_ANALYSIS, &CWaveView::OnAnalysis},
    };
    for (const auto& entry : COMMAND_TABLE) {
        if (entry.nID == nID) {
            (this->*entry.pHandler)();
            return true;
        }
    }
    return false;
}
