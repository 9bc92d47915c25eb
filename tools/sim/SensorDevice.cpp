/*
 * Answers a command with a short or long frame, a stream action or nothing, and builds the data
 * replies of the stream. OnCommand only reports that streaming should start or stop; the caller
 * acts on it. A zero or calibration command changes the state that later BuildDataReply calls
 * read.
 */
#include "SensorDevice.h"

#include <algorithm>
#include <ctime>

#include "Protocol.h"

namespace {

// The byte after the address: how many bytes follow it, as the sensor counts them.
constexpr unsigned char LENGTH_SHORT = 0x01;
// The code and four data bytes; the checksum that ends a data reply is not counted.
constexpr unsigned char LENGTH_DATA = 0x05;

// Model and firmware the information reply carries.
constexpr unsigned char INFO_DATA[4] = {0x44, 0x05, 0x01, 0x00};

void ShortReply(Answer& a, unsigned char code) {
    const unsigned char frame[] = {FRAME_SYNC, REPLY_ADDRESS, LENGTH_SHORT, code};
    for (unsigned char b : frame) a.abyReply[a.nLength++] = b;
}

// Eight bytes without a checksum, unlike the frame BuildDataFrame makes.
void LongReply(Answer& a, unsigned char code, const unsigned char (&data)[4]) {
    const unsigned char frame[] = {FRAME_SYNC, REPLY_ADDRESS, LENGTH_DATA, code,
                                   data[0],    data[1],       data[2],     data[3]};
    for (unsigned char b : frame) a.abyReply[a.nLength++] = b;
}

// Day, month, year within the century and century, from the local clock.
void DateData(unsigned char (&data)[4]) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int year = local.tm_year + 1900;
    data[0] = static_cast<unsigned char>(local.tm_mday);
    data[1] = static_cast<unsigned char>(local.tm_mon + 1);
    // The year 2031 is sent as 31 and then 20.
    data[2] = static_cast<unsigned char>(year % 100);
    data[3] = static_cast<unsigned char>(year / 100);
}

}  // namespace

SensorDevice::SensorDevice(const SimOptions& opt)
    : m_nIgnoreLeft(opt.nIgnore), m_pulse(PulseSettings(opt)) {}

Answer SensorDevice::OnCommand(const Command& cmd) {
    Answer a;
    // Tested before the switch, so an ignored zero or calibration command leaves the device as it
    // was.
    if (m_nIgnoreLeft > 0) {
        --m_nIgnoreLeft;
        a.bIgnored = true;
        return a;
    }
    switch (cmd.byCode) {
        case CMD_INFO:
            LongReply(a, CMD_INFO, INFO_DATA);
            break;
        case CMD_DATE: {
            unsigned char data[4];
            DateData(data);
            LongReply(a, CMD_DATE, data);
            break;
        }
        case CMD_START:
            // No reply bytes are set: the data replies, which carry this command's code, are the
            // answer.
            a.action = Answer::Action::StartStream;
            break;
        case CMD_STOP:
            a.action = Answer::Action::StopStream;
            ShortReply(a, CMD_STOP);
            break;
        case CMD_ZERO:
            m_pulse.ZeroPressure();
            ShortReply(a, CMD_ZERO);
            break;
        case CMD_CALIBRATE:
            // The sensor takes 1 to 255 and keeps its coefficient on anything else; it never
            // answers a calibration.
            if (cmd.byValue != 0)
                m_nCoefficient = cmd.byValue;
            break;
        default:
            break;
    }
    return a;
}

void SensorDevice::BuildDataReply(unsigned char (&frame)[DATA_REPLY_LENGTH]) {
    const SimSample s = m_pulse.Next();
    // The truths are taken out even when no log is set.
    while (const std::optional<SimBeatTruth> truth = m_pulse.TakeTruth()) {
        if (m_pTruthLog)
            m_pTruthLog->Record(*truth);
    }
    // A coefficient of 100 changes nothing and fractions are dropped. At 150, 1000 becomes 1500,
    // while 60000 would become 90000 and is held at 65535.
    const long pressure = static_cast<long>(s.wPressure) * m_nCoefficient / 100;
    BuildDataFrame(static_cast<std::uint16_t>(std::min(65535L, pressure)), s.wSample, frame);
}

// Takes the values as they are: the calibration coefficient is applied in BuildDataReply, not
// here.
void SensorDevice::BuildDataFrame(std::uint16_t pressure, std::uint16_t sample,
                                  unsigned char (&frame)[DATA_REPLY_LENGTH]) {
    frame[0] = FRAME_SYNC;
    frame[1] = REPLY_ADDRESS;
    frame[2] = LENGTH_DATA;
    frame[3] = CMD_START;
    frame[4] = static_cast<unsigned char>(pressure & 0xFF);
    frame[5] = static_cast<unsigned char>(pressure >> 8);
    frame[6] = static_cast<unsigned char>(sample & 0xFF);
    frame[7] = static_cast<unsigned char>(sample >> 8);
    // The low eight bits of the data bytes' sum, header left out: pressure 0x01FF and sample
    // 0x0210 add up to 0x112, sent as 0x12.
    frame[8] = static_cast<unsigned char>(frame[4] + frame[5] + frame[6] + frame[7]);
}
