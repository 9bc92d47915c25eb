// The record of the last command written, which retransmission works from.
#pragma once

#include "Tick.h"

struct PendingCommand {
    int nSendCount = 0;        // send attempts since the last recognised reply
    unsigned char byCode = 0;  // 0 = nothing pending
    unsigned char byAddress = 0;
    unsigned char byValue = 0;  // 0 unless calibrate
    DWORD dwSentTick = 0;       // tick of the last write attempt
};
