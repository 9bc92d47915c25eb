#include "TruthLog.h"

#include <cerrno>
#include <cstring>

namespace {

// A missing point leaves its field empty, never 0.
std::string Field(const std::optional<std::uint64_t>& n) {
    return n ? std::to_string(*n) : std::string();
}

std::string Field(const std::optional<double>& d) {
    if (!d)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", *d);
    return text;
}

}  // namespace

TruthLog::~TruthLog() {
    if (m_pFile)
        std::fclose(m_pFile);
}

bool TruthLog::Open(const std::string& strPath, std::string& strError) {
    m_pFile = std::fopen(strPath.c_str(), "w");
    if (!m_pFile) {
        strError = strPath + ": " + std::strerror(errno);
        return false;
    }
    std::fputs(
        "beat,onset,peak,notch,dicrotic,tidal,h1,h3,h4,h5,interval,ectopic,"
        "foot_level,peak_at,tidal_at,notch_at,dicrotic_at,w_start,w_end,no_notch\n",
        m_pFile);
    std::fflush(m_pFile);
    return true;
}

void TruthLog::Record(const SimBeatTruth& t) {
    if (!m_pFile)
        return;
    std::fprintf(m_pFile,
                 "%llu,%.2f,%llu,%s,%s,%s,%.2f,%s,%s,%s,%.2f,%d,"
                 "%.2f,%.2f,%s,%s,%s,%.2f,%.2f,%d\n",
                 static_cast<unsigned long long>(t.nBeat), t.dOnset,
                 static_cast<unsigned long long>(t.nPeak), Field(t.nNotch).c_str(),
                 Field(t.nDicrotic).c_str(), Field(t.nTidal).c_str(), t.dH1, Field(t.dH3).c_str(),
                 Field(t.dH4).c_str(), Field(t.dH5).c_str(), t.dInterval, t.bEctopic ? 1 : 0,
                 t.dFootLevel, t.dPeak, Field(t.dTidal).c_str(), Field(t.dNotch).c_str(),
                 Field(t.dDicrotic).c_str(), t.dWStart, t.dWEnd, t.bNoNotch ? 1 : 0);
    std::fflush(m_pFile);
}
