// The waveform view's onset marks: a short tick under each sample where a beat began.
#include <QPainter>

#include "CWaveView.h"
#include "WaveMapping.h"

namespace {

// Under the onset's point, clear of the line through it: an onset is the foot of a beat, so
// the trace around it runs above, not below.
constexpr int MARK_GAP = 3;
constexpr int MARK_LENGTH = 10;
const QColor MARK_COLOR(255, 200, 0);

}  // namespace

void CWaveView::AddOnsetMark(int nSamplesAgo) {
    const std::optional<int> nSlot = m_marks.Mark(nSamplesAgo, m_store.GetCapacity());
    if (!nSlot || !m_bOnsetMarks || !m_bWindow)
        return;
    // The onset is already on the screen: its column is painted again with the next frame.
    const std::optional<int> nPoint = WaveMarks::PointOf(m_store.GetTraceRuns(), *nSlot);
    if (!nPoint)
        return;
    const WaveMapping mapping = PrepareMapping(ClientRect(), m_sizeWindowExt, m_sizeViewportExt);
    const int nColumn = mapping.LPtoDPX(*nPoint);
    const WaveRect rcColumn{nColumn - 1, 0, nColumn + 2, height()};
    InvalidateRect(&rcColumn, false);
}

void CWaveView::SetOnsetMarks(bool bOn) {
    if (bOn == m_bOnsetMarks)
        return;
    m_bOnsetMarks = bOn;
    InvalidateAll();
}

void CWaveView::OnOnsetMarks() {
    SetOnsetMarks(!m_bOnsetMarks);
    emit OnsetMarksToggled(m_bOnsetMarks);
}

void CWaveView::OnAnalysis() {
    emit AnalysisRequested();
}

void CWaveView::DrawMarks(QPainter& dc, const QRect& rcClip) {
    const WaveMapping mapping = PrepareMapping(ClientRect(), m_sizeWindowExt, m_sizeViewportExt);
    const WaveTraceRuns runs = m_store.GetTraceRuns();
    const int nPoints = runs.Points();
    // An empty store still names a start point; it holds no sample to mark.
    if (m_store.GetCount() < 1 || nPoints < 1)
        return;
    const auto [iFirst, iLast] = PointsAcross(mapping, nPoints, rcClip.left(), rcClip.right());
    for (int x = iFirst; x <= iLast; ++x) {
        // A sample the store has dropped since the frame that shows it keeps no mark.
        const int nSlot = ShownSlot(runs, x);
        if (nSlot < 0 || !m_marks.IsMarked(nSlot))
            continue;
        const int nTop = mapping.LPtoDPY(m_store.GetSample(nSlot)) + MARK_GAP;
        dc.fillRect(QRect(mapping.LPtoDPX(x), nTop, 1, MARK_LENGTH), MARK_COLOR);
    }
}
