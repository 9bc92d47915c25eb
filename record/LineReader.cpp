#include "LineReader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

LineReader::~LineReader() {
    Close();
}

void LineReader::Attach(int fd) {
    Close();
    m_fd = fd;
    m_buffer.resize(m_nMost);
    m_nPos = m_nEnd = 0;
    m_bEof = false;
    m_bTooLong = false;
    m_nLine = 0;
    m_strError.clear();
}

void LineReader::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool LineReader::Rewind() {
    if (m_fd < 0)
        return false;
    if (::lseek(m_fd, 0, SEEK_SET) != 0) {
        m_strError = "cannot read: " + std::string(std::strerror(errno));
        return false;
    }
    m_nPos = m_nEnd = 0;
    m_bEof = false;
    m_bTooLong = false;
    m_nLine = 0;
    m_strError.clear();
    return true;
}

bool LineReader::Next(std::string_view& line, bool& bWhole) {
    if (m_fd < 0)
        return false;
    for (;;) {
        const char* p = m_buffer.data() + m_nPos;
        const std::size_t nHave = m_nEnd - m_nPos;
        if (const void* eol = std::memchr(p, '\n', nHave)) {
            const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(eol) - p);
            line = std::string_view(p, n);
            bWhole = true;
            m_nPos += n + 1;
            ++m_nLine;
            return true;
        }
        if (m_bEof) {
            if (nHave == 0)
                return false;
            line = std::string_view(p, nHave);
            bWhole = false;
            m_nPos = m_nEnd;
            ++m_nLine;
            return true;
        }
        if (nHave == m_buffer.size()) {
            m_bTooLong = true;
            m_strError = "a line longer than " + std::to_string(m_nMost) + " bytes";
            return false;
        }
        std::memmove(m_buffer.data(), p, nHave);
        m_nPos = 0;
        m_nEnd = nHave;
        const ssize_t n = ::read(m_fd, m_buffer.data() + m_nEnd, m_buffer.size() - m_nEnd);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_strError = "cannot read: " + std::string(std::strerror(errno));
            return false;
        }
        if (n == 0)
            m_bEof = true;
        m_nEnd += static_cast<std::size_t>(n);
    }
}
