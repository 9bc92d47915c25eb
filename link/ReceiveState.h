// The link's receive state: the ring replies are parsed from, the command awaiting its reply
// and whether the sensor is streaming.
#pragma once

#include "PendingCommand.h"
#include "Protocol.h"
#include "ReceiveRing.h"

struct ReceiveState {
    // The ring's storage lives as long as the state.
    explicit ReceiveState(int nRingSize = RX_RING_SIZE) { m_rx.Allocate(nRingSize); }

    ReceiveRing m_rx;
    PendingCommand m_pending;
    // Set by the first data reply while clear, cleared by stop and zero replies.
    bool m_bObserving = false;
};
