// One beat of a radial arterial pulse as the sensor samples it: steep systolic rise, late
// systolic shoulder, dicrotic notch and wave, diastolic decay.
#pragma once

class PulseShape {
public:
    PulseShape();

    // The beat at phase 0 to 1 of its length, peaking at 1; 0 outside the beat and at both
    // ends, so beats laid end to end join without a step.
    double At(double dPhase) const;

private:
    double Raw(double dPhase) const;

    double m_dStart;  // the bells' sum at the beat's start and end
    double m_dEnd;
    double m_dPeak = 1;  // Raw's maximum, so At peaks at 1
};
