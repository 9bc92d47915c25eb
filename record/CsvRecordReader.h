// Reads a recording's CSV back: the header, the rows and the event lines, with a clear error
// for a file that is not a recording and a warning for a half last row (a killed writer).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "LineReader.h"
#include "Recording.h"

struct CsvReadResult {
    bool bOk = false;
    std::string strError;    // one line: what is wrong, with the line number
    std::string strWarning;  // empty, or what was skipped
};

// The lines of a recording one at a time, as the file and the text readers both meet them.
class CsvLineParser {
public:
    // NOTHING: a line with nothing to hand over (a header line, a blank line); END: no more.
    enum Item { NOTHING, ROW, EVENT, END, FAILED };
    // The next line of the file, without its end; bWhole: it had one (a writer killed
    // mid-line leaves none).
    Item Take(std::string_view line, bool bWhole, RecordRow& row, RecordEvent& ev);
    bool HasColumns() const { return m_bColumns; }
    const RecordHeader& Header() const { return m_header; }
    const std::string& Error() const { return m_strError; }
    const std::string& Warning() const { return m_strWarning; }

private:
    Item Corrupt(const std::string& strWhat);

    RecordHeader m_header;
    bool m_bColumns = false;
    double m_dLast = 0;
    std::size_t m_nLine = 0;
    long long m_nRows = 0;
    std::string m_strError;
    std::string m_strWarning;
};

// A row's time is corrupt when it cannot be told from its neighbours to the millisecond, or
// when it lies more than a day after the row before: no sensor stalls that long, and no file
// made of such a time would be of a size the data can account for.
constexpr double LARGEST_RECORD_TIME_S = 8796093022208.0;  // 2^43: a millisecond's resolution
constexpr double LONGEST_TIME_JUMP_S = 24 * 3600.0;

// A recording read from its file a line at a time, in memory that does not grow with the file:
// a day at the line rate is gigabytes. Rewind() reads it again from its first row.
class CsvRecordStream {
public:
    CsvRecordStream() = default;
    CsvRecordStream(const CsvRecordStream&) = delete;
    CsvRecordStream& operator=(const CsvRecordStream&) = delete;
    ~CsvRecordStream();

    // Opens the file and reads its header up to the column line; false with the reason.
    bool Open(const std::string& strPath);
    bool Rewind();
    // ROW or EVENT; END at the end of the file; FAILED with the reason in Error().
    CsvLineParser::Item Next(RecordRow& row, RecordEvent& ev);

    const RecordHeader& Header() const { return m_parser.Header(); }
    const std::string& Error() const { return m_strError; }
    // Empty, or what was skipped (a half last row).
    const std::string& Warning() const { return m_parser.Warning(); }

private:
    static constexpr std::size_t BUFFER_BYTES = std::size_t{1} << 20;  // also the longest line

    CsvLineParser::Item ReadItem(RecordRow& row, RecordEvent& ev);
    bool ReadHeader();

    LineReader m_lines{BUFFER_BYTES};
    CsvLineParser m_parser;
    std::string m_strError;
};

CsvReadResult ParseCsvRecording(std::string_view text, Recording& rec);
// The whole recording in memory, for a recording that fits there (a replay, a test).
CsvReadResult ReadCsvRecording(const std::string& strPath, Recording& rec);
