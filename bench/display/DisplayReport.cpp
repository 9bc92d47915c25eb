// Pairs what the built program showed (its probe file, KORVELL_PROBE_FILE) with what the
// sensor simulator sent (its --timestamps-file) and prints one line of figures:
//
//   korvell_display_report PROBE TIMESTAMPS WARMUP_SECONDS
//   -> mode=scroll paints_per_s=59.8 moved_pct=99.6 p50_ms=8.7 p99_ms=17.2 delivered=42660
//      valid_sent=42660 lost=0
//
// Every measurement delivered is paired by order and value with a valid reply sent; latency
// runs from the write that finished a reply to the flush that first showed it, for replies
// written after the warm-up. moved_pct is the share of the waveform's paints after the warm-up
// that moved the pixels already shown (scrolling frames); "-" from a program whose probe does
// not say.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "StreamProbe.h"

namespace {

struct Shown {
    long long nShownNs;
    int nSample;
};

struct Paint {
    long long nNs;
    int nMoved;  // 1 moved, 0 painted, -1 not said
};

struct ProbeRecord {
    std::string strMode = "?";
    std::vector<Paint> paints;
    std::vector<Shown> deliveries;
};

bool ReadProbe(const char* pszPath, ProbeRecord& rec) {
    std::FILE* f = std::fopen(pszPath, "r");
    if (f == nullptr)
        return false;
    char line[128];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        long long nNs = 0;
        int nSample = 0;
        int nMoved = -1;
        char mode[16] = {};
        if (std::sscanf(line, "p %lld %d", &nNs, &nMoved) >= 1)
            rec.paints.push_back(Paint{nNs, nMoved});
        else if (std::sscanf(line, "d %lld %d", &nNs, &nSample) == 2)
            rec.deliveries.push_back(Shown{nNs, nSample});
        else if (std::sscanf(line, "mode %15s", mode) == 1)
            rec.strMode = mode;
    }
    std::fclose(f);
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PROBE TIMESTAMPS WARMUP_SECONDS\n", argv[0]);
        return 2;
    }
    ProbeRecord rec;
    if (!ReadProbe(argv[1], rec)) {
        std::fprintf(stderr, "%s: no probe record\n", argv[1]);
        return 1;
    }
    TimestampsTail tail;
    tail.Open(argv[2]);
    std::deque<TimestampsTail::Reply> sent;
    tail.ReadNew(sent);
    const double dWarmUp = std::atof(argv[3]);

    const std::size_t n = std::min(sent.size(), rec.deliveries.size());
    const double dWindowStart = sent.empty() ? 0.0 : sent.front().dWritten + dWarmUp;
    LatencyHistogram latency;
    unsigned long long nMismatched = 0;
    double dLastShown = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Shown& d = rec.deliveries[i];
        if (d.nSample >= 0 && static_cast<unsigned>(d.nSample) != sent[i].nSample)
            ++nMismatched;
        if (d.nShownNs <= 0)
            continue;
        const double dShown = static_cast<double>(d.nShownNs) * 1e-9;
        dLastShown = std::max(dLastShown, dShown);
        if (sent[i].dWritten >= dWindowStart)
            latency.Add(std::max(0.0, (dShown - sent[i].dWritten) * 1000.0));
    }
    const std::size_t nMissing = sent.size() - n;
    const std::size_t nExtra = rec.deliveries.size() - n;

    long long nPaints = 0;
    long long nMoved = 0;
    bool bMovedSaid = true;
    for (const Paint& paint : rec.paints) {
        const double dPaint = static_cast<double>(paint.nNs) * 1e-9;
        if (dPaint < dWindowStart || dPaint > dLastShown)
            continue;
        ++nPaints;
        nMoved += paint.nMoved == 1 ? 1 : 0;
        bMovedSaid = bMovedSaid && paint.nMoved >= 0;
    }
    const double dWindow = dLastShown - dWindowStart;
    const double dPaintsPerSecond = dWindow > 0 ? static_cast<double>(nPaints) / dWindow : 0.0;
    char moved[16] = "-";
    if (bMovedSaid && nPaints > 0)
        std::snprintf(moved, sizeof moved, "%.1f",
                      100.0 * static_cast<double>(nMoved) / static_cast<double>(nPaints));

    std::printf(
        "mode=%s paints_per_s=%.1f moved_pct=%s p50_ms=%.1f p99_ms=%.1f delivered=%zu "
        "valid_sent=%lld lost=%llu\n",
        rec.strMode.c_str(), dPaintsPerSecond, moved, latency.Percentile(0.50),
        latency.Percentile(0.99), rec.deliveries.size(), static_cast<long long>(sent.size()),
        nMismatched + nMissing + nExtra);
    return 0;
}
