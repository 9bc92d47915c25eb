#include "DisplayProbe.h"

#include <QEvent>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "CKorvellDlg.h"

namespace {

std::int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

// Everything is kept in memory and written once at exit, so the probe adds no file
// traffic to the run it watches.
class DisplayProbe {
public:
    explicit DisplayProbe(std::string strPath) : m_strPath(std::move(strPath)) {
        m_deliveries.reserve(1 << 16);
        m_paints.reserve(1 << 12);
    }
    ~DisplayProbe() { Write(); }

    void Before(QObject* pReceiver, QEvent* pEvent) {
        if (m_pDlg == nullptr)
            Attach(pReceiver, pEvent);
        if (pReceiver == m_pDlg && pEvent->type() == QEvent::UpdateRequest) {
            m_bInUpdate = true;
            m_bViewPainted = false;
        }
    }

    void After(QObject* pReceiver, QEvent* pEvent) {
        if (m_pDlg == nullptr)
            return;
        if (pReceiver == m_pView && pEvent->type() == QEvent::Paint) {
            if (m_bInUpdate)
                m_bViewPainted = true;  // on screen once the window's backing store is flushed
            else
                OnShown(MonotonicNs());
        } else if (pReceiver == m_pDlg && pEvent->type() == QEvent::UpdateRequest) {
            m_bInUpdate = false;
            if (m_bViewPainted)
                OnShown(MonotonicNs());
        }
    }

private:
    struct Delivery {
        std::int64_t nShownNs;  // 0 until a flush has shown it
        int nSample;            // -1: no longer in the store when looked at
    };

    // On the window's first show: by then it has connected its own receive handler, which
    // must run before the probe's so the probe sees each read's samples in that read.
    void Attach(QObject* pReceiver, QEvent* pEvent) {
        if (pEvent->type() != QEvent::Show)
            return;
        auto* pDlg = qobject_cast<CKorvellDlg*>(pReceiver);
        if (pDlg == nullptr)
            return;
        m_pDlg = pDlg;
        m_pView = &pDlg->GetWaveView();
        m_bScroll = m_pView->IsScrollMode();
        m_nLastCount = m_pView->GetCount();
        QObject::connect(&pDlg->GetComm(), &CMSComm::OnComm, pDlg, [this] { OnReceived(); });
        QObject::connect(pDlg, &QObject::destroyed, [this] {
            m_pDlg = nullptr;
            m_pView = nullptr;
        });
    }

    void OnReceived() {
        const int nCount = m_pView->GetCount();
        const int nCap = m_pView->GetCapacity();
        m_bScroll = m_pView->IsScrollMode();
        if (nCap <= 0)
            return;
        // The write index moves by one per sample and starts over at the capacity; fewer
        // than a capacity's worth arrive between two receive events.
        const int n = ((nCount - m_nLastCount) % nCap + nCap) % nCap;
        m_nLastCount = nCount;
        if (n == 0)
            return;
        const std::size_t nBase = m_deliveries.size();
        m_deliveries.resize(nBase + static_cast<std::size_t>(n), Delivery{0, -1});
        const bool bRing = m_pView->IsScrollMode() && m_pView->GetStart() != 0;
        const int nShown = std::min(n, bRing ? nCap : nCount);
        for (int j = 0; j < nShown; ++j) {
            int nIndex = nCount - 1 - j;
            if (nIndex < 0)
                nIndex += nCap;
            m_deliveries[nBase + static_cast<std::size_t>(n - 1 - j)].nSample =
                m_pView->GetSample(nIndex);
        }
        m_nUnshown += static_cast<std::size_t>(n);
    }

    void OnShown(std::int64_t nNow) {
        m_paints.push_back(nNow);
        for (std::size_t i = 0; i < m_nUnshown; ++i)
            m_deliveries[m_deliveries.size() - 1 - i].nShownNs = nNow;
        m_nUnshown = 0;
    }

    void Write() const {
        std::FILE* f = std::fopen(m_strPath.c_str(), "w");
        if (f == nullptr) {
            std::perror(m_strPath.c_str());
            return;
        }
        std::fprintf(f, "mode %s\n", m_bScroll ? "scroll" : "page");
        for (const std::int64_t nPaint : m_paints)
            std::fprintf(f, "p %lld\n", static_cast<long long>(nPaint));
        for (const Delivery& d : m_deliveries)
            std::fprintf(f, "d %lld %d\n", static_cast<long long>(d.nShownNs), d.nSample);
        std::fclose(f);
    }

    std::string m_strPath;
    CKorvellDlg* m_pDlg = nullptr;
    CWaveView* m_pView = nullptr;
    bool m_bScroll = false;
    bool m_bInUpdate = false;
    bool m_bViewPainted = false;
    int m_nLastCount = 0;
    std::size_t m_nUnshown = 0;
    std::vector<Delivery> m_deliveries;
    std::vector<std::int64_t> m_paints;
};

CProbedApplication::CProbedApplication(int& argc, char** argv) : QApplication(argc, argv) {
    const QByteArray path = qgetenv("KORVELL_PROBE_FILE");
    if (!path.isEmpty())
        m_pProbe = std::make_unique<DisplayProbe>(path.toStdString());
}

CProbedApplication::~CProbedApplication() = default;

bool CProbedApplication::notify(QObject* pReceiver, QEvent* pEvent) {
    if (!m_pProbe)
        return QApplication::notify(pReceiver, pEvent);
    m_pProbe->Before(pReceiver, pEvent);
    const bool bResult = QApplication::notify(pReceiver, pEvent);
    m_pProbe->After(pReceiver, pEvent);
    return bResult;
}
