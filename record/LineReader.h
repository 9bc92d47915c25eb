// A file's lines one at a time through a buffer of a fixed size, which is also the longest line
// taken: a file that is no text (a device, a file of zeros) ends in an error, never in memory
// that grows with it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class LineReader {
public:
    explicit LineReader(std::size_t nMostBytes) : m_nMost(nMostBytes) {}
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    ~LineReader();

    // Takes fd (a file opened for reading) and reads it from where it stands.
    void Attach(int fd);
    // Reads the file again from its beginning; false with the reason in Error().
    bool Rewind();
    void Close();
    // The next line without its end, and whether it had one (a writer killed mid-line leaves
    // none); false at the end of the file, or with the reason in Error() when it cannot read
    // on or the line is longer than the buffer.
    bool Next(std::string_view& line, bool& bWhole);
    bool IsOpen() const { return m_fd >= 0; }
    std::size_t LineNumber() const { return m_nLine; }
    const std::string& Error() const { return m_strError; }
    // The last Next() met a line longer than the buffer.
    bool IsTooLong() const { return m_bTooLong; }

private:
    std::size_t m_nMost;
    int m_fd = -1;
    std::vector<char> m_buffer;
    std::size_t m_nPos = 0;
    std::size_t m_nEnd = 0;
    bool m_bEof = false;
    bool m_bTooLong = false;
    std::size_t m_nLine = 0;
    std::string m_strError;
};
