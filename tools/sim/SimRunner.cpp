#include "SimRunner.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "MonoClock.h"

namespace {

constexpr double FINISH_FRAME_SECONDS = 0.2;
// An unpaced flood keeps this much waiting to be written: a pseudo-terminal takes a few
// kilobytes a write.
constexpr std::size_t UNPACED_BACKLOG_BYTES = 64 * 1024;

timespec ToTimespec(double dSeconds) {
    dSeconds = std::max(0.0, dSeconds);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(dSeconds);
    ts.tv_nsec = static_cast<long>((dSeconds - static_cast<double>(ts.tv_sec)) * 1e9);
    return ts;
}

void LogCommand(const Command& cmd, bool bIgnored) {
    char text[3 * sizeof cmd.abyFrame + 16] = {};
    std::size_t n = 0;
    for (int i = 0; i < cmd.nLength; ++i)
        n += static_cast<std::size_t>(
            std::snprintf(text + n, sizeof text - n, "%s%02X", i ? " " : "", cmd.abyFrame[i]));
    std::fprintf(stderr, "%s%s\n", text, bIgnored ? " (ignored)" : "");
}

}  // namespace

SimRunner::SimRunner(const SimOptions& opt, SimLine& line, double dNow)
    : m_line(line),
      m_device(opt),
      m_pacer(opt.dRate, opt.nWritesPerSecond, dNow, StreamBytesPerSecond(opt)),
      m_faults(opt.dNoise, opt.dBadChecksum, opt.bSplit, opt.nSeed + 2),
      m_dDropAt(opt.dDropAfter >= 0 ? dNow + opt.dDropAfter
                                    : std::numeric_limits<double>::infinity()) {}

