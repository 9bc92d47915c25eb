// The simulator's single-threaded loop: read commands, answer them, stream data replies at
// their absolute times, and write only what the line takes.
#pragma once

#include <csignal>

#include "CommandParser.h"
#include "FaultInjector.h"
#include "OutputQueue.h"
#include "ReplaySource.h"
#include "ReplyLog.h"
#include "SensorDevice.h"
#include "SimCounters.h"
#include "SimLine.h"
#include "SimOptions.h"
#include "StreamPacer.h"

class SimRunner {
public:
    SimRunner(const SimOptions& opt, SimLine& line, double dNow);

    // Runs until *pStop turns non-zero, the line drops on request, or the line is lost. Once
    // *pHold turns non-zero it finishes the frame in progress and then writes nothing more,
    // the line left open: the record of what it wrote is then final. Signals that set either
    // flag must be blocked on entry; they are let in only while waiting.
    // Returns the exit status: 0, or 1 when the line was lost.
    int Run(const volatile std::sig_atomic_t* pStop, const volatile std::sig_atomic_t* pHold,
            const sigset_t& waitMask);

    const SimCounters& Counters() const { return m_counters; }
    void SetReplyLog(ReplyLog* pLog) { m_pReplyLog = pLog; }
    void SetTruthLog(TruthLog* pLog) { m_device.SetTruthLog(pLog); }
    // Streams the recording's measurements instead of the waveform; at its recorded times
    // unless bKeepRate.
    void SetReplay(ReplaySource* pReplay, bool bKeepRate) {
        m_pReplay = pReplay;
        m_bReplayKeepsRate = bKeepRate;
    }

private:
    bool ReadCommands(double dNow);
    void OnCommand(const Command& cmd, double dNow);
    void QueueDueReplies(double dNow);
    void QueueReplayReplies(double dNow);
    void QueueDataReply(unsigned char (&frame)[DATA_REPLY_LENGTH]);
    bool Flush(double dNow);
    // Completes a frame that is partly written, so stopping never leaves half a frame.
    void FinishFrame();

    SimLine& m_line;
    CommandParser m_parser;
    SensorDevice m_device;
    StreamPacer m_pacer;
    FaultInjector m_faults;
    OutputQueue m_queue;
    SimCounters m_counters;
    double m_dDropAt;
    ReplyLog* m_pReplyLog = nullptr;
    ReplaySource* m_pReplay = nullptr;
    bool m_bReplayKeepsRate = false;
    bool m_bLineFull = false;  // the last write was cut short by the line, not by its pace
    bool m_bHeld = false;
};
