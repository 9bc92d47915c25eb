// A scripted serial control for logic tests: bytes waiting, port state, frames written.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <vector>

#include "CommControl.h"

using Bytes = std::vector<unsigned char>;

// Plays the serial port without hardware. Arrive queues bytes, GetInput hands them out oldest
// first and removes them, and a successful SetOutput adds one entry to m_written. A test scripts
// the public fields before the call and reads the recorded ones after it.
class FakeComm : public CommControl {
public:
    short GetCommEvent() override { return m_nCommEvent; }
    short GetInBufferCount() override {
        // 36,000 waiting bytes are reported as 32767; a plain cast to short would make that count
        // negative.
        return static_cast<short>(std::min<std::size_t>(m_waiting.size(), 32767));
    }
    int GetInput(unsigned char* dest, int maxBytes) override {
        ++m_nInputCalls;
        const int nCount = std::min<int>(maxBytes, static_cast<int>(m_waiting.size()));
        std::copy_n(m_waiting.begin(), nCount, dest);
        m_waiting.erase(m_waiting.begin(), m_waiting.begin() + nCount);
        m_nLargestRead = std::max(m_nLargestRead, nCount);
        return nCount;
    }
    void SetInputLen(short length) override { m_nInputLen = length; }
    bool GetPortOpen() override { return m_bPortOpen; }
    void SetOutput(const unsigned char* bytes, int count) override {
        // Thrown before the frame is stored, so a failed write leaves m_written as it was.
        if (m_bFailOutput)
            throw std::runtime_error("write failed");
        m_written.emplace_back(bytes, bytes + count);
    }

    void Arrive(const Bytes& bytes) {
        m_waiting.insert(m_waiting.end(), bytes.begin(), bytes.end());
    }

    short m_nCommEvent = COMM_EV_RECEIVE;
    std::deque<unsigned char> m_waiting;
    short m_nInputLen = -1;  // -1: never put
    int m_nInputCalls = 0;
    int m_nLargestRead = 0;
    bool m_bPortOpen = true;
    bool m_bFailOutput = false;
    std::vector<Bytes> m_written;
};
