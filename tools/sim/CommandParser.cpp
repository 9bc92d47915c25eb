/*
 * Buffers received bytes and cuts host commands out of them. Feed appends at the end, while Next
 * tests the bytes at m_nRead and moves it on by one byte on a mismatch or by a whole frame on a
 * match. Consumed bytes stay in the buffer until the following Feed erases them.
 */
#include "CommandParser.h"

#include "Protocol.h"

namespace {

bool IsShortCommand(unsigned char code) {
    return code == CMD_INFO || code == CMD_START || code == CMD_STOP || code == CMD_ZERO ||
           code == CMD_DATE;
}

}  // namespace

void CommandParser::Feed(const unsigned char* bytes, std::size_t count) {
    // Parsed bytes are given back before the buffer grows, so it stays as small as a frame
    // plus one read.
    if (m_nRead > 0) {
        m_buf.erase(m_buf.begin(), m_buf.begin() + static_cast<std::ptrdiff_t>(m_nRead));
        m_nRead = 0;
    }
    m_buf.insert(m_buf.end(), bytes, bytes + count);
}

// Consumes nothing; nLength is meaningful only when the result is Frame.
CommandParser::Test CommandParser::TestFrame(int& nLength) const {
    const std::size_t have = m_buf.size() - m_nRead;
    const unsigned char* p = m_buf.data() + m_nRead;
    // Each byte is judged as soon as it is here, so a broken frame costs no waiting.
    if (have >= 1 && p[0] != FRAME_SYNC)
        return Test::NoFrame;
    if (have >= 2 && p[1] != DEVICE_ADDRESS)
        return Test::NoFrame;
    if (have >= 3 && p[2] != 1 && p[2] != 2)
        return Test::NoFrame;
    if (have < COMMAND_LENGTH)
        return Test::Incomplete;
    if (p[2] == 1 && IsShortCommand(p[3])) {
        nLength = COMMAND_LENGTH;
        return Test::Frame;
    }
    // With four bytes here the value is still missing, so the frame stays Incomplete until the
    // fifth; any value is accepted.
    if (p[2] == 2 && p[3] == CMD_CALIBRATE) {
        nLength = CALIBRATE_COMMAND_LENGTH;
        return have >= CALIBRATE_COMMAND_LENGTH ? Test::Frame : Test::Incomplete;
    }
    return Test::NoFrame;
}

bool CommandParser::Next(Command& cmd) {
    while (m_nRead < m_buf.size()) {
        int nLength = 0;
        switch (TestFrame(nLength)) {
            case Test::Incomplete:
                return false;
            case Test::NoFrame:
                // Only one byte goes, because a real frame may start inside the rejected ones: F0
                // F0 2F 01 '1' loses its first F0 and then parses.
                ++m_nRead;
                ++m_nDropped;
                break;
            case Test::Frame: {
                const unsigned char* p = m_buf.data() + m_nRead;
                // Clears what a reused cmd held, so abyFrame[4] is zero after a four-byte command.
                cmd = Command{};
                cmd.nLength = nLength;
                for (int i = 0; i < nLength; ++i) cmd.abyFrame[i] = p[i];
                cmd.byCode = p[3];
                cmd.byValue = nLength == CALIBRATE_COMMAND_LENGTH ? p[4] : 0;
                m_nRead += static_cast<std::size_t>(nLength);
                return true;
            }
        }
    }
    return false;
}
