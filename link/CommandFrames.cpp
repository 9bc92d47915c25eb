#include "CommandFrames.h"

#include <string>

#include "DebugOutput.h"
#include "Protocol.h"
#include "Tick.h"

namespace {

constexpr int MAX_FRAME_LENGTH = CALIBRATE_COMMAND_LENGTH;
constexpr std::string::size_type TRACE_CHUNK = 256;

bool IsCommandCode(unsigned char code) {
    switch (code) {
        case CMD_INFO:
        case CMD_START:
        case CMD_STOP:
        case CMD_ZERO:
        case CMD_CALIBRATE:
        case CMD_DATE:
            return true;
        default:
            return false;
    }
}

// F0 address count code [value]; count is the number of bytes after itself.
int BuildFrame(unsigned char* frame, unsigned char code, unsigned char address,
               unsigned char value) {
    const bool bHasValue = code == CMD_CALIBRATE;
    frame[0] = FRAME_SYNC;
    frame[1] = address;
    frame[2] = bHasValue ? 2 : 1;
    frame[3] = code;
    if (!bHasValue)
        return COMMAND_LENGTH;
    frame[4] = value;
    return CALIBRATE_COMMAND_LENGTH;
}

}  // namespace

bool SendCommand(CommControl& comm, PendingCommand& pending, unsigned char code,
                 unsigned char address, unsigned char value) {
    // Codes outside the table would put bytes on the line the sensor cannot parse.
    if (!IsCommandCode(code))
        return false;
    if (GetTickCount() - pending.dwSentTick < COMMAND_SPACING_MS)
        return false;
    // Counted before the port check, so retries against a closed port die out.
    ++pending.nSendCount;
    if (!comm.GetPortOpen())
        return false;
    pending.byCode = code;
    pending.byAddress = address;
    pending.byValue = value;

    unsigned char frame[MAX_FRAME_LENGTH];
    const int nLength = BuildFrame(frame, code, address, value);
    pending.dwSentTick = GetTickCount();
    comm.SetOutput(frame, nLength);
    TraceBytes(frame, nLength, "Send Data:");
    return true;
}

void RetryPending(CommControl& comm, PendingCommand& pending) {
    if (!MayRetry(pending) || GetTickCount() - pending.dwSentTick <= RETRY_AFTER_MS)
        return;
    SendCommand(comm, pending, pending.byCode, pending.byAddress, pending.byValue);
}

bool MayRetry(const PendingCommand& pending) {
    return pending.byCode != 0 && pending.nSendCount < MAX_SENDS_UNANSWERED;
}

bool IsUnanswered(const PendingCommand& pending, unsigned char code) {
    // Every recognised reply empties byCode, so a code still recorded has had no answer.
    return code != 0 && pending.byCode == code && pending.nSendCount >= MAX_SENDS_UNANSWERED;
}

void TraceBytes(const unsigned char* bytes, int count, const char* prefix) {
    static constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
    std::string strText;
    if (bytes != nullptr && count > 0) {
        strText.reserve(static_cast<std::string::size_type>(count) * 3);
        for (int i = 0; i < count; ++i) {
            strText += HEX_DIGITS[bytes[i] >> 4];
            strText += HEX_DIGITS[bytes[i] & 0x0F];
            strText += ' ';
        }
    }
    if (prefix != nullptr)
        OutputDebugStringA(prefix);
    // The debugger output takes the text in bounded pieces.
    std::string::size_type nPos = 0;
    while (strText.size() - nPos > TRACE_CHUNK) {
        OutputDebugStringA(strText.substr(nPos, TRACE_CHUNK).c_str());
        nPos += TRACE_CHUNK;
    }
    if (nPos < strText.size())
        OutputDebugStringA(strText.c_str() + nPos);
    OutputDebugStringA("\n");
}
