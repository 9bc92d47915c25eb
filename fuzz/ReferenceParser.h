// The reply format read over one flat buffer: the oracle the ring parser is checked against.
#pragma once

#include <cstddef>
#include <vector>

struct ReferenceReply {
    std::size_t nOffset;  // where the frame starts in the stream
    std::size_t nEnd;     // one past its last byte
    unsigned char byCode;
    bool bMeasurement;  // a data reply whose checksum holds
};

// Every reply frame the stream holds, in order, read by the same resync rule the program
// uses (a failed frame test drops one byte), but with plain indices and no wrapping.
// A frame cut off by the end of the stream is not listed.
std::vector<ReferenceReply> ReferenceReplies(const std::vector<unsigned char>& stream);
