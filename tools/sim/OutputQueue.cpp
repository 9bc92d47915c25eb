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
    m_markers.push_back({m_nAppended, count, kind});
}

void OutputQueue::Consume(std::size_t count, SimCounters& counters) {
    m_nHead += count;
    m_nWritten += count;
    counters.nBytesWritten += count;
    while (!m_markers.empty() && m_markers.front().nEnd <= m_nWritten) {
        Count(m_markers.front(), counters);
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
