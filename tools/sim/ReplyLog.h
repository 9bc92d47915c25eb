// A line per valid data reply as its last byte leaves, so a reader's delivery and latency can
// be checked against what was sent: "<CLOCK_MONOTONIC ns> <pressure> <sample>".
#pragma once

#include <cstdio>
#include <string>

class ReplyLog {
public:
    ReplyLog() = default;
    ~ReplyLog();
    ReplyLog(const ReplyLog&) = delete;
    ReplyLog& operator=(const ReplyLog&) = delete;

    bool Open(const std::string& strPath, std::string& strError);
    // dWritten: when the write that completed the frame returned; data: its four data bytes.
    void Record(double dWritten, const unsigned char (&data)[4]);
    // Makes the lines so far visible to a reader following the file; once per write.
    void Flush();

private:
    std::FILE* m_pFile = nullptr;
    bool m_bPending = false;
};
