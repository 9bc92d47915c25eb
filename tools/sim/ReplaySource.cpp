/*
 * Holds a recording in memory and hands out its rows by a moving index. Both take methods call
 * Wrap first, which goes back to the first row when looping and otherwise reports the end.
 */
#include "ReplaySource.h"

#include "CsvRecordReader.h"

bool ReplaySource::Load(const std::string& strPath, bool bLoop, std::string& strError,
                        std::string& strWarning) {
    Recording rec;
    const CsvReadResult read = ReadCsvRecording(strPath, rec);
    strWarning = read.strWarning;
    if (!read.bOk) {
        strError = read.strError;
        return false;
    }
    if (rec.rows.empty()) {
        strError = "no measurements to replay";
        return false;
    }
    m_rows = std::move(rec.rows);
    m_bLoop = bLoop;
    const double dSpan = m_rows.back().dTime - m_rows.front().dTime;
    const double dStep = m_rows.size() > 1 ? dSpan / static_cast<double>(m_rows.size() - 1) : 0;
    // Rows at 0, 4 and 8 ms make a pass of 12 ms, so the next pass's first row does not fall on
    // this one's last.
    m_dPass = dSpan + dStep;
    return true;
}

void ReplaySource::Start(double dNow) {
    m_nNext = 0;
    m_dOrigin = dNow;
}

bool ReplaySource::Wrap() {
    if (m_nNext < m_rows.size())
        return true;
    if (!m_bLoop)
        return false;
    m_nNext = 0;
    // Moved by the pass length, not set to the current time, so late calls do not shift the
    // schedule.
    m_dOrigin += m_dPass;
    return true;
}

bool ReplaySource::TakeDue(double dNow, std::uint16_t& wPressure, std::uint16_t& wSample) {
    if (!Wrap())
        return false;
    const RecordRow& row = m_rows[m_nNext];
    if (m_dOrigin + (row.dTime - m_rows.front().dTime) > dNow)
        return false;
    return TakeNext(wPressure, wSample);
}

bool ReplaySource::TakeNext(std::uint16_t& wPressure, std::uint16_t& wSample) {
    if (!Wrap())
        return false;
    wPressure = m_rows[m_nNext].wPressure;
    wSample = m_rows[m_nNext].wSample;
    ++m_nNext;
    return true;
}
