// The beats file beside a recording: a header of '#' lines, the column line, one row a beat.
#pragma once

#include <string>

#include "PulseBeat.h"

class SampleClock;

constexpr char BEATS_COLUMN_LINE[] =
    "beat,onset_s,peak_s,notch_s,dicrotic_s,end_s,ibi_s,rate_bpm,h1,h3,h4,h5,h5_notch,t_s,t1_s,"
    "t4_s,t5_s,w_s,h3_h1,h4_h1,h5_h1,w_t,t1_t,area_systolic,area_diastolic,pressure,flags,"
    "foot_s,tidal_s,w_start_s,w_end_s,nn,level";

// "rec.csv" -> "rec-beats.csv"
std::string BeatsPathFor(const std::string& strCsvPath);

// The '#' lines and the column line. strProgram: "Korvell 1.0.0.1".
std::string BeatsCsvHeader(const std::string& strProgram, const SampleClock& clock);
// '#' lines for the end: the rate as measured then, and the time lost in gaps.
std::string BeatsCsvFooter(const SampleClock& clock);
// One row with its newline; a missing value is an empty field.
std::string BeatsCsvRow(const PulseBeat& beat);
// "irregular|clipped": the beat's flags as the file writes them.
std::string BeatFlagsText(unsigned nFlags);
