// Throughput of the receive step and parse loop on a stream of data replies with 1 % noise.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Protocol.h"
#include "ReplyBytes.h"
#include "ReplyParser.h"

namespace {

constexpr int STREAM_REPLIES = 200000;

// The fixed seed repeats the same stream on each run, so timings can be compared. Noise is added
// before a byte, never in place of one, so it can fall inside a reply as well as between two.
std::vector<unsigned char> NoisyReplyStream() {
    std::mt19937 random(4405);
    std::uniform_int_distribution<int> byteValue(0, 255);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<unsigned char> stream;
    // At 9 bytes a reply and 1 % noise the stream is about 1,818,000 bytes, within the 2,000,000
    // reserved.
    stream.reserve(STREAM_REPLIES * 10);
    for (int i = 0; i < STREAM_REPLIES; ++i) {
        // Drawn in separate statements because the order of two calls within one expression is not
        // fixed, and the stream would depend on it.
        const unsigned nSampleLow = static_cast<unsigned>(byteValue(random));
        const unsigned nSampleHigh = static_cast<unsigned>(byteValue(random));
        for (unsigned char byte :
             DataReply(static_cast<unsigned>(i), nSampleLow | nSampleHigh << 8)) {
            if (percent(random) == 0)
                stream.push_back(static_cast<unsigned char>(byteValue(random)));
            stream.push_back(byte);
        }
    }
    return stream;
}

// Hands the stream out in batches of a fixed size, as the serial control would.
class StreamComm : public CommControl {
public:
    // Keeps a reference to the stream, which must outlive this object.
    StreamComm(const std::vector<unsigned char>& stream, int batch)
        : m_stream(stream), m_nBatch(batch) {}

    // Makes up to one batch available, counted from the read position, and returns false at the
    // end of the stream. With 20 bytes, a batch of 9 and each batch read in full, the ends are 9,
    // 18 and 20.
    bool NextEvent() {
        m_nEventEnd = std::min(m_nPos + m_nBatch, static_cast<int>(m_stream.size()));
        return m_nPos < m_nEventEnd;
    }
    void Rewind() { m_nPos = m_nEventEnd = 0; }

    short GetCommEvent() override { return COMM_EV_RECEIVE; }
    // Capped at 32767, the largest value the short return type holds.
    short GetInBufferCount() override {
        return static_cast<short>(std::min(m_nEventEnd - m_nPos, 32767));
    }
    // Stops at the end of the current batch, so it can return fewer bytes than asked for, or 0.
    int GetInput(unsigned char* dest, int maxBytes) override {
        const int nCount = std::min(maxBytes, m_nEventEnd - m_nPos);
        std::copy_n(m_stream.data() + m_nPos, nCount, dest);
        m_nPos += nCount;
        return nCount;
    }
    void SetInputLen(short) override {}
    bool GetPortOpen() override { return true; }
    void SetOutput(const unsigned char*, int) override {}

private:
    const std::vector<unsigned char>& m_stream;
    int m_nBatch;
    int m_nPos = 0;
    int m_nEventEnd = 0;
};

class CountingSink : public ReplySink {
public:
    void OnMeasurement(const unsigned char* payload, int) override {
        ++m_nMeasurements;
        m_nChecksum += payload[2];
    }
    void UpdateControls() override {}

    long m_nMeasurements = 0;
    long m_nChecksum = 0;
};

void BM_ReceiveNoisyReplies(benchmark::State& state) {
    // Built on the first call, outside the timed loop, and shared by all batch sizes.
    static const std::vector<unsigned char> stream = NoisyReplyStream();
    StreamComm comm(stream, static_cast<int>(state.range(0)));
    // The link state and the sink are made once and not reset between passes, which is why the
    // measurement count is divided by the iterations below.
    ReceiveState link;
    CountingSink sink;
    for (auto _ : state) {
        comm.Rewind();
        while (comm.NextEvent()) ReceiveReplies(comm, link, sink);
    }
    benchmark::DoNotOptimize(sink.m_nChecksum);
    const double dBytes =
        static_cast<double>(stream.size()) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(dBytes));
    // kIsRate divides by the time taken, so the figure is a multiple of the line's speed: 10 means
    // ten times as fast as the bytes can arrive.
    state.counters["x_line_rate"] =
        benchmark::Counter(dBytes / LINE_BYTES_PER_SECOND, benchmark::Counter::kIsRate);
    state.counters["replies_per_pass"] =
        static_cast<double>(sink.m_nMeasurements) / static_cast<double>(state.iterations());
}

// 9: one reply an event, as at the line rate; 4096: a read chunk; 32767: a stalled loop's pile.
BENCHMARK(BM_ReceiveNoisyReplies)->Arg(9)->Arg(4096)->Arg(32767)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
