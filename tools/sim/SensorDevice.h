// The sensor's answers to commands, and the data replies it streams.
#pragma once

#include <cstddef>
#include <cstdint>

#include "CommandParser.h"
#include "PressureDrift.h"
#include "PulseWaveform.h"
#include "SimOptions.h"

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
    SensorDevice(const SimOptions& opt, double dNow);

    Answer OnCommand(const Command& cmd, double dNow);
    // The data reply for the next waveform sample, taken at dSampleTime.
    void BuildDataReply(double dSampleTime, unsigned char (&frame)[DATA_REPLY_LENGTH]);
    // The data reply carrying the given measurement.
    static void BuildDataFrame(std::uint16_t pressure, std::uint16_t sample,
                               unsigned char (&frame)[DATA_REPLY_LENGTH]);

private:
    long m_nIgnoreLeft;
    int m_nCoefficient = 100;
    PulseWaveform m_wave;
    PressureDrift m_pressure;
};
