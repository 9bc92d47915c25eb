// Soak and fault run of the real main window (offscreen, in-process) on the sensor simulator:
//   1. the line rate with noise, bad checksums and split frames: every valid reply delivered
//      exactly once, memory flat;
//   2. a burst of more than 20,480 bytes waiting in the serial control at once: nothing lost;
//   3. unplug and replug cycles: the port closes by itself at once, the program is back to
//      idle within a second (a half second above the limit is measured once more, since the
//      machine can stall), and the next open streams again.
// Prints one line per phase and exits non-zero when any check fails.
//
//   korvell_soak [--seconds=N] [--cycles=N] [--sim=PATH]
#include <QTimer>
#include <algorithm>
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

using namespace std::chrono_literals;

constexpr long RSS_GROWTH_MAX_KB = 1024;
constexpr int BURST_MIN_BYTES = 20480;
constexpr double IDLE_CPU_MAX_PERCENT = 2.0;

struct SoakOptions {
    int nSeconds = 60;
    int nCycles = 20;
    std::string strSim = KORVELL_SIM_PATH;
};

std::vector<std::string> StreamArgs(std::initializer_list<std::string> extra) {
    std::vector<std::string> args = {"--rate", std::to_string(LINE_RATE_REPLIES),
                                     "--writes-per-second", "100"};
    args.insert(args.end(), extra);
    return args;
}

// This process's CPU over the given time, with its event loop running, in percent of a core.
double CpuPercentOver(std::chrono::milliseconds duration) {
    const double dCpu0 = ProcessCpuSecondsFine();
    const double dT0 = MonotonicSeconds();
    RunEventLoop(duration);
    return 100.0 * (ProcessCpuSecondsFine() - dCpu0) / (MonotonicSeconds() - dT0);
}

unsigned long long Counter(const SimProcess& sim, const char* key) {
    const auto counters = sim.Counters();
    const auto it = counters.find(key);
    return it == counters.end() ? 0ULL : it->second;
}

class Soak {
public:
    Soak(CKorvellDlg& dlg, StreamProbe& probe, const SoakOptions& opt)
        : m_dlg(dlg), m_probe(probe), m_opt(opt), m_session(dlg) {
        QObject::connect(&m_matchTimer, &QTimer::timeout, [this] { m_probe.Match(false); });
        m_matchTimer.start(250);
    }

    bool Faults();
    bool Burst();
    bool UnplugCycles();

private:
    bool StartLine(SimProcess& sim, const std::vector<std::string>& args);
    // Stops the stream and the simulator and pairs every delivery with what was sent.
    bool FinishLine(SimProcess& sim, const char* phase);
    bool Fail(const char* phase, const std::string& why) {
        std::printf("soak: %s: FAILED: %s\n", phase, why.c_str());
        return false;
    }

    CKorvellDlg& m_dlg;
    StreamProbe& m_probe;
    const SoakOptions& m_opt;
    StreamSession m_session;
    QTimer m_matchTimer;
    std::string m_strError;
};

bool Soak::StartLine(SimProcess& sim, const std::vector<std::string>& args) {
    m_strError.clear();
    if (!sim.Start(m_opt.strSim, args, m_strError))
        return false;
    m_probe.BeginLine(sim.TimestampsPath());
    return m_session.Open(sim.Path(), m_strError) && m_session.Start(m_strError);
}

bool Soak::FinishLine(SimProcess& sim, const char* phase) {
    const unsigned long long nMissing = m_probe.Missing();
    const unsigned long long nAltered = m_probe.Mismatched();
    const unsigned long long nExtra = m_probe.Extra();
    const bool bStopped = m_session.Stop(m_strError);
    sim.Stop(SIGTERM, 3s);
    m_probe.Match(true);
    m_session.Close();
    if (!bStopped)
        return Fail(phase, m_strError);
    const unsigned long long nValid = Counter(sim, "valid_replies_sent");
    const unsigned long long nLost = m_probe.Missing() - nMissing;
    const unsigned long long nBad = m_probe.Mismatched() - nAltered;
    const unsigned long long nDoubled = m_probe.Extra() - nExtra;
    std::printf(
        "soak: %s: %llu valid replies sent (%llu bad checksums, %llu noise bytes), "
        "%llu delivered: %llu lost, %llu altered, %llu extra\n",
        phase, nValid, Counter(sim, "bad_checksums"), Counter(sim, "noise_bytes"),
        m_probe.LineDelivered(), nLost, nBad, nDoubled);
    if (nValid == 0 || m_probe.LineDelivered() != nValid || nLost + nBad + nDoubled > 0)
        return Fail(phase, "not every valid reply was delivered exactly once");
    return true;
}

