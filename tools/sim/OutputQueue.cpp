/*
 * Keeps outgoing bytes in one buffer and, beside it, a queue of markers with one entry per
 * appended chunk. The caller sends from Data and reports what went out through Consume, which
 * moves the head and counts each chunk whose end has been reached. Marker offsets run from the
 * queue's start and only grow, so they stay right when Append trims the buffer.
 */
#include "OutputQueue.h"

void OutputQueue::Append(const unsigned char* bytes, std::size_t count, Chunk kind) {
    if (count == 0)
        return;
    // Written bytes are given back once they are the larger part, so appending stays cheap.
    if (m_nHead > 0 && m_nHead >= m_buf.size() / 2) {
        m_buf.erase(m_buf.begin(), m_buf.begin() + static_cast<std::ptrdiff_t>(m_nHead));
        m_nHead = 0;
    }
    m_buf.insert(m_buf.end(), bytes, bytes + count);
    m_nAppended += count;
    Marker m{m_nAppended, count, kind, {}};
    // Kept apart from the bytes: a frame's first bytes may be given back before its last
    // byte is written.
    if (kind == Chunk::ValidData && count >= 8) {
        // Bytes 4 to 7 of a data frame: pressure, then sample, low byte first.
        for (int i = 0; i < 4; ++i) m.abyData[i] = bytes[4 + i];
    }
    m_markers.push_back(m);
}

void OutputQueue::Consume(std::size_t count, SimCounters& counters, ReplyLog* pLog, double dNow) {
    // The count must not exceed Size(), or the head would pass the buffer's end.
    m_nHead += count;
    m_nWritten += count;
    counters.nBytesWritten += count;
    while (!m_markers.empty() && m_markers.front().nEnd <= m_nWritten) {
        Count(m_markers.front(), counters);
        if (pLog && m_markers.front().kind == Chunk::ValidData)
            pLog->Record(dNow, m_markers.front().abyData);
        m_markers.pop_front();
    }
    if (m_nHead == m_buf.size()) {
        m_buf.clear();
        m_nHead = 0;
    }
}

std::size_t OutputQueue::BytesToChunkEnd() const {
    if (m_markers.empty())
        return 0;
    const Marker& m = m_markers.front();
    // With nEnd 30 and nSize 9 the chunk begins at offset 21: after 21 bytes written the result is
    // 0, after 25 it is 5.
    const bool bStarted = m_nWritten > m.nEnd - m.nSize;
    return bStarted ? static_cast<std::size_t>(m.nEnd - m_nWritten) : 0;
}

void OutputQueue::Count(const Marker& m, SimCounters& counters) {
    switch (m.kind) {
        case Chunk::Noise:
            counters.nNoiseBytes += m.nSize;
            break;
        case Chunk::ValidData:
            ++counters.nRepliesSent;
            ++counters.nDataRepliesSent;
            ++counters.nValidRepliesSent;
            break;
        case Chunk::BadData:
            ++counters.nRepliesSent;
            ++counters.nDataRepliesSent;
            ++counters.nBadChecksums;
            break;
        case Chunk::Reply:
            ++counters.nRepliesSent;
            break;
    }
}
