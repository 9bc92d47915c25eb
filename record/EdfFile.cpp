#include "EdfFile.h"

#include <edflib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <utility>
#include <vector>

namespace {

// The EDF+ header's fixed part, and where it states its size and its records.
constexpr std::size_t EDF_HEADER_FIXED = 256;
constexpr std::size_t EDF_SIGNAL_HEADER = 256;
constexpr std::size_t EDF_HEADER_BYTES_AT = 184;
constexpr std::size_t EDF_RECORDS_AT = 236;
constexpr std::size_t EDF_SIGNALS_AT = 252;
// Within the signal headers: the samples per record follow the label (16), transducer (80),
// dimension, physical and digital minimum and maximum (8 each) and prefiltering (80).
constexpr std::size_t EDF_SAMPLES_FIELD_BEFORE = 16 + 80 + 8 * 5 + 80;

// An ASCII number of an EDF header field, spaces after it.
bool HeaderNumber(const char* pField, std::size_t nChars, long long& n) {
    std::size_t nEnd = nChars;
    while (nEnd > 0 && pField[nEnd - 1] == ' ') --nEnd;
    const std::from_chars_result r = std::from_chars(pField, pField + nEnd, n);
    return nEnd > 0 && r.ec == std::errc() && r.ptr == pField + nEnd && n >= 0;
}

// Whether the file holds as many bytes as its header says: EDFlib's writes go through a
// buffer of its own, and a full disk can cut them short without a word from it.
bool IsComplete(int fd) {
    char fixed[EDF_HEADER_FIXED];
    if (::pread(fd, fixed, sizeof fixed, 0) != static_cast<ssize_t>(sizeof fixed))
        return false;
    long long nHeaderBytes = 0, nRecords = 0, nSignals = 0;
    if (!HeaderNumber(fixed + EDF_HEADER_BYTES_AT, 8, nHeaderBytes) ||
        !HeaderNumber(fixed + EDF_RECORDS_AT, 8, nRecords) ||
        !HeaderNumber(fixed + EDF_SIGNALS_AT, 4, nSignals) ||
        nHeaderBytes != static_cast<long long>(EDF_HEADER_FIXED + nSignals * EDF_SIGNAL_HEADER))
        return false;
    const std::size_t nCount = static_cast<std::size_t>(nSignals);
    std::vector<char> samples(nCount * 8);
    const off_t nAt = static_cast<off_t>(EDF_HEADER_FIXED + nCount * EDF_SAMPLES_FIELD_BEFORE);
    if (::pread(fd, samples.data(), samples.size(), nAt) != static_cast<ssize_t>(samples.size()))
        return false;
    long long nRecordBytes = 0;
    for (std::size_t i = 0; i < nCount; ++i) {
        long long n = 0;
        if (!HeaderNumber(samples.data() + i * 8, 8, n))
            return false;
        nRecordBytes += 2 * n;
    }
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_size == nHeaderBytes + nRecords * nRecordBytes;
}

}  // namespace

EdfFile::~EdfFile() {
    if (m_handle >= 0)
        edfclose_file(m_handle);
}

bool EdfFile::Fail(const std::string& strWhat, int nErrno) {
    m_file.Fail(strWhat, nErrno);
    m_strError = m_file.Error();
    m_strReason = m_file.Reason();
    return false;
}

bool EdfFile::Create(const std::string& strEdf, const std::vector<std::string>& inputs,
                     int nSignals) {
    if (!m_file.Open(strEdf, inputs)) {
        m_strError = m_file.Error();
        m_strReason = m_file.Reason();
        return false;
    }
    // EDFlib opens files by name: the name of the open file itself, so that nothing put under
    // the temporary name meanwhile is written instead.
    m_handle =
        edfopen_file_writeonly(m_file.DescriptorPath().c_str(), EDFLIB_FILETYPE_EDFPLUS, nSignals);
    if (m_handle < 0) {
        m_strError = m_strReason =
            "cannot create " + strEdf + " (EDFlib error " + std::to_string(m_handle) + ")";
        m_file.Cancel();
        return false;
    }
    return true;
}

bool EdfFile::Commit() {
    const int handle = std::exchange(m_handle, -1);
    errno = 0;
    if (edfclose_file(handle) != 0)
        return Fail("cannot complete", errno != 0 ? errno : EIO);
    if (!IsComplete(m_file.Descriptor()))
        // What the disk refused, if it still refuses when asked to sync.
        return Fail("cannot write", ::fsync(m_file.Descriptor()) != 0 ? errno : ENOSPC);
    if (!m_file.Commit()) {
        m_strError = m_file.Error();
        m_strReason = m_file.Reason();
        return false;
    }
    return true;
}
