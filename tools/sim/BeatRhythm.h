// When each beat starts, how long its wave lasts and how strong it is: a regular pulse, an
// irregular one, or a regular one with an early (ectopic) beat every few beats.
#pragma once

#include <cstdint>
#include <random>

enum class SimRhythm { Regular, Irregular, Ectopic };

struct Beat {
    std::uint64_t nIndex = 0;  // 0-based, in the order the beats come
    double dStart = 0;         // seconds from the first beat's start
    double dLength = 0;        // seconds the beat's wave takes
    double dInterval = 0;      // seconds until the next beat starts
    double dAmplitude = 1;     // of the wave, 1 for an average beat
    bool bEctopic = false;
};

class BeatRhythm {
public:
    // nEctopicEvery: with the ectopic rhythm, every nEctopicEvery-th beat comes early (>= 2).
    BeatRhythm(double dHeartRate, SimRhythm rhythm, int nEctopicEvery, std::uint64_t nSeed);

    // The next beat; the first starts at 0.
    Beat Next();

private:
    double m_dPeriod;  // seconds per beat at the nominal rate
    SimRhythm m_rhythm;
    std::uint64_t m_nEctopicEvery;
    Beat m_last;
    bool m_bStarted = false;
    std::mt19937_64 m_rng;
};
