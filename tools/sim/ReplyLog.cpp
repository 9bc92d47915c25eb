/*
 * Writes one text line per Record into the stdio buffer and pushes it out on Flush, which skips
 * the call when nothing was added since the last one.
 */
#include "ReplyLog.h"

#include <cerrno>
#include <cmath>
#include <cstring>

ReplyLog::~ReplyLog() {
    if (m_pFile)
        std::fclose(m_pFile);
}

bool ReplyLog::Open(const std::string& strPath, std::string& strError) {
    m_pFile = std::fopen(strPath.c_str(), "w");
    if (!m_pFile)
        strError = strPath + ": " + std::strerror(errno);
    return m_pFile != nullptr;
}

void ReplyLog::Record(double dWritten, const unsigned char (&data)[4]) {
    if (!m_pFile)
        return;
    // Each value is low byte first: 0x2C, 0x01 gives 44 + 256 = 300.
    std::fprintf(m_pFile, "%lld %u %u\n", std::llround(dWritten * 1e9), data[0] + 256u * data[1],
                 data[2] + 256u * data[3]);
    m_bPending = true;
}

void ReplyLog::Flush() {
    if (m_pFile && m_bPending)
        std::fflush(m_pFile);
    m_bPending = false;
}
