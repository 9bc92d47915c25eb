// The sensor's pulse channel as a model: beats in a rhythm, breathing wander, converter
// noise, the hold-down pressure, and the truth of every beat. The simulator streams it; tests
// and benchmarks run it in-process.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "BeatRhythm.h"
#include "BeatTruthFinder.h"
#include "PressureDrift.h"
#include "PulseShape.h"

struct SimPulseSettings {
    double dHeartRate = 72;    // beats per minute, 30 to 220 and beyond
    double dSampleRate = 250;  // samples per second, 125 to 1000 and beyond
    SimRhythm rhythm = SimRhythm::Regular;
    SimShape shape = SimShape::Normal;
    int nEctopicEvery = 8;  // with the ectopic rhythm: every N-th beat comes early (>= 2)
    double dWander = 60;    // raw units the baseline moves up and down with breathing
    double dNoise = 3;      // raw units of converter jitter, either way
    std::optional<SimPressureSweep> sweep;
    std::uint64_t nSeed = 1;
};

struct SimSample {
    std::uint16_t wPressure = 0;  // before the calibration coefficient
    std::uint16_t wSample = 0;
};

class SimPulse {
public:
    explicit SimPulse(const SimPulseSettings& settings);

    // The next measurement, one sample period after the previous one; the first is sample 0.
    SimSample Next();
    // Beats whose truth became known, in order; a beat's truth comes once the next beat's
    // onset has been sampled.
    std::optional<SimBeatTruth> TakeTruth() { return m_truth.Take(); }

    // The pressure reading starts again from zero at the next sample.
    void ZeroPressure();

private:
    double Time() const { return static_cast<double>(m_nSample) / m_settings.dSampleRate; }
    double PulseAt(double dTime);

    SimPulseSettings m_settings;
    PulseShape m_shape;
    BeatRhythm m_rhythm;
    Beat m_next;                 // the next beat to start
    std::vector<Beat> m_active;  // beats whose wave is still running
    PressureDrift m_pressure;
    BeatTruthFinder m_truth;
    std::uint64_t m_nSample = 0;
    std::mt19937_64 m_rngNoise;
};
