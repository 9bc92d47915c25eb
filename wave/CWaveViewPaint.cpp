// Painting of the waveform view: black background, white trace through the mapping.
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "CWaveView.h"
#include "WaveMapping.h"

void CWaveView::paintEvent(QPaintEvent* pEvent) {
    m_dwLastPaint = GetTickCount();
    m_bPainted = true;
    m_bRepaintDue = false;
    QPainter dc(this);
    dc.setRenderHint(QPainter::Antialiasing, false);
    // Only the update region: in page-flip mode most paints cover only the strip the newest
    // sample invalidated.
    for (const QRect& rc : pEvent->region()) dc.fillRect(rc, Qt::black);
    // The system's lines leave out their last pixel; Qt's flat cap is no match (it drops
    // the lower or right end whichever way the line runs), so both ends are drawn. The
    // one pixel this adds is the newest sample's own point, which a user should see;
    // a lone sample still draws nothing, as no line is drawn for it.
    QPen pen(Qt::white, 1, Qt::SolidLine, Qt::SquareCap);
    pen.setCosmetic(true);
    dc.setPen(pen);
    // Each rectangle on its own: the spare points of one strip must not draw into another.
    for (const QRect& rc : pEvent->region()) {
        dc.setClipRect(rc);
        DrawTrace(dc, rc);
        if (m_bOnsetMarks)
            DrawMarks(dc, rc);
    }
    dc.end();
    // Any other paint (an update, a grab into an image) leaves unknown what the window
    // shows: the next frame is painted whole.
    if (m_bInFrame)
        m_bFramePainted = true;
    else
        m_shown.bKnown = false;
    m_bLastPaintMoved = m_bInFrame && m_bFrameMoves;
}

std::pair<int, int> CWaveView::PointsAcross(const WaveMapping& mapping, int nPoints, int nLeft,
                                            int nRight) const {
    // Columns only grow with x, so the points that can touch the columns form one run: from
    // the last point left of them to the first point right of them.
    const int nX = std::max(m_sizeViewportExt.cx, 1);
    const int nWx = m_sizeWindowExt.cx;
    int iFirst = std::clamp(nLeft * nWx / nX - 1, 0, nPoints - 1);
    while (iFirst > 0 && mapping.LPtoDPX(iFirst) >= nLeft) --iFirst;
    while (iFirst + 1 < nPoints && mapping.LPtoDPX(iFirst + 1) < nLeft) ++iFirst;
    int iLast = std::clamp((nRight + 1) * nWx / nX + 1, iFirst, nPoints - 1);
    while (iLast + 1 < nPoints && mapping.LPtoDPX(iLast) <= nRight) ++iLast;
    while (iLast > iFirst + 1 && mapping.LPtoDPX(iLast - 1) > nRight) --iLast;
    return {iFirst, iLast};
}

void CWaveView::DrawTrace(QPainter& dc, const QRect& rcClip) {
    const WaveMapping mapping = PrepareMapping(ClientRect(), m_sizeWindowExt, m_sizeViewportExt);
    const WaveTraceRuns runs = m_store.GetTraceRuns();
    const int nPoints = runs.Points();
    if (nPoints < 2)
        return;

    auto [iFirst, iLast] = PointsAcross(mapping, nPoints, rcClip.left(), rcClip.right());
    // Qt stretches the first and last line of a polyline by its caps, which moves every
    // pixel of those two lines; two spare points each side keep them outside the clip,
    // so a strip paints exactly what a full paint would.
    iFirst = std::max(iFirst - 2, 0);
    iLast = std::min(iLast + 2, nPoints - 1);

    // Points become whole pixels before drawing, so every sample lands exactly where
    // the mapping puts it.
    m_ptTrace.clear();
    for (int x = iFirst; x <= iLast; ++x)
        m_ptTrace.emplace_back(mapping.LPtoDPX(x), mapping.LPtoDPY(ShownSample(runs, x)));
    if (m_ptTrace.size() >= 2)
        dc.drawPolyline(m_ptTrace.data(), static_cast<int>(m_ptTrace.size()));
}
