// Bytes waiting for the line, kept in whole frames: what the line does not take now stays
// here, and a frame is counted as sent only once its last byte is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "ReplyLog.h"
#include "SimCounters.h"

enum class Chunk { Noise, ValidData, BadData, Reply };

class OutputQueue {
public:
    void Append(const unsigned char* bytes, std::size_t count, Chunk kind);

    std::size_t Size() const { return m_buf.size() - m_nHead; }
    const unsigned char* Data() const { return m_buf.data() + m_nHead; }
    // The first count bytes went out at dNow; chunks completed by them are added to the
    // counters, and valid data replies to the log when there is one.
    void Consume(std::size_t count, SimCounters& counters, ReplyLog* pLog = nullptr,
                 double dNow = 0);
    // Bytes left of a chunk partly written; 0 when the line stands between chunks.
    std::size_t BytesToChunkEnd() const;

private:
    struct Marker {
        std::uint64_t nEnd;  // offset after the chunk's last byte, counted from the start
        std::uint64_t nSize;
        Chunk kind;
        unsigned char abyData[4];  // a data reply's four data bytes
    };
    static void Count(const Marker& m, SimCounters& counters);

    std::vector<unsigned char> m_buf;
    std::size_t m_nHead = 0;
    std::deque<Marker> m_markers;
    std::uint64_t m_nAppended = 0;
    std::uint64_t m_nWritten = 0;
};
