// Resync rule: bytes that do not start a valid frame are dropped one at a time.
#include "ReplyParser.h"

#include <algorithm>

#include "Protocol.h"

namespace {

constexpr unsigned char FIRST_REPLY_CODE = 0x31;
constexpr unsigned char LAST_REPLY_CODE = 0x3A;

// The byte at offset 2 is not part of the test: the device puts anything there.
bool IsFrameStart(const ReceiveRing& rx) {
    if (rx.At(0) != FRAME_SYNC || rx.At(1) != REPLY_ADDRESS)
        return false;
    const unsigned char byCode = rx.At(3);
    return byCode >= FIRST_REPLY_CODE && byCode <= LAST_REPLY_CODE;
}

void ClearPending(PendingCommand& pending) {
    pending.nSendCount = 0;
    pending.byCode = 0;
}

// A bad checksum still counts as a reply (it clears the pending command and starts the
// observation); only its measurement is dropped.
void TakeDataReply(ReceiveState& state, ReplySink& sink) {
    ClearPending(state.m_pending);
    state.m_rx.AdvanceRead(SHORT_REPLY_LENGTH);
    if (!state.m_bObserving) {
        state.m_bObserving = true;
        sink.UpdateControls();
    }
    unsigned char data[REPLY_DATA_LENGTH + 1];
    state.m_rx.Take(data, REPLY_DATA_LENGTH + 1);
    const unsigned char bySum = static_cast<unsigned char>(data[0] + data[1] + data[2] + data[3]);
    if (bySum == data[REPLY_DATA_LENGTH])
        sink.OnMeasurement(data, REPLY_DATA_LENGTH);
}

}  // namespace

void ParseReplies(ReceiveState& state, ReplySink& sink) {
    ReceiveRing& rx = state.m_rx;
    for (;;) {
        const int nFill = rx.Fill();
        if (nFill < SHORT_REPLY_LENGTH)
            return;
        if (!IsFrameStart(rx)) {
            rx.AdvanceRead(1);
            continue;
        }
        switch (rx.At(3)) {
            case CMD_INFO:
            case CMD_DATE:
                if (nFill < INFO_REPLY_LENGTH)
                    return;
                ClearPending(state.m_pending);
                rx.AdvanceRead(INFO_REPLY_LENGTH);
                break;
            case CMD_START:
                if (nFill < DATA_REPLY_LENGTH)
                    return;
                TakeDataReply(state, sink);
                break;
            case CMD_STOP:
            case CMD_ZERO: {
                const unsigned char byCode = rx.At(3);
                ClearPending(state.m_pending);
                rx.AdvanceRead(SHORT_REPLY_LENGTH);
                state.m_bObserving = false;
                sink.OnStopReply(byCode);
                sink.UpdateControls();
                break;
            }
            default:  // '5' to '9': inside the code range but no reply
                rx.AdvanceRead(1);
                break;
        }
    }
}

// The control may hold more than the ring has room for (a stalled event loop lets up to
// its whole buffer pile up), so the bytes are taken in pieces that fit the free run at
// the write position, straight from the control, and parsed after each piece. Parsing
// leaves at most one unfinished frame behind, so every piece makes room for the next
// and nothing unparsed is ever overwritten.
void ReceiveReplies(CommControl& comm, ReceiveState& state, ReplySink& sink) {
    ReceiveRing& rx = state.m_rx;
    if (comm.GetCommEvent() != COMM_EV_RECEIVE)
        return;
    if (!rx.IsAllocated())
        return;
    int nWaiting = comm.GetInBufferCount();
    while (nWaiting > 0) {
        const int nRoom = rx.ContiguousFree();
        if (nRoom <= 0)
            return;  // a ring too small for one frame: the bytes stay in the control
        const int nRead = comm.GetInput(rx.WritePosition(), std::min(nWaiting, nRoom));
        comm.SetInputLen(0);
        if (nRead <= 0)
            return;
        rx.AdvanceWrite(std::min(nRead, nRoom));
        ParseReplies(state, sink);
        nWaiting = comm.GetInBufferCount();
    }
}
