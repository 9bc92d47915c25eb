#include "DisplayProbe.h"

#include <QEvent>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "CKorvellDlg.h"
#include "WaveNewSamples.h"

namespace {

std::int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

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
    struct Paint {
        std::int64_t nNs;
        bool bMoved;  // a scrolling frame that moved what the window showed
    };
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
        m_bScroll = m_pView->IsScrollMode();
        m_fresh.clear();
        if (AppendNewSamples(*m_pView, m_nLastCount, m_fresh) == 0)
            return;
        for (const int nSample : m_fresh) m_deliveries.push_back(Delivery{0, nSample});
        m_nUnshown += m_fresh.size();
    }

    void OnShown(std::int64_t nNow) {
        // A read's own handler may paint before this probe hears of the read: what the
        // paint showed is what the view held when it painted, but for the newest samples a
        // scrolling frame held back.
        OnReceived();
        m_paints.push_back(Paint{nNow, m_pView->LastPaintMoved()});
        const std::size_t nHeld =
            std::min(m_nUnshown, static_cast<std::size_t>(m_pView->GetUnshownCount()));
        for (std::size_t i = nHeld; i < m_nUnshown; ++i)
            m_deliveries[m_deliveries.size() - 1 - i].nShownNs = nNow;
        m_nUnshown = nHeld;
    }

    void Write() const {
        std::FILE* f = std::fopen(m_strPath.c_str(), "w");
        if (f == nullptr) {
            std::perror(m_strPath.c_str());
            return;
        }
        std::fprintf(f, "mode %s\n", m_bScroll ? "scroll" : "page");
        for (const Paint& paint : m_paints)
            std::fprintf(f, "p %lld %d\n", static_cast<long long>(paint.nNs), paint.bMoved ? 1 : 0);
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
    std::vector<int> m_fresh;  // the samples of one receive event
    std::size_t m_nUnshown = 0;
    std::vector<Delivery> m_deliveries;
    std::vector<Paint> m_paints;
};

class CProbedApplication : public QApplication {
public:
    CProbedApplication(int& argc, char** argv, const std::string& strPath)
        : QApplication(argc, argv), m_probe(strPath) {}

    bool notify(QObject* pReceiver, QEvent* pEvent) override {
        m_probe.Before(pReceiver, pEvent);
        const bool bResult = QApplication::notify(pReceiver, pEvent);
        m_probe.After(pReceiver, pEvent);
        return bResult;
    }

private:
    DisplayProbe m_probe;
};

}  // namespace

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
    const QByteArray path = qgetenv("KORVELL_PROBE_FILE");
    if (path.isEmpty())
        return std::make_unique<QApplication>(argc, argv);
    return std::make_unique<CProbedApplication>(argc, argv, path.toStdString());
}
