// The line faults the simulator can inject: noise between frames, wrong checksums and frames
// cut across writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

#include "OutputQueue.h"

class FaultInjector {
public:
    FaultInjector(double dNoise, double dBadChecksum, bool bSplit, std::uint64_t nSeed);

    // Queues a frame, sometimes after a few noise bytes.
    void AppendFrame(OutputQueue& queue, const unsigned char* frame, std::size_t count, Chunk kind);
    // Sometimes makes a data reply's checksum wrong; true when it did.
    bool CorruptChecksum(unsigned char* frame, std::size_t count);
    // How many of nAvailable bytes the next write takes: all, unless frames are to be split.
    std::size_t WriteLength(std::size_t nAvailable);

private:
    double m_dNoise;
    double m_dBadChecksum;
    bool m_bSplit;
    std::mt19937_64 m_rng;
};
