#include "FaultInjector.h"

#include <algorithm>

#include "Protocol.h"

namespace {

constexpr int MAX_NOISE_BYTES = 8;
constexpr std::size_t MAX_HELD_BACK = 8;

}  // namespace

FaultInjector::FaultInjector(double dNoise, double dBadChecksum, bool bSplit, std::uint64_t nSeed)
    : m_dNoise(dNoise), m_dBadChecksum(dBadChecksum), m_bSplit(bSplit), m_rng(nSeed) {}

void FaultInjector::AppendFrame(OutputQueue& queue, const unsigned char* frame, std::size_t count,
                                Chunk kind) {
    std::bernoulli_distribution noise(m_dNoise);
    if (m_dNoise > 0 && noise(m_rng)) {
        std::uniform_int_distribution<int> length(1, MAX_NOISE_BYTES);
        std::uniform_int_distribution<int> value(0, 255);
        unsigned char noiseBytes[MAX_NOISE_BYTES];
        const int n = length(m_rng);
        for (int i = 0; i < n; ++i) {
            // Never the sync byte: noise that could pass for a frame start would make a
            // well-behaved reader lose the real frame after it, and the test of "every valid
            // frame arrives" would measure the noise, not the reader.
            int b = FRAME_SYNC;
            while (b == FRAME_SYNC) b = value(m_rng);
            noiseBytes[i] = static_cast<unsigned char>(b);
        }
        queue.Append(noiseBytes, static_cast<std::size_t>(n), Chunk::Noise);
    }
    queue.Append(frame, count, kind);
}

bool FaultInjector::CorruptChecksum(unsigned char* frame, std::size_t count) {
    std::bernoulli_distribution bad(m_dBadChecksum);
    if (m_dBadChecksum <= 0 || !bad(m_rng))
        return false;
    std::uniform_int_distribution<int> offset(1, 255);
    frame[count - 1] = static_cast<unsigned char>(frame[count - 1] + offset(m_rng));
    return true;
}

std::size_t FaultInjector::WriteLength(std::size_t nAvailable) {
    if (!m_bSplit || nAvailable < 2)
        return nAvailable;
    // Hold back the tail of the last frame, so the reader gets it in two pieces.
    std::uniform_int_distribution<std::size_t> held(1, std::min(MAX_HELD_BACK, nAvailable - 1));
    return nAvailable - held(m_rng);
}
