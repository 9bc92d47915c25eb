// The pulse analysis: beats, rate and rhythm, pulse-graph parameters and the pressure where the
// pulse is strongest, from one measurement at a time. The live window and a recording run the
// same object over the same measurements.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PulseBeat.h"
#include "SampleClock.h"

struct PulseConfig {
    double dFixedRate = 0;  // > 0: the sample rate, not measured
};

// What one measurement brought: an onset found (at most 0.3 s after it happened; the beats of
// the detector's learning stretch once it has learned, about 2.2 s after the first sample, and
// data after a jump in the arrivals once the clock has judged it), a beat settled by it, a gap
// in the data. A beat is reported once the beat after it has closed too (its interval and the
// next one's tell whether it is premature and whether its interval runs normal to normal):
// about one interval and the onset's 0.3 s after its end, at most 2.3 s at 30 a minute; at a
// gap at once, and the last one by Finish().
struct PulseEvents {
    std::optional<std::int64_t> nOnset;  // sample index of an onset just found
    std::optional<PulseBeat> beat;
    std::optional<ClockGap> gap;
};

struct RhythmSummary {
    int nBeats = 0;      // accepted beats in the span summed
    int nIrregular = 0;  // irregular events among them, each counted once (a premature beat and
                         // its pause are one event)
    int nAll = 0;        // all beats in the span
    int nPremature = 0;  // beats flagged premature
    int nPauses = 0;     // pauses of 1.8 x the median normal interval with no premature beat
    double dMinutes = 0;  // of accepted pulse: the sum of the accepted and premature beats'
                          // intervals (a premature beat's two add up to about two normal ones)
    std::optional<double> dMeanRate;  // a minute; empty with no accepted beat
    std::optional<double> dSdnn;      // seconds, over the nn intervals only
    std::optional<double> dRmssd;     // seconds, over successive nn intervals only
    // Irregular events among the beats of the pulse (accepted beats and the events), 0..1;
    // empty with no accepted beat.
    std::optional<double> dIrregularShare;
    std::optional<double> dPrematurePerMin;  // per minute of accepted pulse
    std::optional<double> dPausesPerMin;
    // Irregular throughout (atrial fibrillation): not read as a run of premature beats.
    bool bIrregularThroughout = false;
    bool HasPulse() const { return nBeats > 0; }
};

struct ParamStat {
    int nCount = 0;
    std::optional<double> dMean;
    std::optional<double> dSd;
};
using ParamStats = std::array<ParamStat, PARAM_COUNT>;

// The average of recent accepted beats, each stretched to the same length.
struct AverageBeat {
    std::vector<double> values;  // above the baseline, onset to next onset
    double dSampleRate = 0;      // of values
    int nBeats = 0;
    BeatPoints points;           // in samples of values
    ParamValues params;
};

// One point of the pressure-amplitude curve: h1 of the accepted beats pressed near dPressure.
struct PressurePoint {
    double dPressure = 0;  // raw pressure units
    double dH1 = 0;        // the curve: a weighted median of h1 about dPressure
    double dLow = 0;       // its spread: the weighted quartiles of h1 there
    double dHigh = 0;
    int nBeats = 0;        // beats that weigh in
};

struct PressureCurve {
    // The pressed range, raw units (dLow = dHigh with one beat); 0 and 0 with none.
    double dLow = 0;
    double dHigh = 0;
    int nBeats = 0;
    // At least 10 points across the pressed range once it is swept; empty otherwise.
    std::vector<PressurePoint> points;
    // The curve's maximum, to 2 % of the pressed range; empty unless swept.
    std::optional<double> dBestPressure;
    // The pressed range is at least LEAST_RANGE wide (or LEAST_SHARE of the sensor's range,
    // whichever is more): only then is there a curve to read.
    bool bSwept = false;
    static constexpr double LEAST_RAW = 300;        // raw pressure units
    static constexpr double LEAST_SHARE = 0.005;    // of the sensor's 0..65535
    static double LeastRange();                     // the larger of the two, raw units
};

class PulseAnalyzer {
public:
    explicit PulseAnalyzer(const PulseConfig& config = {});
    ~PulseAnalyzer();
    PulseAnalyzer(const PulseAnalyzer&) = delete;
    PulseAnalyzer& operator=(const PulseAnalyzer&) = delete;

    // One measurement: its arrival on the recording's clock (seconds), its pressure and sample.
    PulseEvents Push(double dArrival, std::uint16_t wPressure, std::uint16_t wSample);
    // The measurements have ended (the recording, the observation): the beat still held for
    // its successor, as it stands. Further measurements start a new stretch.
    PulseEvents Finish();

    // The level the pulse is pressed at from the next measurement on ("light", "medium",
    // "deep"; empty: none), which every beat whose foot follows carries.
    void SetLevel(const std::string& strLevel);

    const SampleClock& Clock() const;
    std::int64_t SampleCount() const;
    // Time of the newest sample, seconds on the recording's clock.
    double Now() const;

    // 60 / the median of the last 8 normal-to-normal intervals; empty until 3 beats are
    // accepted.
    std::optional<double> Rate() const;
    // The newest beat, accepted or not, and the end of the newest accepted one.
    const std::optional<PulseBeat>& LastBeat() const;
    std::optional<double> LastAcceptedTime() const;
    long BeatCount() const;
    long AcceptedCount() const;

    // Over the last 60 s.
    RhythmSummary Rhythm() const;
    ParamStats Stats() const;
    // The average of the last 10 accepted beats; empty before the first.
    std::optional<AverageBeat> Average() const;
    PressureCurve Pressure() const;
    // (time, rate a minute) of each accepted beat over the last 5 minutes.
    std::vector<std::pair<double, double>> RateHistory() const;

    // The detector and its parameters, one line for a file's header.
    static std::string DetectorDescription();

private:
    struct Impl;
    std::unique_ptr<Impl> m_p;
};
