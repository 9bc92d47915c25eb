// Takes the sensor's reply frames out of a byte stream by the reader's own rules, so a test
// sees the stream as the program does: bytes that start no frame are skipped one at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ScannedReply {
    unsigned char byCode = 0;
    std::vector<unsigned char> bytes;
    bool bChecksumOk = true;  // data replies only
    std::uint16_t wPressure = 0;
    std::uint16_t wSample = 0;
};

class ReplyScanner {
public:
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
            n += r.byCode == '2' && r.bChecksumOk == bChecksumOk;
        return n;
    }
    // The last data reply whose checksum holds; null when none came.
    const ScannedReply* LastMeasurement() const {
        for (auto it = m_replies.rbegin(); it != m_replies.rend(); ++it) {
            if (it->byCode == '2' && it->bChecksumOk)
                return &*it;
        }
        return nullptr;
    }

private:
    static std::size_t Length(unsigned char code) {
        switch (code) {
            case '1':
            case ':':
                return 8;
            case '2':
                return 9;
            case '3':
            case '4':
                return 4;
            default:
                return 0;
        }
    }

    void Scan() {
        while (m_buf.size() - m_nRead >= 4) {
            const unsigned char* p = m_buf.data() + m_nRead;
            const bool bStart = p[0] == 0xF0 && p[1] == 0x1F && p[3] >= 0x31 && p[3] <= 0x3A;
            const std::size_t len = bStart ? Length(p[3]) : 0;
            if (len == 0) {
                ++m_nRead;
                ++m_nSkipped;
                continue;
            }
            if (m_buf.size() - m_nRead < len)
                return;
            ScannedReply r;
            r.byCode = p[3];
            r.bytes.assign(p, p + len);
            if (len == 9) {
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
