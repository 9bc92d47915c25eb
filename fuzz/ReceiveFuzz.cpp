// Fuzz target: the receive step and parse loop fed arbitrary bytes in arbitrary batches.
//
// After every receive event it checks that both ring positions lie inside the buffer, that
// fewer than 9 bytes (one unfinished frame) wait, and that the measurements delivered are
// exactly the data replies with a good checksum that the bytes so far hold, with their own
// payload bytes, in order, each once. The pending command and the observation state must
// follow the replies the same way.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Protocol.h"
#include "ReplyParser.h"
#include "ReplyScanner.h"

namespace {

#define FUZZ_CHECK(cond)                                                                   \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

// Hands one event's bytes out as the serial control would, at most nMaxRead per read.
class BatchComm : public CommControl {
public:
    void Arrive(const unsigned char* bytes, std::size_t count, int nMaxRead) {
        m_waiting.assign(bytes, bytes + count);
        m_nPos = 0;
        m_nMaxRead = nMaxRead;
    }
    short GetCommEvent() override { return COMM_EV_RECEIVE; }
    short GetInBufferCount() override {
        return static_cast<short>(std::min<std::size_t>(m_waiting.size() - m_nPos, 32767));
    }
    int GetInput(unsigned char* dest, int maxBytes) override {
        FUZZ_CHECK(dest != nullptr && maxBytes > 0);
        const std::size_t nCount =
            std::min({static_cast<std::size_t>(maxBytes), static_cast<std::size_t>(m_nMaxRead),
                      m_waiting.size() - m_nPos});
        std::copy_n(m_waiting.data() + m_nPos, nCount, dest);
        m_nPos += nCount;
        return static_cast<int>(nCount);
    }
    void SetInputLen(short) override {}
    bool GetPortOpen() override { return true; }
    void SetOutput(const unsigned char*, int) override {}

    bool Drained() const { return m_nPos == m_waiting.size(); }

private:
    std::vector<unsigned char> m_waiting;
    std::size_t m_nPos = 0;
    int m_nMaxRead = 1;
};

class RecordingSink : public ReplySink {
public:
    void OnMeasurement(const unsigned char* payload, int length) override {
        FUZZ_CHECK(payload != nullptr && length == 4);
        m_payloads.emplace_back(payload, payload + length);
    }
    void UpdateControls() override { ++m_nUpdates; }

    std::vector<std::vector<unsigned char>> m_payloads;
    int m_nUpdates = 0;
};

// What the bytes fed so far must have caused: replies ending at or before nFed are complete.
struct Expected {
    std::size_t nReplies = 0;
    std::size_t nMeasurements = 0;
    int nUpdates = 0;
    bool bObserving = false;
};

Expected ExpectedAfter(const std::vector<ScannedReply>& replies, std::size_t nFed) {
    Expected e;
    for (const ScannedReply& reply : replies) {
        if (reply.End() > nFed)
            break;
        ++e.nReplies;
        if (reply.byCode == CMD_START) {
            e.nMeasurements += reply.IsMeasurement() ? 1 : 0;
            if (!e.bObserving) {
                e.bObserving = true;
                ++e.nUpdates;
            }
        } else if (reply.byCode == CMD_STOP || reply.byCode == CMD_ZERO) {
            e.bObserving = false;
            ++e.nUpdates;
        }
    }
    return e;
}

void CheckRing(const ReceiveRing& rx) {
    FUZZ_CHECK(rx.ReadOffset() >= 0 && rx.ReadOffset() < rx.Size());
    FUZZ_CHECK(rx.WriteOffset() >= 0 && rx.WriteOffset() < rx.Size());
    FUZZ_CHECK(rx.Fill() < DATA_REPLY_LENGTH);
}

// Each delivered payload is the data of a frame in the stream that passes the frame test
// and whose checksum holds.
void CheckDeliveries(const std::vector<unsigned char>& stream,
                     const std::vector<ScannedReply>& replies, const RecordingSink& sink) {
    std::size_t n = 0;
    for (const ScannedReply& reply : replies) {
        if (n == sink.m_payloads.size())
            break;
        if (!reply.IsMeasurement())
            continue;
        const std::vector<unsigned char>& payload = sink.m_payloads[n++];
        const unsigned char* frame = stream.data() + reply.nOffset;
        FUZZ_CHECK(frame[0] == FRAME_SYNC && frame[1] == REPLY_ADDRESS && frame[3] == CMD_START);
        FUZZ_CHECK(std::equal(payload.begin(), payload.end(), frame + 4));
        const unsigned nSum = payload[0] + payload[1] + payload[2] + payload[3];
        FUZZ_CHECK((nSum & 0xFF) == frame[8]);
    }
    FUZZ_CHECK(n == sink.m_payloads.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The program's ring, or a small one that wraps every few frames.
    const int nRingSize =
        input.ConsumeBool() ? RX_RING_SIZE : input.ConsumeIntegralInRange<int>(10, 64);
    const int nStartOffset = input.ConsumeIntegralInRange<int>(0, nRingSize - 1);

    ReceiveState state(nRingSize);
    state.m_rx.ResetTo(nStartOffset);

    std::vector<std::pair<std::size_t, int>> batches;  // (bytes, largest read)
    std::vector<unsigned char> stream;
    while (input.remaining_bytes() > 0) {
        const std::size_t nBatch = input.ConsumeIntegralInRange<std::size_t>(1, 40000);
        const int nMaxRead = input.ConsumeBool() ? 1 << 30 : input.ConsumeIntegralInRange(1, 64);
        const std::vector<unsigned char> bytes = input.ConsumeBytes<unsigned char>(nBatch);
        if (bytes.empty())
            break;
        stream.insert(stream.end(), bytes.begin(), bytes.end());
        batches.emplace_back(bytes.size(), nMaxRead);
    }
    ReplyScanner scanner;
    scanner.Feed(stream);
    const std::vector<ScannedReply>& replies = scanner.Replies();

    BatchComm comm;
    RecordingSink sink;
    PendingCommand& pending = state.m_pending;
    std::size_t nFed = 0;
    std::size_t nRepliesBefore = 0;
    for (const auto& [nBytes, nMaxRead] : batches) {
        comm.Arrive(stream.data() + nFed, nBytes, nMaxRead);
        nFed += nBytes;
        pending.nSendCount = 2;
        pending.byCode = CMD_ZERO;
        ReceiveReplies(comm, state, sink);

        FUZZ_CHECK(comm.Drained());
        CheckRing(state.m_rx);
        const Expected e = ExpectedAfter(replies, nFed);
        FUZZ_CHECK(sink.m_payloads.size() == e.nMeasurements);
        FUZZ_CHECK(sink.m_nUpdates == e.nUpdates);
        FUZZ_CHECK(state.m_bObserving == e.bObserving);
        const bool bCleared = pending.nSendCount == 0 && pending.byCode == 0;
        const bool bUntouched = pending.nSendCount == 2 && pending.byCode == CMD_ZERO;
        FUZZ_CHECK(e.nReplies > nRepliesBefore ? bCleared : bUntouched);
        nRepliesBefore = e.nReplies;
    }
    CheckDeliveries(stream, replies, sink);
    return 0;
}
