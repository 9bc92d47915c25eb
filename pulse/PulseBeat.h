// One beat of the pulse as the analysis reports it: its fiducial points, its pulse-graph
// parameters and its quality flags.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The parameters of a beat, in the order of the beats file's columns.
enum PulseParam : int {
    PARAM_H1,          // systolic peak height
    PARAM_H3,          // tidal wave height
    PARAM_H4,          // dicrotic notch height
    PARAM_H5,          // dicrotic wave height
    PARAM_H5_NOTCH,    // dicrotic wave above the notch
    PARAM_T,           // period: onset to next onset
    PARAM_T1,          // onset to systolic peak
    PARAM_T4,          // onset to notch
    PARAM_T5,          // notch to next onset
    PARAM_W,           // main wave's width at W_FRACTION of h1
    PARAM_H3_H1,
    PARAM_H4_H1,
    PARAM_H5_H1,
    PARAM_W_T,
    PARAM_T1_T,
    PARAM_AREA_SYSTOLIC,   // area above the baseline, onset to notch
    PARAM_AREA_DIASTOLIC,  // area above the baseline, notch to next onset
    PARAM_COUNT
};

enum class ParamUnit { Raw, Seconds, Ratio, RawSeconds };

struct PulseParamInfo {
    const char* pszColumn;  // the beats file's column: "h1", "t1_s", "area_systolic"
    const char* pszLabel;   // shown in tables: "h1", "t1", "h3/h1"
    ParamUnit unit;
    int nDecimals;          // as printed in files and tables
};

const PulseParamInfo& ParamInfo(PulseParam param);

// Heights are measured from the beat's baseline: the straight line from its foot to the next
// beat's foot. w is the main wave's width this far up h1.
constexpr double W_FRACTION = 2.0 / 3.0;

enum BeatFlag : unsigned {
    BEAT_IRREGULAR = 1u << 0,  // interval off the running mean, or outside 30 to 220 a minute
    BEAT_CLIPPED = 1u << 1,    // reaches 0 or 65535, or runs flat at its top
    BEAT_AMPLITUDE = 1u << 2,  // h1 under 0.3 or over 3 times the recent median
    BEAT_SHAPE = 1u << 3,      // shape unlike the running average beat
    BEAT_PREMATURE = 1u << 4,  // early (under 80 % of the median normal interval), then a pause
    BEAT_ARTEFACT = 1u << 5,   // holds a flat stretch or a step: not the pulse
};
// Every flag, in the order files and tables list them.
constexpr std::array<BeatFlag, 6> ALL_BEAT_FLAGS = {BEAT_IRREGULAR, BEAT_CLIPPED, BEAT_AMPLITUDE,
                                                    BEAT_SHAPE,     BEAT_PREMATURE, BEAT_ARTEFACT};

using ParamValues = std::array<std::optional<double>, PARAM_COUNT>;

// Where a beat's points lie, in samples from its onset (its foot); a point not there is empty.
struct BeatPoints {
    std::optional<double> dPeak;      // the main wave: the first systolic peak
    std::optional<double> dTidal;     // the tidal wave: second systolic peak or shoulder
    std::optional<double> dNotch;
    std::optional<double> dDicrotic;
    std::optional<double> dWStart;    // where the main wave crosses W_FRACTION of h1, rising
    std::optional<double> dWEnd;      // and falling
    // The decline has neither a minimum nor a level stretch: no notch and no dicrotic wave
    // (dNotch and dDicrotic are then empty), which the views say in words.
    bool bNoNotch = false;
};

struct PulseBeat {
    long nNumber = 0;             // 1, 2, ... within one analysis run
    std::int64_t nOnset = 0;      // sample index of the onset (rounded), as counted by Push
    std::int64_t nEnd = 0;        // the next onset's, which closed this beat
    double dOnsetSample = 0;      // the onset between samples (intersecting tangents)
    double dEndSample = 0;
    // Seconds on the recording's clock (the CSV's time_s axis).
    double dOnset = 0;
    double dEnd = 0;
    double dFoot = 0;               // the foot's time (= dOnset), seconds
    double dFootLevel = 0;          // its level: the lowest value within 100 ms before it, raw
    std::optional<double> dPeak, dTidal, dNotch, dDicrotic;
    std::optional<double> dWStart, dWEnd;  // w's two crossings, seconds
    bool bNoNotch = false;          // as BeatPoints::bNoNotch
    double dIbi = 0;                // interval to the next beat, seconds
    std::optional<double> dRate;    // 60 / the median of the last 8 accepted intervals, then
    ParamValues params;
    double dPressure = 0;           // mean hold-down pressure over the beat, raw units
    unsigned nFlags = 0;
    // The interval to the next beat runs from a normal beat to a normal beat: this beat and
    // the next are accepted and neither is premature. Only such intervals make SDNN and RMSSD.
    bool bNn = false;
    // The guided take's level this beat was pressed at: "light", "medium", "deep"; empty
    // outside a guided take.
    std::string strLevel;
    bool IsAccepted() const { return nFlags == 0; }
};

// "irregular|shape": the flags' words joined by '|'; empty for an accepted beat.
const char* BeatFlagWord(BeatFlag flag);
