// korvell-sensor-sim: plays an SV-4405 pulse sensor on a pseudo-terminal or a serial device.
#include <signal.h>

#include <cstdio>
#include <string>

#include "KorvellVersion.h"
#include "MonoClock.h"
#include "ReplaySource.h"
#include "ReplyLog.h"
#include "SimCounters.h"
#include "SimLine.h"
#include "SimOptions.h"
#include "SimRunner.h"
#include "TruthLog.h"

namespace {

// The handlers only set flags, as little else is allowed inside one; sig_atomic_t makes the store
// indivisible and volatile forces a fresh read.
volatile std::sig_atomic_t g_nStop = 0;
volatile std::sig_atomic_t g_nHold = 0;

void OnStopSignal(int) {
    g_nStop = 1;
}

void OnHoldSignal(int) {
    g_nHold = 1;
}

// SIGINT, SIGTERM and SIGUSR1 are held back except while the loop waits, so a signal can never
// slip in between the check of a flag and the wait, nor between a write and its record.
void InstallSignals(sigset_t& waitMask) {
    sigset_t block;
    sigemptyset(&block);
    for (const int nSignal : {SIGINT, SIGTERM, SIGUSR1}) sigaddset(&block, nSignal);
    sigprocmask(SIG_BLOCK, &block, &waitMask);
    // waitMask starts as the mask the process inherited, which may already block these signals;
    // taking them out lets each of them end a wait that uses it.
    for (const int nSignal : {SIGINT, SIGTERM, SIGUSR1}) sigdelset(&waitMask, nSignal);

    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sa.sa_handler = OnHoldSignal;
    sigaction(SIGUSR1, &sa, nullptr);
    // Writing to a pipe whose reader has gone then fails with EPIPE instead of ending the process
    // before its counters are printed.
    signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
    SimOptions opt;
    std::string strError;
    if (!ParseOptions(argc, argv, opt, strError)) {
        std::fprintf(stderr, "korvell-sensor-sim: %s\nTry --help.\n", strError.c_str());
        return 2;
    }
    if (opt.bHelp) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (opt.bVersion) {
        std::puts("korvell-sensor-sim " KORVELL_VERSION);
        return 0;
    }
    // Kept for the message, because the cap may overwrite opt.dRate.
    const double dAsked = opt.dRate;
    if (CapRateToLine(opt))
        std::fprintf(stderr,
                     "korvell-sensor-sim: --rate %g is more than 256000 baud 8N1 carries; "
                     "capped at %d data replies per second\n",
                     dAsked, LINE_RATE_REPLIES);

    ReplaySource replay;
    // Loaded before a line is opened, so a recording that fails to load ends with status 2 and no
    // path printed. A warning is printed even then.
    if (!opt.strReplay.empty()) {
        std::string strWarning;
        const bool bLoaded = replay.Load(opt.strReplay, opt.bLoop, strError, strWarning);
        if (!strWarning.empty())
            std::fprintf(stderr, "korvell-sensor-sim: %s: warning: %s\n", opt.strReplay.c_str(),
                         strWarning.c_str());
        if (!bLoaded) {
            std::fprintf(stderr, "korvell-sensor-sim: %s: %s\n", opt.strReplay.c_str(),
                         strError.c_str());
            return 2;
        }
    }

    sigset_t waitMask;
    // Blocking starts before the line exists: a SIGINT during the setup below stays pending
    // instead of cutting it short.
    InstallSignals(waitMask);

    SimLine line;
    const bool bOpen = opt.strDevice.empty() ? line.CreatePseudoTerminal(opt.strLink, strError)
                                             : line.OpenDevice(opt.strDevice, strError);
    if (!bOpen) {
        std::fprintf(stderr, "korvell-sensor-sim: %s\n", strError.c_str());
        return 1;
    }
    // Flushed because stdout into a pipe is fully buffered: a program waiting there for the path
    // would otherwise not see it yet.
    std::printf("%s\n", line.Path().c_str());
    std::fflush(stdout);

    ReplyLog replyLog;
    if (!opt.strTimestampsFile.empty() && !replyLog.Open(opt.strTimestampsFile, strError)) {
        std::fprintf(stderr, "korvell-sensor-sim: %s\n", strError.c_str());
        return 1;
    }
    TruthLog truthLog;
    if (!opt.strTruthFile.empty() && !truthLog.Open(opt.strTruthFile, strError)) {
        std::fprintf(stderr, "korvell-sensor-sim: %s\n", strError.c_str());
        return 1;
    }
    // The runner gets pointers to objects declared before it, so they outlive it. Both logs are
    // passed even when no file was asked for; TruthLog::Record then returns without writing.
    SimRunner runner(opt, line, MonoNow());
    runner.SetReplyLog(&replyLog);
    runner.SetTruthLog(&truthLog);
    if (!opt.strReplay.empty())
        runner.SetReplay(&replay, opt.bRateGiven);
    const int status = runner.Run(&g_nStop, &g_nHold, waitMask);
    line.Close();

    PrintCounters(runner.Counters(), stderr);
    // A stats file that cannot be written makes the exit status 1, whatever Run returned.
    if (!opt.strStatsFile.empty() &&
        !WriteStatsFile(runner.Counters(), opt.strStatsFile, strError)) {
        std::fprintf(stderr, "korvell-sensor-sim: %s\n", strError.c_str());
        return 1;
    }
    return status;
}
