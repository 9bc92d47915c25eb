// Takes host command frames out of the received byte stream.
//
//   F0 2F 01 code          code '1' '2' '3' '4' ':'
//   F0 2F 02 '5' value     value: the calibration coefficient
//
// Bytes that do not start a valid frame are dropped one at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Command {
    unsigned char byCode = 0;
    unsigned char byValue = 0;  // '5' only
    unsigned char abyFrame[5] = {};
    int nLength = 0;
};

class CommandParser {
public:
    void Feed(const unsigned char* bytes, std::size_t count);
    // Takes the next complete command; false when none is complete yet.
    bool Next(Command& cmd);
    // Bytes dropped so far because they did not start a command frame.
    std::uint64_t DroppedBytes() const { return m_nDropped; }

private:
    enum class Test { Frame, Incomplete, NoFrame };
    Test TestFrame(int& nLength) const;

    std::vector<unsigned char> m_buf;
    std::size_t m_nRead = 0;
    std::uint64_t m_nDropped = 0;
};
