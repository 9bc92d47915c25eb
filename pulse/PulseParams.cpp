#include "PulseBeat.h"

namespace {

// Rows are matched to PulseParam by position alone, so a parameter added or moved in the enum
// needs its row at the same place here.
const PulseParamInfo PARAMS[PARAM_COUNT] = {
    {"h1", "h1", ParamUnit::Raw, 1},
    {"h3", "h3", ParamUnit::Raw, 1},
    {"h4", "h4", ParamUnit::Raw, 1},
    {"h5", "h5", ParamUnit::Raw, 1},
    {"h5_notch", "h5-h4", ParamUnit::Raw, 1},
    {"t_s", "t", ParamUnit::Seconds, 3},
    {"t1_s", "t1", ParamUnit::Seconds, 3},
    {"t4_s", "t4", ParamUnit::Seconds, 3},
    {"t5_s", "t5", ParamUnit::Seconds, 3},
    {"w_s", "w", ParamUnit::Seconds, 3},
    {"h3_h1", "h3/h1", ParamUnit::Ratio, 3},
    {"h4_h1", "h4/h1", ParamUnit::Ratio, 3},
    {"h5_h1", "h5/h1", ParamUnit::Ratio, 3},
    {"w_t", "w/t", ParamUnit::Ratio, 3},
    {"t1_t", "t1/t", ParamUnit::Ratio, 3},
    {"area_systolic", "As", ParamUnit::RawSeconds, 2},
    {"area_diastolic", "Ad", ParamUnit::RawSeconds, 2},
};

}  // namespace

const PulseParamInfo& ParamInfo(PulseParam param) {
    return PARAMS[param];
}

const char* BeatFlagWord(BeatFlag flag) {
    switch (flag) {
        case BEAT_IRREGULAR:
            return "irregular";
        case BEAT_CLIPPED:
            return "clipped";
        case BEAT_AMPLITUDE:
            return "amplitude";
        case BEAT_SHAPE:
            return "shape";
        case BEAT_PREMATURE:
            return "premature";
        case BEAT_ARTEFACT:
            return "artefact";
    }
    return "";
}
