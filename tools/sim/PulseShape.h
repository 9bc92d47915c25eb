// One beat of a radial pulse as the sensor samples it: a percussion wave, a tidal wave and a
// dicrotic wave on the foot, in one of four shapes, timed by the beat's length.
#pragma once

enum class SimShape {
    Normal,    // main wave highest, tidal shoulder, a shallow notch, a dicrotic wave
    Stiff,     // an early main wave, the tidal wave later and higher (h3 > h1)
    NoNotch,   // a smooth decline after systole: no notch, no dicrotic wave
    Bounding,  // a deep notch and a large dicrotic wave
};

class PulseShape {
public:
    explicit PulseShape(SimShape shape = SimShape::Normal);

    // The beat's wave dSeconds after it starts, for a beat dLength seconds long: at most about
    // 1, never below 0, and 0 outside the beat and at both ends, so beats laid end to end
    // join without a step and each returns to the next one's foot from above.
    double At(double dSeconds, double dLength) const;
    // Seconds from the beat's start: the percussion wave's crest, by which the upstroke is
    // over, and the tidal wave's crest.
    double PercussionCrest(double dLength) const;
    double TidalCrest(double dLength) const;

private:
    // A bell with its own width either side of its crest; times at 72 a minute.
    struct Wave {
        double dHeight;
        double dCrest;
        double dLeft;
        double dRight;  // the dicrotic wave's: its share of the time after its crest
    };

    double Scale(double dLength) const;
    double Sum(double dSeconds, double dLength) const;

    Wave m_percussion;
    Wave m_tidal;
    Wave m_dicrotic;
    double m_dNorm = 1;  // the sum's highest point at 72 a minute, so the wave peaks near 1
};