bool Soak::Faults() {
    const char* phase = "faults";
    SetUpWaveView(m_dlg, false, 60);
    SimProcess sim;
    if (!StartLine(sim, StreamArgs({"--noise", "0.01", "--bad-checksum", "0.01", "--split"})))
        return Fail(phase, m_strError);
    // Memory once everything has been touched, then at every second to the end. The analysis
    // makes its detector, rings of a few seconds at the line rate, once the clock has fitted
    // the rate: two seconds in, later on a loaded machine.
    const int nWarmUp = std::clamp(m_opt.nSeconds / 5, 4, 10);
    RunEventLoop(std::chrono::seconds(nWarmUp));
    const long nBaseKb = ResidentKb();
    long nHighKb = nBaseKb;
    QTimer rssTimer;
    QObject::connect(&rssTimer, &QTimer::timeout,
                     [&nHighKb] { nHighKb = std::max(nHighKb, ResidentKb()); });
    rssTimer.start(1000);
    RunEventLoop(std::chrono::seconds(std::max(1, m_opt.nSeconds - nWarmUp)));
    rssTimer.stop();
    const long nEndKb = ResidentKb();
    nHighKb = std::max(nHighKb, nEndKb);
    std::printf(
        "soak: %s: %d s at %d replies/s, resident %.1f MB after %d s, at most %.1f MB, "
        "%.1f MB at the end\n",
        phase, m_opt.nSeconds, LINE_RATE_REPLIES, nBaseKb / 1024.0, nWarmUp, nHighKb / 1024.0,
        nEndKb / 1024.0);
    bool bOk = FinishLine(sim, phase);
    if (nHighKb - nBaseKb > RSS_GROWTH_MAX_KB)
        bOk = Fail(phase, "memory grew by " + std::to_string(nHighKb - nBaseKb) + " kB");
    return bOk;
}

bool Soak::Burst() {
    const char* phase = "burst";
    // A store as wide as it gets, so a whole burst stays on view and can be checked.
    SetUpWaveView(m_dlg, true, 10);
    SimProcess sim;
    if (!StartLine(sim, StreamArgs({})))
        return Fail(phase, m_strError);
    RunEventLoop(1s);
    // The receive handler held off, as a busy event loop would: the control keeps reading
    // the port, and the bytes pile up in it.
    CMSComm& comm = m_dlg.GetComm();
    comm.blockSignals(true);
    RunEventLoop(1200ms);  // about 30 kB at the line rate
    const int nWaiting = comm.GetInBufferCount();
    comm.blockSignals(false);
    RunEventLoop(1s);
    std::printf("soak: %s: %d bytes waited in the serial control at once\n", phase, nWaiting);
    bool bOk = FinishLine(sim, phase);
    if (nWaiting <= BURST_MIN_BYTES)
        bOk = Fail(phase, "the burst was not larger than the receive ring");
    SetUpWaveView(m_dlg, false, 60);
    return bOk;
}

