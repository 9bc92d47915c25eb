/*
 * Walks the stream with one index that moves past a whole frame or, where no frame starts, by one
 * byte.
 */
#include "ReferenceParser.h"

#include "Protocol.h"

namespace {

std::size_t FrameLength(unsigned char byCode) {
    switch (byCode) {
        case CMD_INFO:
        case CMD_DATE:
            return 8;
        case CMD_START:
            return 9;
        case CMD_STOP:
        case CMD_ZERO:
            return 4;
        default:
            return 0;  // inside the code range, but no reply
    }
}

}  // namespace

std::vector<ReferenceReply> ReferenceReplies(const std::vector<unsigned char>& stream) {
    std::vector<ReferenceReply> replies;
    const std::size_t nSize = stream.size();
    std::size_t i = 0;
    // i never passes nSize, so the unsigned difference cannot wrap; four bytes are needed to reach
    // the code.
    while (nSize - i >= 4) {
        const unsigned char byCode = stream[i + 3];
        const bool bStart = stream[i] == FRAME_SYNC && stream[i + 1] == REPLY_ADDRESS &&
                            byCode >= 0x31 && byCode <= 0x3A;
        const std::size_t nLength = bStart ? FrameLength(byCode) : 0;
        if (nLength == 0) {
            ++i;
            continue;
        }
        if (nSize - i < nLength)
            break;
        bool bMeasurement = false;
        if (byCode == CMD_START) {
            // Only the low byte of the sum counts: 0x80 + 0x90 + 0x01 + 0x02 is 0x113 and matches
            // 0x13.
            const unsigned nSum = stream[i + 4] + stream[i + 5] + stream[i + 6] + stream[i + 7];
            bMeasurement = (nSum & 0xFF) == stream[i + 8];
        }
        replies.push_back(ReferenceReply{i, i + nLength, byCode, bMeasurement});
        // A data reply with a bad checksum is still skipped whole.
        i += nLength;
    }
    return replies;
}
