#include "StreamPacer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "SimOptions.h"

StreamPacer::StreamPacer(double dRate, int nWritesPerSecond, double dOrigin,
                         double dLineBytesPerSecond)
    : m_dRate(dRate),
      m_dLineBytesPerSecond(dLineBytesPerSecond),
      m_dWritesPerSecond(nWritesPerSecond),
      m_dOrigin(dOrigin),
      m_dRefilled(dOrigin) {
    // One write's worth of line time plus up to 20 ms for a late wake-up, as a UART's FIFO
    // would hold: a busy machine delays our writes by that much, and time the line lost then
    // could never be made up at the top rate. A catch-up burst stays within 3 % of a second's
    // line rate, and the long-run rate never exceeds it.
    const double dLine = IsUnpaced() ? LINE_BYTES_PER_SECOND : m_dLineBytesPerSecond;
    const double perWrite = dLine / m_dWritesPerSecond;
    m_dCapacity = std::max(64.0, perWrite + dLine / 50.0);
    m_dTokens = m_dCapacity;
}

void StreamPacer::Start(double dNow) {
    if (m_bStreaming)
        return;
    m_bStreaming = true;
    m_dStart = dNow;
    m_nNext = 0;
}

bool StreamPacer::TakeDue(double dNow, double& dSampleTime) {
    if (!m_bStreaming)
        return false;
    // Reply k is due at start + k / rate: counted from the start, never from the previous
    // write, so late wake-ups do not add up and the long-run rate stays exact.
    const double due = std::floor((dNow - m_dStart) * m_dRate) + 1.0;
    if (static_cast<double>(m_nNext) >= due)
        return false;
    dSampleTime = m_dStart + static_cast<double>(m_nNext) / m_dRate;
    ++m_nNext;
    return true;
}

double StreamPacer::NextTick(double dNow) const {
    const double n = std::floor((dNow - m_dOrigin) * m_dWritesPerSecond) + 1.0;
    return m_dOrigin + n / m_dWritesPerSecond;
}

std::size_t StreamPacer::LineBudget(double dNow) {
    if (IsUnpaced())
        return std::numeric_limits<std::size_t>::max();
    if (dNow > m_dRefilled) {
        m_dTokens = std::min(m_dCapacity, m_dTokens + (dNow - m_dRefilled) * m_dLineBytesPerSecond);
        m_dRefilled = dNow;
    }
    return m_dTokens >= 1.0 ? static_cast<std::size_t>(m_dTokens) : 0;
}