bool Soak::UnplugCycles() {
    const char* phase = "unplug";
    double dWorstIdle = 0.0;
    double dWorstClose = 0.0;
    int nLookedAgain = 0;
    double dWorstAgain = 0.0;
    unsigned long long nLostAtUnplug = 0;
    for (int i = 1; i <= m_opt.nCycles; ++i) {
        SimProcess sim;
        // Dropped after the 500 ms the open waits and a few hundred ms of stream.
        if (!StartLine(sim, StreamArgs({"--drop-after", "0.9"})))
            return Fail(phase, "cycle " + std::to_string(i) + ": " + m_strError);
        if (!RunUntil([&sim] { return sim.WaitExit(0ms); }, 5s))
            return Fail(phase, "cycle " + std::to_string(i) + ": the line did not drop");
        const double dDropped = MonotonicSeconds();
        if (!RunUntil([this] { return !m_dlg.GetComm().GetPortOpen(); }, 1s))
            return Fail(phase, "cycle " + std::to_string(i) + ": the port stayed open");
        dWorstClose = std::max(dWorstClose, MonotonicSeconds() - dDropped);
        RunEventLoop(500ms);
        const double dIdle = CpuPercentOver(500ms);
        dWorstIdle = std::max(dWorstIdle, dIdle);
        double dAgain = 0.0;
        if (dIdle > IDLE_CPU_MAX_PERCENT) {
            // One window can catch a stall of the machine rather than work of the program (a
            // page fault that waits for reclaim, a descheduled CPU); a program still busy
            // after an unplug is just as busy in the next window.
            ++nLookedAgain;
            dAgain = CpuPercentOver(500ms);
            dWorstAgain = std::max(dWorstAgain, dAgain);
        }

        m_probe.Match(true);
        const unsigned long long nValid = Counter(sim, "valid_replies_sent");
        if (m_probe.LineDelivered() == 0 || m_probe.LineDelivered() > nValid)
            return Fail(phase, "cycle " + std::to_string(i) + ": " +
                                   std::to_string(m_probe.LineDelivered()) + " delivered of " +
                                   std::to_string(nValid) + " sent");
        nLostAtUnplug += nValid - m_probe.LineDelivered();
        if (dAgain > IDLE_CPU_MAX_PERCENT)
            return Fail(phase, "cycle " + std::to_string(i) + ": " + std::to_string(dIdle) +
                                   " % CPU from 0.5 to 1 s after the unplug, " +
                                   std::to_string(dAgain) + " % from 1 to 1.5 s");
    }
    std::printf(
        "soak: %s: %d cycles; port closed at most %.0f ms after the line dropped, "
        "CPU at most %.2f %% from 0.5 to 1 s after; %llu replies in flight lost at "
        "unplugs\n",
        phase, m_opt.nCycles, dWorstClose * 1000.0, dWorstIdle, nLostAtUnplug);
    if (nLookedAgain > 0)
        std::printf(
            "soak: %s: %d cycles above %.0f %% from 0.5 to 1 s, at most %.2f %% in the "
            "half second after\n",
            phase, nLookedAgain, IDLE_CPU_MAX_PERCENT, dWorstAgain);
    return true;
}

bool TakeFlag(const char* arg, const char* name, std::string& value) {
    const std::size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0 || arg[n] != '=')
        return false;
    value = arg + n + 1;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    SoakOptions opt;
    for (int i = 1; i < argc; ++i) {
        std::string value;
        if (TakeFlag(argv[i], "--seconds", value)) {
            opt.nSeconds = std::max(3, std::atoi(value.c_str()));
        } else if (TakeFlag(argv[i], "--cycles", value)) {
            opt.nCycles = std::max(1, std::atoi(value.c_str()));
        } else if (TakeFlag(argv[i], "--sim", value)) {
            opt.strSim = value;
        } else {
            std::fprintf(stderr, "usage: korvell_soak [--seconds=N] [--cycles=N] [--sim=PATH]\n");
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ProbeApplication app(argc, argv);
    CKorvellDlg dlg;
    dlg.CreateAndInit();
    dlg.show();
    RunEventLoop(200ms);
    StreamProbe probe(dlg);
    app.SetProbe(&probe);

    Soak soak(dlg, probe, opt);
    // Unplugs first: the streams after them show the port still opens and delivers.
    bool bOk = soak.UnplugCycles();
    bOk = soak.Faults() && bOk;
    bOk = soak.Burst() && bOk;
    app.SetProbe(nullptr);
    std::printf("soak: %s\n", bOk ? "passed" : "FAILED");
    return bOk ? 0 : 1;
}
