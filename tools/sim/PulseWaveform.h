// A radial arterial pulse as the sensor samples it: steep systolic rise, dicrotic notch and
// wave, diastolic decay; with beat-to-beat variation and a slow breathing wander.
#pragma once

#include <cstdint>
#include <random>

class PulseWaveform {
public:
    PulseWaveform(double dHeartRate, double dSampleRate, std::uint64_t nSeed);

    // The next sample, one sample period after the previous one; about 300 to 2900.
    std::uint16_t Next();

    // One beat's shape at phase 0 to 1, scaled to peak at 1.
    double Shape(double dPhase) const;

private:
    double RawShape(double dPhase) const;
    void StartBeat();

    double m_dBaseStep;      // phase per sample at the nominal heart rate
    double m_dBeatStep = 0;  // phase per sample in the current beat
    double m_dPhase = 0;
    double m_dTime = 0;  // seconds since the first sample, for the breathing wander
    double m_dSamplePeriod;
    double m_dStart;  // the bells' sum at the beat's start and end
    double m_dEnd;
    double m_dPeak = 1;  // RawShape's maximum, so Shape peaks at 1
    double m_dBeatAmplitude = 1;
    std::mt19937_64 m_rng;
};
