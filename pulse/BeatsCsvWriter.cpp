#include "BeatsCsvWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "BeatsCsv.h"
#include "PrivateFile.h"

// Closes without flushing: rows still buffered and the footer reach the file only through Close.
BeatsCsvWriter::~BeatsCsvWriter() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool BeatsCsvWriter::Fail(const char* pszWhat, int nErrno) {
    m_strError = std::string(pszWhat) + " " + m_strPath + ": " + std::strerror(nErrno);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_whole.Cancel();
    return false;
}

bool BeatsCsvWriter::FailWhole() {
    m_strError = m_whole.Error();
    m_whole.Cancel();
    return false;
}

void BeatsCsvWriter::Start(const std::string& strPath, const std::string& strProgram) {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_whole.Cancel();
    m_strPath = strPath;
    m_strProgram = strProgram;
    m_strBuffer.clear();
    m_strError.clear();
    m_bHeader = false;
    m_nRows = 0;
}

bool BeatsCsvWriter::Open(const std::string& strPath, const std::string& strProgram) {
    Start(strPath, strProgram);
    m_fd = CreateFreshFile(strPath);
    if (m_fd < 0)
        return Fail("cannot create", errno);
    return true;
}

bool BeatsCsvWriter::OpenWhole(const std::string& strPath, const std::string& strProgram,
                               const std::vector<std::string>& inputs) {
    Start(strPath, strProgram);
    return m_whole.Open(strPath, inputs) || FailWhole();
}

void BeatsCsvWriter::Add(const PulseBeat& beat, const SampleClock& clock) {
    if (!IsOpen())
        return;
    if (!m_bHeader) {
        m_strBuffer += BeatsCsvHeader(m_strProgram, clock);
        m_bHeader = true;
    }
    m_strBuffer += BeatsCsvRow(beat);
    ++m_nRows;
    // A long recording analysed at once writes as it goes, not all at the end.
    if (m_strBuffer.size() >= BUFFER_MOST)
        Flush();
}

bool BeatsCsvWriter::Flush() {
    if (m_whole.IsOpen()) {
        if (!m_whole.Write(m_strBuffer))
            return FailWhole();
        m_strBuffer.clear();
        return true;
    }
    if (m_fd < 0)
        return false;
    const char* p = m_strBuffer.data();
    std::size_t n = m_strBuffer.size();
    while (n > 0) {
        const ssize_t k = ::write(m_fd, p, n);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return Fail("cannot write", k < 0 ? errno : ENOSPC);
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    m_strBuffer.clear();
    return true;
}

bool BeatsCsvWriter::Close(const SampleClock& clock) {
    if (!IsOpen())
        return m_strError.empty();
    if (!m_bHeader) {
        m_strBuffer += BeatsCsvHeader(m_strProgram, clock);
        m_bHeader = true;
    }
    m_strBuffer += BeatsCsvFooter(clock);
    if (!Flush())
        return false;
    if (m_whole.IsOpen())
        return m_whole.Commit() || FailWhole();
    if (::fsync(m_fd) != 0 && errno != EINVAL)
        return Fail("cannot sync", errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return Fail("cannot close", errno);
    return true;
}
