// Command frames to the sensor: pacing, the pending-command record, retransmission, trace.
#pragma once

#include "CommControl.h"
#include "PendingCommand.h"
#include "Protocol.h"

// An unanswered command is written again on the first tick after this much time...
constexpr DWORD RETRY_AFTER_MS = 400;
// ...while fewer than this many sends have gone out since the last reply.
constexpr int MAX_SENDS_UNANSWERED = 3;

// Writes one command frame and records it for retransmission. Returns false when the
// command was paced out, the port is closed or the code is none the sensor knows.
// An error of the control while the frame is written propagates; the record then
// already holds the command and the time of the attempt.
bool SendCommand(CommControl& comm, PendingCommand& pending, unsigned char code,
                 unsigned char address, unsigned char value);

// Run on every timer tick: writes the pending command again when it is due.
void RetryPending(CommControl& comm, PendingCommand& pending);

// A command is pending and a later tick may write it again.
bool MayRetry(const PendingCommand& pending);

// The last command written was code, no reply of any kind has come since, and no further
// send of it will go out: the device is not answering.
bool IsUnanswered(const PendingCommand& pending, unsigned char code);

// Writes the bytes in hexadecimal ("F0 2F 01 32 ") after prefix (may be null) and a
// line end to the debugger output.
void TraceBytes(const unsigned char* bytes, int count, const char* prefix);
