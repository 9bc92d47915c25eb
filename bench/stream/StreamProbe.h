// Watches the real main window on a live stream: what it delivered, when the view showed it.
#pragma once

#include <QApplication>
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class CKorvellDlg;
class CWaveView;

// The simulator's record of each valid data reply, read while it grows: one line per reply,
// "<CLOCK_MONOTONIC ns when its last byte was written> <pressure> <sample>", in sending order.
class TimestampsTail {
public:
    struct Reply {
        double dWritten;
        unsigned nSample;
    };
    void Open(const std::string& strPath);
    // Appends the complete lines written since the last call.
    void ReadNew(std::deque<Reply>& replies);
    unsigned long long LinesRead() const { return m_nLines; }

private:
    std::string m_strPath;
    long long m_nOffset = 0;
    std::string m_strPartial;
    unsigned long long m_nLines = 0;
};

// Latencies in 0.1 ms bins up to 2 s, so a long run keeps constant memory.
class LatencyHistogram {
public:
    void Add(double dMs);
    double Percentile(double p) const;
    unsigned long long Count() const { return m_nCount; }
    void Clear();

private:
    static constexpr int BINS = 20000;
    std::array<unsigned, BINS + 1> m_nBins{};
    unsigned long long m_nCount = 0;
};

// Counts measurements the window delivered (from the waveform store's write index, which
// moves by one per sample), keeps the newest values the store still shows, and pairs each
// with the simulator's record of the same reply by order: a lost, doubled or altered
// measurement breaks the pairing and is counted. A measurement is on screen when the first
// repaint of the view after it has been flushed.
class StreamProbe {
public:
    explicit StreamProbe(CKorvellDlg& dlg);

    // A new line (simulator): the pairing starts again from its first reply.
    void BeginLine(const std::string& strTimestamps);
    // Pairs whatever both sides have; bFinal: the simulator has exited, its record is whole.
    void Match(bool bFinal);

    // Latency and repaints are counted only inside a window.
    void SetWindow(bool bOpen);

    unsigned long long Delivered() const { return m_nDelivered; }
    unsigned long long LineDelivered() const { return m_nLineDelivered; }
    unsigned long long Matched() const { return m_nMatched; }
    unsigned long long Mismatched() const { return m_nMismatched; }
    // After a final match: replies recorded but never delivered, and deliveries beyond them.
    unsigned long long Missing() const { return m_nMissing; }
    unsigned long long Extra() const { return m_nExtra; }
    unsigned long long WindowPaints() const { return m_nWindowPaints; }
    const LatencyHistogram& Latency() const { return m_latency; }

    // Called by ProbeApplication around every event.
    void BeforeEvent(QObject* pReceiver, QEvent* pEvent);
    void AfterEvent(QObject* pReceiver, QEvent* pEvent);

private:
    struct Delivery {
        int nSample;    // -1: no longer in the store when looked at
        double dShown;  // 0 until a repaint has shown it
        bool bInWindow;
    };
    void OnReceived();
    void OnShown(double dNow);

    CKorvellDlg& m_dlg;
    CWaveView& m_view;
    TimestampsTail m_tail;
    std::deque<TimestampsTail::Reply> m_expected;
    std::deque<Delivery> m_pending;
    std::size_t m_nUnshown = 0;  // the newest entries of m_pending not yet on screen
    int m_nLastCount = 0;
    std::vector<int> m_fresh;  // the samples of one receive event
    bool m_bWindow = false;
    bool m_bInUpdate = false;
    bool m_bViewPainted = false;
    unsigned long long m_nDelivered = 0;
    unsigned long long m_nLineDelivered = 0;
    unsigned long long m_nMatched = 0;
    unsigned long long m_nMismatched = 0;
    unsigned long long m_nMissing = 0;
    unsigned long long m_nExtra = 0;
    unsigned long long m_nWindowPaints = 0;
    LatencyHistogram m_latency;
};

// The application object of a stream harness: lets the probe see events before and after
// their handlers, which is how it knows when a paint has finished.
class ProbeApplication : public QApplication {
public:
    using QApplication::QApplication;
    void SetProbe(StreamProbe* pProbe) { m_pProbe = pProbe; }
    bool notify(QObject* pReceiver, QEvent* pEvent) override;

private:
    StreamProbe* m_pProbe = nullptr;
};
