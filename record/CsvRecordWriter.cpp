#include "CsvRecordWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "PrivateFile.h"

namespace {

// A full disk shows as a short write or ENOSPC; anything but EINTR ends the file. nWritten:
// how much reached the file.
bool WriteAll(int fd, const char* data, std::size_t nSize, int& nErrno, std::size_t& nWritten) {
    nWritten = 0;
    while (nSize > 0) {
        const ssize_t n = ::write(fd, data, nSize);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            nErrno = errno;
            return false;
        }
        // Without this, a write that takes nothing would keep the loop going for ever.
        if (n == 0) {
            nErrno = ENOSPC;
            return false;
        }
        data += n;
        nSize -= static_cast<std::size_t>(n);
        nWritten += static_cast<std::size_t>(n);
    }
    return true;
}

// Whole rows among the first nBytes of buffered text: lines ended within them that are not
// event lines.
long WholeRows(const std::string& text, std::size_t nBytes) {
    // In "1.000,5,6\n# 1.200 x\n2.000,7,8\n" the lines end at 9, 19 and 29. With nBytes 25 the
    // first two are whole and one is an event, so the result is 1.
    long n = 0;
    std::size_t nStart = 0;
    for (std::size_t eol = text.find('\n'); eol != std::string::npos && eol < nBytes;
         eol = text.find('\n', nStart)) {
        if (text[nStart] != '#')
            ++n;
        nStart = eol + 1;
    }
    return n;
}

}  // namespace

std::string FormatRecordTime(double dTime) {
    // Whole milliseconds, so the text never reads as a time the clock did not give.
    const long long nMs = std::llround(dTime * 1000.0);
    char text[32];
    // The sign is written apart because -0.25 is -250 ms, whose whole seconds are 0 and would lose
    // it. 12.3456 rounds to 12346 ms and gives "12.346".
    std::snprintf(text, sizeof text, "%s%lld.%03lld", nMs < 0 ? "-" : "", std::llabs(nMs) / 1000,
                  std::llabs(nMs) % 1000);
    return text;
}

CsvRecordWriter::~CsvRecordWriter() {
    Close();
}

bool CsvRecordWriter::Fail(const char* what, int nErrno) {
    m_nErrno = nErrno;
    m_strError = std::string(what) + " " + m_strPath + ": " + std::strerror(nErrno);
    return false;
}

bool CsvRecordWriter::Open(const std::string& strPath, const RecordHeader& header) {
    Close();
    m_strPath = strPath;
    m_strError.clear();
    m_nErrno = 0;
    m_nRows = m_nRowsWritten = m_nRowsPending = 0;
    m_fd = CreateFreshFile(strPath);
    if (m_fd < 0)
        return Fail("cannot create", errno);
    m_strBuffer = "# program " + header.strProgram + "\n# port " + header.strPort + "\n# start " +
                  header.strStart + "\n" + header.strExtraLines + CSV_COLUMN_LINE + "\n";
    return Flush();
}

bool CsvRecordWriter::WriteRow(double dTime, std::uint16_t wPressure, std::uint16_t wSample) {
    if (!IsOpen())
        return false;
    // The longest row is 34 characters, so n is its full length and nothing is cut.
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%s,%u,%u\n", FormatRecordTime(dTime).c_str(),
                                unsigned{wPressure}, unsigned{wSample});
    m_strBuffer.append(line, static_cast<std::size_t>(n));
    ++m_nRows;
    ++m_nRowsPending;
    return true;
}

bool CsvRecordWriter::WriteEvent(double dTime, const std::string& strWhat) {
    if (!IsOpen())
        return false;
    std::string what = strWhat;
    // One event, one line.
    for (char& c : what)
        if (c == '\n' || c == '\r')
            c = ' ';
    m_strBuffer += "# " + FormatRecordTime(dTime) + " " + what + "\n";
    // Rows buffered earlier go out in the same write, ahead of the event.
    return Flush();
}

bool CsvRecordWriter::Flush() {
    if (!IsOpen())
        return false;
    if (m_strBuffer.empty())
        return true;
    int nErrno = 0;
    std::size_t nWritten = 0;
    const bool ok = WriteAll(m_fd, m_strBuffer.data(), m_strBuffer.size(), nErrno, nWritten);
    // WholeRows() would count the column line too, but no row is pending when that is written, so
    // the minimum keeps it out.
    m_nRowsWritten +=
        ok ? m_nRowsPending : std::min(m_nRowsPending, WholeRows(m_strBuffer, nWritten));
    m_nRowsPending = 0;
    // Cleared after a failure as well: writing it again would repeat the part that already reached
    // the file.
    m_strBuffer.clear();
    return ok || Fail("cannot write", nErrno);
}

bool CsvRecordWriter::Close() {
    if (!IsOpen())
        return true;
    bool ok = Flush();
    if (ok && ::fsync(m_fd) != 0)
        ok = Fail("cannot sync", errno);
    // The descriptor is closed even when a step before failed, and the first failure is the one
    // kept.
    if (::close(m_fd) != 0 && ok)
        ok = Fail("cannot close", errno);
    m_fd = -1;
    return ok;
}

int CsvRecordWriter::Detach() {
    if (!IsOpen())
        return -1;
    const bool ok = Flush();
    const int fd = m_fd;
    // Given up before returning, so that the destructor does not close a descriptor that now
    // belongs to the caller.
    m_fd = -1;
    if (ok)
        return fd;
    ::close(fd);
    return -1;
}

// The dropped rows stay in RowCount() but not in RowsWritten().
void CsvRecordWriter::Abandon() {
    m_strBuffer.clear();
    m_nRowsPending = 0;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
