// The reference reading of the sensor's byte stream: reply frames taken out of a flat buffer
// with plain indices, by the program's resync rule (bytes that start no frame are skipped one
// at a time). The oracle the ring parser is checked against, and how a test holding the
// line's far end sees the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Protocol.h"

struct ScannedReply {
    std::size_t nOffset = 0;  // where the frame starts in everything fed
    unsigned char byCode = 0;
    std::vector<unsigned char> bytes;
    bool bChecksumOk = true;  // data replies only
    std::uint16_t wPressure = 0;
    std::uint16_t wSample = 0;

    std::size_t End() const { return nOffset + bytes.size(); }
    // A data reply whose checksum holds: what the program delivers as a measurement.
    bool IsMeasurement() const { return byCode == CMD_START && bChecksumOk; }
};

class ReplyScanner {
public:
    // Takes the next bytes of the stream; a frame cut off by the end waits for more.
    void Feed(const std::vector<unsigned char>& bytes) {
        m_buf.insert(m_buf.end(), bytes.begin(), bytes.end());
        Scan();
    }

    const std::vector<ScannedReply>& Replies() const { return m_replies; }
    std::size_t SkippedBytes() const { return m_nSkipped; }
    // Bytes of a frame not complete yet.
    std::size_t Waiting() const { return m_buf.size() - m_nRead; }

    std::size_t Count(unsigned char code) const {
        std::size_t n = 0;
        for (const ScannedReply& r : m_replies) n += r.byCode == code;
        return n;
    }
    std::size_t DataReplies(bool bChecksumOk) const {
        std::size_t n = 0;
        for (const ScannedReply& r : m_replies)
            n += r.byCode == CMD_START && r.bChecksumOk == bChecksumOk;
        return n;
    }
    // The last data reply whose checksum holds; null when none came.
    const ScannedReply* LastMeasurement() const {
        for (auto it = m_replies.rbegin(); it != m_replies.rend(); ++it) {
            if (it->IsMeasurement())
                return &*it;
        }
        return nullptr;
    }

private:
    static std::size_t Length(unsigned char code) {
        switch (code) {
            case CMD_INFO:
            case CMD_DATE:
                return INFO_REPLY_LENGTH;
            case CMD_START:
                return DATA_REPLY_LENGTH;
            case CMD_STOP:
            case CMD_ZERO:
                return SHORT_REPLY_LENGTH;
            default:
                return 0;  // inside the code range, but no reply
        }
    }

    void Scan() {
        while (m_buf.size() - m_nRead >= SHORT_REPLY_LENGTH) {
            const unsigned char* p = m_buf.data() + m_nRead;
            // The byte at offset 2 is not part of the test: the device puts anything there.
            const bool bStart =
                p[0] == FRAME_SYNC && p[1] == REPLY_ADDRESS && p[3] >= 0x31 && p[3] <= 0x3A;
            const std::size_t len = bStart ? Length(p[3]) : 0;
            if (len == 0) {
                ++m_nRead;
                ++m_nSkipped;
                continue;
            }
            if (m_buf.size() - m_nRead < len)
                return;
            ScannedReply r;
            r.nOffset = m_nRead;
            r.byCode = p[3];
            r.bytes.assign(p, p + len);
            if (r.byCode == CMD_START) {
                r.bChecksumOk = static_cast<unsigned char>(p[4] + p[5] + p[6] + p[7]) == p[8];
                r.wPressure = static_cast<std::uint16_t>(p[4] | p[5] << 8);
                r.wSample = static_cast<std::uint16_t>(p[6] | p[7] << 8);
            }
            m_replies.push_back(std::move(r));
            m_nRead += len;
        }
    }

    std::vector<unsigned char> m_buf;
    std::size_t m_nRead = 0;
    std::size_t m_nSkipped = 0;
    std::vector<ScannedReply> m_replies;
};
