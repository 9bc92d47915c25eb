// Absolute-time pacing: when each data reply is due, when the next write goes out, and how
// many bytes the 256000-baud line has room for.
#pragma once

#include <cstddef>
#include <cstdint>

class StreamPacer {
public:
    // dLineBytesPerSecond: what the line carries; 0: no limit (the reader's pace only).
    StreamPacer(double dRate, int nWritesPerSecond, double dOrigin, double dLineBytesPerSecond);

    // Starts the stream with a data reply due at once; a running stream is left in step.
    void Start(double dNow);
    void Stop() { m_bStreaming = false; }
    bool IsStreaming() const { return m_bStreaming; }
    bool IsUnpaced() const { return m_dLineBytesPerSecond <= 0; }

    // Takes the next data reply due by dNow; dSampleTime is when the sensor sampled it.
    bool TakeDue(double dNow, double& dSampleTime);

    // The next write time on the grid of writes, strictly after dNow.
    double NextTick(double dNow) const;

    // Bytes the line can carry now: the time since the last write at the line's rate, at most
    // one write's worth and 20 ms more. Unpaced: no limit.
    std::size_t LineBudget(double dNow);
    void SpendLine(std::size_t nBytes) { m_dTokens -= static_cast<double>(nBytes); }

    // Past this many bytes waiting, due data replies are skipped rather than queued: the
    // reader is not keeping up, and a sensor does not hold back old samples.
    std::size_t BacklogLimit() const { return static_cast<std::size_t>(2 * m_dCapacity); }

private:
    double m_dRate;
    double m_dLineBytesPerSecond;
    double m_dWritesPerSecond;
    double m_dOrigin;
    double m_dCapacity;
    double m_dTokens;
    double m_dRefilled;
    bool m_bStreaming = false;
    double m_dStart = 0;        // when data reply 0 was due
    std::uint64_t m_nNext = 0;  // index of the next data reply
};
