// The sensor's answers to commands, and the data replies it streams.
#pragma once

#include <cstddef>
#include <cstdint>

#include "CommandParser.h"
#include "SimOptions.h"
#include "SimPulse.h"
#include "TruthLog.h"

constexpr std::size_t MAX_REPLY_BYTES = DATA_REPLY_LENGTH;  // the longest reply

struct Answer {
    enum class Action { None, StartStream, StopStream };
    Action action = Action::None;
    bool bIgnored = false;
    unsigned char abyReply[MAX_REPLY_BYTES] = {};
    std::size_t nLength = 0;  // 0: no reply
};

class SensorDevice {
public:
    explicit SensorDevice(const SimOptions& opt);

    Answer OnCommand(const Command& cmd);
    // The data reply for the next sample of the pulse, one sample period after the last.
    void BuildDataReply(unsigned char (&frame)[DATA_REPLY_LENGTH]);
    // Where the truth of each beat goes as it becomes known; none: nowhere.
    void SetTruthLog(TruthLog* pLog) { m_pTruthLog = pLog; }
    // The data reply carrying the given measurement.
    static void BuildDataFrame(std::uint16_t pressure, std::uint16_t sample,
                               unsigned char (&frame)[DATA_REPLY_LENGTH]);

private:
    long m_nIgnoreLeft;
    int m_nCoefficient = 100;
    SimPulse m_pulse;
    TruthLog* m_pTruthLog = nullptr;
};
