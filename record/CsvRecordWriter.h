// Writes a recording's CSV as the data arrives: header, rows, event lines; POSIX I/O so that
// every failed write (a full disk) is seen and the file can be synced before it is closed.
#pragma once

#include <cstdint>
#include <string>

#include "Recording.h"

class CsvRecordWriter {
public:
    CsvRecordWriter() = default;
    CsvRecordWriter(const CsvRecordWriter&) = delete;
    CsvRecordWriter& operator=(const CsvRecordWriter&) = delete;
    ~CsvRecordWriter();

    // Creates path (never overwrites, never through a link: an existing name is an error),
    // readable by its owner only, and writes the header and the column line. On failure
    // returns false with the reason in Error().
    bool Open(const std::string& strPath, const RecordHeader& header);
    // Rows are buffered whole; Flush() writes them out.
    bool WriteRow(double dTime, std::uint16_t wPressure, std::uint16_t wSample);
    // An event line; it is flushed at once.
    bool WriteEvent(double dTime, const std::string& strWhat);
    bool Flush();
    // Flushes, syncs to the disk and closes. Safe to call when not open.
    bool Close();
    // Flushes and gives up the open file without syncing it: whoever takes it syncs and closes
    // it, away from a thread that must not wait for the disk. -1 when the flush failed.
    int Detach();
    // Closes without writing what is still buffered (after a failed write).
    void Abandon();

    bool IsOpen() const { return m_fd >= 0; }
    bool HasPending() const { return !m_strBuffer.empty(); }
    // Rows given, and rows whole in the file: fewer after a failed write.
    long RowCount() const { return m_nRows; }
    long RowsWritten() const { return m_nRowsWritten; }
    const std::string& Path() const { return m_strPath; }
    const std::string& Error() const { return m_strError; }
    // The system's error number of the last failure (EEXIST: the name is taken).
    int ErrorNumber() const { return m_nErrno; }

private:
    bool Fail(const char* what, int nErrno);

    int m_fd = -1;
    std::string m_strPath;
    std::string m_strBuffer;
    std::string m_strError;
    long m_nRows = 0;
    long m_nRowsWritten = 0;
    long m_nRowsPending = 0;
    int m_nErrno = 0;
};

// A time in seconds as the CSV writes it: three decimals.
std::string FormatRecordTime(double dTime);