int SimRunner::Run(const volatile std::sig_atomic_t* pStop, const volatile std::sig_atomic_t* pHold,
                   const sigset_t& waitMask) {
    while (!*pStop) {
        if (*pHold && !m_bHeld) {
            FinishFrame();
            if (m_pReplyLog)
                m_pReplyLog->Flush();
            m_bHeld = true;
            std::fprintf(stderr, "korvell-sensor-sim: holding: nothing more is written\n");
        }
        double now = MonoNow();
        if (now >= m_dDropAt) {
            // An unplugged sensor: the line goes mid-frame if need be.
            m_line.Close();
            return 0;
        }
        // Idle (no stream, nothing waiting) means sleeping until a command comes.
        double wake = m_dDropAt;
        if (!m_bHeld && (m_pacer.IsStreaming() || m_queue.Size() > 0))
            wake = std::min(wake, m_pacer.NextTick(now));
        const timespec timeout = ToTimespec(wake - now);
        // POLLOUT only after the line itself refused bytes: waiting on the line's budget that
        // way would wake at once, again and again.
        pollfd pfd{m_line.Fd(), static_cast<short>(POLLIN | (m_bLineFull ? POLLOUT : 0)), 0};
        const int r = ppoll(&pfd, 1, std::isinf(wake) ? nullptr : &timeout, &waitMask);
        if (r < 0 && errno != EINTR) {
            std::fprintf(stderr, "korvell-sensor-sim: poll: %s\n", std::strerror(errno));
            return 1;
        }
        now = MonoNow();
        // A hang-up with nothing left to read is the end of the line; waiting on it again
        // would return at once, for ever.
        const bool bGone =
            (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(pfd.revents & POLLIN);
        if (r > 0 && (pfd.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
            if (bGone || !ReadCommands(now)) {
                std::fprintf(stderr, "korvell-sensor-sim: the line was lost\n");
                return 1;
            }
        }
        if (m_bHeld)
            continue;
        QueueDueReplies(now);
        if (!Flush(now)) {
            std::fprintf(stderr, "korvell-sensor-sim: the line was lost\n");
            return 1;
        }
    }
    FinishFrame();
    return 0;
}

bool SimRunner::ReadCommands(double dNow) {
    unsigned char buf[512];
    for (;;) {
        const long n = m_line.Read(buf, sizeof buf);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        m_parser.Feed(buf, static_cast<std::size_t>(n));
        Command cmd;
        while (m_parser.Next(cmd)) OnCommand(cmd, dNow);
    }
    m_counters.nCommandBytesDropped = m_parser.DroppedBytes();
    return true;
}

void SimRunner::OnCommand(const Command& cmd, double dNow) {
    const Answer a = m_device.OnCommand(cmd);
    LogCommand(cmd, a.bIgnored);
    ++m_counters.nCommandsReceived;
    if (a.bIgnored)
        ++m_counters.nCommandsIgnored;
    if (a.action == Answer::Action::StopStream)
        m_pacer.Stop();
    if (a.nLength > 0)
        m_faults.AppendFrame(m_queue, a.abyReply, a.nLength, Chunk::Reply);
    if (a.action == Answer::Action::StartStream) {
        // A replay plays from its first measurement whenever a stream begins.
        if (m_pReplay && !m_pacer.IsStreaming())
            m_pReplay->Start(dNow);
        m_pacer.Start(dNow);
    }
}

void SimRunner::QueueDueReplies(double dNow) {
    if (m_pReplay) {
        QueueReplayReplies(dNow);
        return;
    }
    if (m_pacer.IsUnpaced()) {
        // As fast as the reader takes them: keep a backlog for the line to drain.
        while (m_pacer.IsStreaming() && m_queue.Size() < UNPACED_BACKLOG_BYTES) {
            unsigned char frame[DATA_REPLY_LENGTH];
            m_device.BuildDataReply(frame);
            QueueDataReply(frame);
        }
        return;
    }
    double dSampleTime = 0;
    while (m_pacer.TakeDue(dNow, dSampleTime)) {
        unsigned char frame[DATA_REPLY_LENGTH];
        // The sample is taken either way, so the waveform keeps its time across a skip.
        m_device.BuildDataReply(frame);
        if (m_queue.Size() > m_pacer.BacklogLimit()) {
            ++m_counters.nDataRepliesSkipped;
            continue;
        }
        QueueDataReply(frame);
    }
}

// Data replies built from a recording. None is skipped for a slow reader: a replay is all of
// the recording, and the queue holds at most that.
void SimRunner::QueueReplayReplies(double dNow) {
    std::uint16_t wPressure = 0;
    std::uint16_t wSample = 0;
    for (;;) {
        double dSampleTime = 0;
        if (m_bReplayKeepsRate) {
            if (!m_pacer.TakeDue(dNow, dSampleTime) || !m_pReplay->TakeNext(wPressure, wSample))
                return;
        } else if (!m_pacer.IsStreaming() || !m_pReplay->TakeDue(dNow, wPressure, wSample)) {
            return;
        }
        unsigned char frame[DATA_REPLY_LENGTH];
        SensorDevice::BuildDataFrame(wPressure, wSample, frame);
        QueueDataReply(frame);
    }
}

void SimRunner::QueueDataReply(unsigned char (&frame)[DATA_REPLY_LENGTH]) {
    const bool bBad = m_faults.CorruptChecksum(frame, sizeof frame);
    m_faults.AppendFrame(m_queue, frame, sizeof frame, bBad ? Chunk::BadData : Chunk::ValidData);
}

bool SimRunner::Flush(double dNow) {
    const std::size_t nBudget = std::min(m_queue.Size(), m_pacer.LineBudget(dNow));
    const std::size_t nWant = m_faults.WriteLength(nBudget);
    m_bLineFull = false;
    if (nWant == 0)
        return true;
    const long n = m_line.Write(m_queue.Data(), nWant);
    if (n < 0)
        return false;
    m_queue.Consume(static_cast<std::size_t>(n), m_counters, m_pReplyLog, MonoNow());
    if (m_pReplyLog)
        m_pReplyLog->Flush();
    m_pacer.SpendLine(static_cast<std::size_t>(n));
    m_bLineFull = static_cast<std::size_t>(n) < nWant;
    return true;
}

void SimRunner::FinishFrame() {
    const double deadline = MonoNow() + FINISH_FRAME_SECONDS;
    for (;;) {
        const std::size_t nLeft = m_queue.BytesToChunkEnd();
        const double now = MonoNow();
        if (nLeft == 0 || now >= deadline)
            return;
        const long n = m_line.Write(m_queue.Data(), nLeft);
        if (n < 0)
            return;
        m_queue.Consume(static_cast<std::size_t>(n), m_counters, m_pReplyLog, MonoNow());
        if (n == 0)
            m_line.WaitWritable(deadline - now);
    }
}
