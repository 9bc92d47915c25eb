// The real main window, offscreen, on the sensor simulator at the full line rate (2,844 data
// replies per second): CPU, peak memory, repaints of the waveform view, latency from a
// reply's last byte written to the paint that shows it, and replies delivered against sent.
//
//   korvell_bench_stream [--seconds=N] [--sim=PATH] [--record=DIR]
//                        [benchmark flags, e.g. --benchmark_filter]
//
// --record=DIR records every run into DIR (CSV as the data arrives, EDF+ at the stop), so the
// cost of recording is the difference from a run without it.
//
// Each run prints a table row after the benchmark report; scripts/bench-stream.sh runs every
// row in a fresh process so peak memory is the run's own.
#include <benchmark/benchmark.h>

#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CKorvellDlg.h"
#include "ProcStats.h"
#include "SimProcess.h"
#include "StreamProbe.h"
#include "StreamSession.h"

namespace {

constexpr double LATENCY_P99_MAX_MS = 20.0;
constexpr double PEAK_RSS_MAX_MB = 80.0;
// One paint per 16 ms frame, with a little room for the timer's own jitter.
constexpr double PAINTS_PER_SECOND_MAX = 1000.0 / 16.0 + 1.0;
// Streamed before the measuring window opens, so the cost of starting up stays out of the CPU and
// paint figures.
constexpr std::chrono::seconds WARM_UP{2};

struct StreamConfig {
    bool bScroll;
    int nZoomX;
    int nWrites;
    double dCpuMax;  // % of one core; 0: no target for this row
};

// Both view modes, each at two zooms and two write rates. Only three rows carry a CPU target; the
// others are still held to the loss, paint, latency and memory limits.
const StreamConfig CONFIGS[] = {
    {false, 60, 100, 5.0}, {false, 60, 1000, 0.0}, {false, 10, 100, 0.0}, {false, 10, 1000, 0.0},
    {true, 60, 100, 8.0},  {true, 60, 1000, 0.0},  {true, 10, 100, 0.0},  {true, 10, 1000, 15.0},
};

// RunStream fills this and Judge adds to misses. When strError is set the figures are not judged,
// since some may still be zero.
struct StreamResult {
    double dCpuPercent = 0;
    double dPeakRssMb = 0;
    double dPaintsPerSecond = 0;
    double dP50Ms = 0;
    double dP99Ms = 0;
    unsigned long long nDelivered = 0;
    unsigned long long nValidSent = 0;
    unsigned long long nLost = 0;  // sent but missing, doubled or altered
    // Due but never sent: the simulator drops replies when it falls behind the line itself.
    unsigned long long nSkipped = 0;
    std::string strError;
    std::vector<std::string> misses;
};

int g_nSeconds = 20;
std::string g_strSim = KORVELL_SIM_PATH;
std::string g_strRecordDir;  // empty: no recording
// Rows are held back here so that the table comes out in one piece after the library's own report.
std::vector<std::string> g_rows;
// Cleared by a row with an error or a missed target, and never set again; it decides the exit
// status.
bool g_bAllMet = true;

// The first configuration gives "page/zoom60/writes100"; main puts "Stream/" before it, and that
// is the name a benchmark filter has to match.
std::string Name(const StreamConfig& c) {
    return std::string(c.bScroll ? "scroll" : "page") + "/zoom" + std::to_string(c.nZoomX) +
           "/writes" + std::to_string(c.nWrites);
}

// Adds one text to r.misses for each limit exceeded, so one row can report several; a figure equal
// to its limit passes.
void Judge(const StreamConfig& c, StreamResult& r) {
    char text[96];
    // nLost comes from the probe and nValidSent from the simulator's counters, so a disagreement
    // between the two is a miss even when nLost is 0.
    if (r.nLost > 0 || r.nDelivered != r.nValidSent) {
        std::snprintf(text, sizeof text, "%llu of %llu valid replies lost", r.nLost, r.nValidSent);
        r.misses.emplace_back(text);
    }
    // The limit works out at 62.5 + 1 = 63.5 paints per second.
    if (r.dPaintsPerSecond > PAINTS_PER_SECOND_MAX) {
        std::snprintf(text, sizeof text, "%.0f paints/s, more than one per frame",
                      r.dPaintsPerSecond);
        r.misses.emplace_back(text);
    }
    if (c.dCpuMax > 0 && r.dCpuPercent > c.dCpuMax) {
        std::snprintf(text, sizeof text, "CPU %.1f %% > %.0f %%", r.dCpuPercent, c.dCpuMax);
        r.misses.emplace_back(text);
    }
    if (r.dP99Ms > LATENCY_P99_MAX_MS) {
        std::snprintf(text, sizeof text, "p99 latency %.1f ms > %.0f ms", r.dP99Ms,
                      LATENCY_P99_MAX_MS);
        r.misses.emplace_back(text);
    }
    if (r.dPeakRssMb > PEAK_RSS_MAX_MB) {
        std::snprintf(text, sizeof text, "peak RSS %.1f MB > %.0f MB", r.dPeakRssMb,
                      PEAK_RSS_MAX_MB);
        r.misses.emplace_back(text);
    }
}

// Builds the window, probe, session and simulator anew for each run. If the simulator or the port
// does not start, it returns early with strError set and the figures at zero.
StreamResult RunStream(const StreamConfig& c) {
    StreamResult r;
    // The cast holds only because main creates a ProbeApplication as the application object.
    auto* pApp = static_cast<ProbeApplication*>(QCoreApplication::instance());
    CKorvellDlg dlg;
    dlg.CreateAndInit();
    if (!g_strRecordDir.empty()) {
        dlg.GetRecorder().SetFolder(QString::fromStdString(g_strRecordDir));
        dlg.GetRecorder().SetEnabled(true);
    }
    dlg.show();
    RunEventLoop(std::chrono::milliseconds(200));
    SetUpWaveView(dlg, c.bScroll, c.nZoomX);

    StreamProbe probe(dlg);
    pApp->SetProbe(&probe);
    StreamSession session(dlg);
    SimProcess sim;
    const std::vector<std::string> args = {"--rate", std::to_string(LINE_RATE_REPLIES),
                                           "--writes-per-second", std::to_string(c.nWrites)};
    // The order matters: the session opens the path that the simulator printed while starting, and
    // the second step is skipped when the first fails.
    if (!sim.Start(g_strSim, args, r.strError) || !session.Open(sim.Path(), r.strError)) {
        // The probe is a local of this function, so the application must let go of its pointer
        // before each return.
        pApp->SetProbe(nullptr);
        return r;
    }
    probe.BeginLine(sim.TimestampsPath());
    QTimer matchTimer;
    QObject::connect(&matchTimer, &QTimer::timeout, [&probe] { probe.Match(false); });
    // Matches during the run, whenever the event loop is turning, rather than leaving all the
    // pairing to the end.
    matchTimer.start(250);

    if (session.Start(r.strError)) {
        RunEventLoop(WARM_UP);
        // CPU and clock are read just before the window opens and again just after it closes.
        // Dividing by the measured span rather than g_nSeconds allows for an event loop that
        // returns late: 1.0 s of CPU over 20 s is 5 %.
        const double dCpu0 = ProcessCpuSeconds();
        const double dT0 = MonotonicSeconds();
        probe.SetWindow(true);
        RunEventLoop(std::chrono::seconds(g_nSeconds));
        probe.SetWindow(false);
        const double dSpan = MonotonicSeconds() - dT0;
        r.dCpuPercent = 100.0 * (ProcessCpuSeconds() - dCpu0) / dSpan;
        r.dPaintsPerSecond = static_cast<double>(probe.WindowPaints()) / dSpan;
        session.Stop(r.strError);
    }
    matchTimer.stop();
    // The simulator has to be finished before the last match and before Counters, because it
    // writes its counters on exit.
    sim.Stop(SIGTERM, std::chrono::seconds(3));
    probe.Match(true);
    session.Close();
    pApp->SetProbe(nullptr);

    const auto counters = sim.Counters();
    // A missing counter reads as 0; a file with no counters at all is turned into an error further
    // down.
    const auto Counter = [&counters](const char* key) {
        const auto it = counters.find(key);
        return it == counters.end() ? 0ULL : it->second;
    };
    // The peak covers the whole life of the process and does not fall between runs, so a later row
    // in the same process reports at least the peak of the earlier ones.
    r.dPeakRssMb = static_cast<double>(PeakResidentKb()) / 1024.0;
    r.dP50Ms = probe.Latency().Percentile(0.50);
    r.dP99Ms = probe.Latency().Percentile(0.99);
    r.nDelivered = probe.Delivered();
    r.nValidSent = Counter("valid_replies_sent");
    r.nLost = probe.Missing() + probe.Mismatched() + probe.Extra();
    r.nSkipped = Counter("data_replies_skipped");
    if (r.nLost > 0)
        std::fprintf(stderr, "lost: %llu never delivered, %llu altered, %llu extra\n",
                     probe.Missing(), probe.Mismatched(), probe.Extra());
    // An error from an earlier step is kept, as it lies closer to the cause.
    if (counters.empty() && r.strError.empty())
        r.strError = "the simulator wrote no counters";
    return r;
}

// main registers this with one iteration, so the loop body runs once for each row. The time
// reported is the nominal window length, without set-up and warm-up.
void BM_Stream(benchmark::State& state, StreamConfig c) {
    StreamResult r;
    for (auto _ : state) {
        r = RunStream(c);
        state.SetIterationTime(g_nSeconds);
    }
    if (r.strError.empty())
        Judge(c, r);
    state.counters["cpu_pct"] = r.dCpuPercent;
    state.counters["peak_rss_MB"] = r.dPeakRssMb;
    state.counters["paints_per_s"] = r.dPaintsPerSecond;
    state.counters["lat_p50_ms"] = r.dP50Ms;
    state.counters["lat_p99_ms"] = r.dP99Ms;
    state.counters["delivered"] = static_cast<double>(r.nDelivered);
    state.counters["valid_sent"] = static_cast<double>(r.nValidSent);
    state.counters["lost"] = static_cast<double>(r.nLost);
    state.counters["sim_skipped"] = static_cast<double>(r.nSkipped);

    std::string strVerdict = "ok";
    if (!r.strError.empty()) {
        strVerdict = "error: " + r.strError;
    } else if (!r.misses.empty()) {
        strVerdict = "MISSED:";
        for (const std::string& m : r.misses) strVerdict += " " + m + ";";
    }
    // Replies skipped by the simulator are looked at only after this test, so they are noted in
    // the row but do not fail it.
    if (strVerdict != "ok") {
        g_bAllMet = false;
        state.SetLabel(strVerdict);
    } else if (r.nSkipped > 0) {
        strVerdict = "ok (simulator skipped " + std::to_string(r.nSkipped) + ")";
    }
    char row[512];
    // snprintf cuts the row at 511 characters, so a long error text is shortened in the table
    // while the label above keeps it whole.
    std::snprintf(
        row, sizeof row,
        "| %-10s | %4d | %5d | %5.1f | %6.1f | %6.1f | %6.1f | %6.1f | %6llu / %-6llu | %s |",
        (std::string(c.bScroll ? "scroll" : "page") + (g_strRecordDir.empty() ? "" : "+rec"))
            .c_str(),
        c.nZoomX == 60 ? 1336 : 6800, c.nWrites, r.dCpuPercent, r.dPeakRssMb, r.dPaintsPerSecond,
        r.dP50Ms, r.dP99Ms, r.nDelivered, r.nValidSent, strVerdict.c_str());
    g_rows.emplace_back(row);
}

// Takes the harness's own flags out of argv, leaving the benchmark library's.
void TakeOwnFlags(int& argc, char** argv) {
    // Starts at 1 to keep the program name. Arguments left for the library move down over the ones
    // taken: with "--seconds=5 --benchmark_filter=page", argc goes from 3 to 2 and the filter
    // lands in argv[1].
    int nOut = 1;
    for (int i = 1; i < argc; ++i) {
        // atoi gives 0 for text that is not a number, which the lower bound raises to one second.
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            g_nSeconds = std::max(1, std::atoi(argv[i] + 10));
        else if (std::strncmp(argv[i], "--sim=", 6) == 0)
            g_strSim = argv[i] + 6;
        else if (std::strncmp(argv[i], "--record=", 9) == 0)
            g_strRecordDir = argv[i] + 9;
        else
            argv[nOut++] = argv[i];
    }
    argc = nOut;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before the application object is built, which is when Qt picks its platform
    // plugin; a value given by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must come before the benchmark library sees argv, since ReportUnrecognizedArguments below
    // would reject these flags and end the program with 2.
    TakeOwnFlags(argc, argv);
    ProbeApplication app(argc, argv);
    for (const StreamConfig& c : CONFIGS) {
        benchmark::RegisterBenchmark(("Stream/" + Name(c)).c_str(), BM_Stream, c)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // No row exists when no benchmark ran, for example when the filter matches nothing; the table
    // heading is then left out.
    if (g_rows.empty())
        return g_bAllMet ? 0 : 1;
    std::printf(
        "\n| mode   | span | writes/s | CPU %% | peak RSS MB | paints/s | p50 ms | p99 ms "
        "| delivered / valid sent | verdict |\n");
    for (const std::string& row : g_rows) std::printf("%s\n", row.c_str());
    return g_bAllMet ? 0 : 1;
}
