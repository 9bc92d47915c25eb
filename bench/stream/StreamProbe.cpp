/*
 * Times samples from the simulator's write to the repaint that shows them. Receive events append
 * deliveries to m_pending, finished paints stamp the newest of them with a time, and Match pairs
 * the front of that queue with the front of the replies read from the timestamp file. The receive
 * and paint sides share m_nUnshown, the length of the unstamped tail of m_pending. BeginLine has
 * to name the file before Match can read replies from it.
 */
#include "StreamProbe.h"

#include <QEvent>
#include <algorithm>
#include <cstdio>

#include "CKorvellDlg.h"
#include "ProcStats.h"
#include "WaveNewSamples.h"

void TimestampsTail::Open(const std::string& strPath) {
    m_strPath = strPath;
    m_nOffset = 0;
    m_strPartial.clear();
    m_nLines = 0;
}

void TimestampsTail::ReadNew(std::deque<Reply>& replies) {
    std::FILE* f = std::fopen(m_strPath.c_str(), "r");
    if (f == nullptr)
        return;  // not written yet
    std::fseek(f, static_cast<long>(m_nOffset), SEEK_SET);
    char buf[65536];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // Bytes of an unfinished line count as read too, because m_strPartial keeps them for the
        // next call.
        m_nOffset += static_cast<long long>(n);
        for (std::size_t i = 0; i < n; ++i) {
            if (buf[i] != '\n') {
                m_strPartial += buf[i];
                continue;
            }
            unsigned long long nNs = 0;
            unsigned nPressure = 0;
            unsigned nSample = 0;
            // A line without three numbers is dropped uncounted; "1500000000 80 1200" becomes 1.5
            // s and sample 1200.
            if (std::sscanf(m_strPartial.c_str(), "%llu %u %u", &nNs, &nPressure, &nSample) == 3) {
                replies.push_back(Reply{static_cast<double>(nNs) * 1e-9, nSample});
                ++m_nLines;
            }
            m_strPartial.clear();
        }
    }
    std::fclose(f);
}

void LatencyHistogram::Add(double dMs) {
    // 12.34 ms goes to bin 123; the extra last bin, 20000, collects 2000 ms and more.
    const int nBin = std::clamp(static_cast<int>(dMs * 10.0), 0, BINS);
    ++m_nBins[static_cast<std::size_t>(nBin)];
    ++m_nCount;
}

double LatencyHistogram::Percentile(double p) const {
    if (m_nCount == 0)
        return 0.0;
    const double dWanted = p * static_cast<double>(m_nCount);
    unsigned long long nSeen = 0;
    for (int i = 0; i <= BINS; ++i) {
        nSeen += m_nBins[static_cast<std::size_t>(i)];
        // The answer is the middle of the bin where the running total reaches p of the count, so
        // bin 123 reads 12.35 ms.
        if (static_cast<double>(nSeen) >= dWanted)
            return (i + 0.5) / 10.0;
    }
    return BINS / 10.0;
}

void LatencyHistogram::Clear() {
    m_nBins.fill(0);
    m_nCount = 0;
}

StreamProbe::StreamProbe(CKorvellDlg& dlg) : m_dlg(dlg), m_view(dlg.GetWaveView()) {
    m_nLastCount = m_view.GetCount();
    // Connected after the window's own receive handler, so it runs once that has parsed.
    QObject::connect(&dlg.GetComm(), &CMSComm::OnComm, &dlg, [this] { OnReceived(); });
}

// m_nLastCount stays, so samples of the earlier line are not counted again, and the totals run on
// across lines.
void StreamProbe::BeginLine(const std::string& strTimestamps) {
    m_tail.Open(strTimestamps);
    m_expected.clear();
    m_pending.clear();
    m_nUnshown = 0;
    m_nLineDelivered = 0;
}

void StreamProbe::SetWindow(bool bOpen) {
    m_bWindow = bOpen;
}

void StreamProbe::OnReceived() {
    m_fresh.clear();
    const int n = AppendNewSamples(m_view, m_nLastCount, m_fresh);
    for (const int nSample : m_fresh) m_pending.push_back(Delivery{nSample, 0.0, m_bWindow});
    m_nUnshown += static_cast<std::size_t>(n);
    m_nDelivered += static_cast<unsigned long long>(n);
    m_nLineDelivered += static_cast<unsigned long long>(n);
}

void StreamProbe::OnShown(double dNow) {
    // A read's own handler may paint before the probe hears of the read: what the paint
    // showed is what the view held when it painted, but for the newest samples a scrolling
    // frame held back.
    OnReceived();
    const std::size_t nHeld =
        std::min(m_nUnshown, static_cast<std::size_t>(m_view.GetUnshownCount()));
    // With 10 pending, 5 unshown and 2 held, entries 7, 6 and 5 are stamped and the last two wait
    // for a later paint.
    for (std::size_t i = nHeld; i < m_nUnshown; ++i)
        m_pending[m_pending.size() - 1 - i].dShown = dNow;
    m_nUnshown = nHeld;
}

void StreamProbe::Match(bool bFinal) {
    m_tail.ReadNew(m_expected);
    // Before the final match an unshown front entry stays queued, since popping it would lose its
    // latency.
    while (!m_pending.empty() && !m_expected.empty() && (bFinal || m_pending.size() > m_nUnshown)) {
        const Delivery d = m_pending.front();
        const TimestampsTail::Reply e = m_expected.front();
        m_pending.pop_front();
        m_expected.pop_front();
        if (d.nSample >= 0 && static_cast<unsigned>(d.nSample) != e.nSample)
            ++m_nMismatched;
        else
            ++m_nMatched;
        if (d.bInWindow && d.dShown > 0.0)
            m_latency.Add(std::max(0.0, (d.dShown - e.dWritten) * 1000.0));
    }
    m_nUnshown = std::min(m_nUnshown, m_pending.size());
    if (bFinal) {
        // The loop has emptied at least one queue, so at most one of these two sums grows.
        m_nMissing += m_expected.size();
        m_nExtra += m_pending.size();
        m_expected.clear();
        m_pending.clear();
        m_nUnshown = 0;
    }
}

void StreamProbe::BeforeEvent(QObject* pReceiver, QEvent* pEvent) {
    if (pReceiver == &m_dlg && pEvent->type() == QEvent::UpdateRequest) {
        m_bInUpdate = true;
        m_bViewPainted = false;
    }
}

void StreamProbe::AfterEvent(QObject* pReceiver, QEvent* pEvent) {
    if (pReceiver == &m_view && pEvent->type() == QEvent::Paint) {
        if (m_bWindow)
            ++m_nWindowPaints;
        if (m_bInUpdate)
            m_bViewPainted = true;  // on screen once the window's backing store is flushed
        else
            OnShown(MonotonicSeconds());
    } else if (pReceiver == &m_dlg && pEvent->type() == QEvent::UpdateRequest) {
        // Paints inside an update request are stamped here, after the handler has flushed them,
        // and several share one time.
        m_bInUpdate = false;
        if (m_bViewPainted)
            OnShown(MonotonicSeconds());
    }
}

bool ProbeApplication::notify(QObject* pReceiver, QEvent* pEvent) {
    if (m_pProbe == nullptr)
        return QApplication::notify(pReceiver, pEvent);
    m_pProbe->BeforeEvent(pReceiver, pEvent);
    const bool bResult = QApplication::notify(pReceiver, pEvent);
    // The receiver may be gone after its handler, so AfterEvent only compares its address.
    m_pProbe->AfterEvent(pReceiver, pEvent);
    return bResult;
}
