// The EDF+ of a recording, written with EDFlib: signals "Pressure" and "Pulse" holding the raw
// 16-bit values as physical values, the measured rate, and the events as annotations.
#pragma once

#include <string>

#include "Recording.h"

// Measurements per second over the whole recording, rounded to the nearest whole hertz;
// 0 when the recording has fewer than two measurements or no measurable duration.
int MeasuredRate(const Recording& rec);

// Writes path. A recording with fewer than two measurements has no rate and gets no file:
// false, with the reason in strError, as for any failure.
bool ExportEdf(const Recording& rec, const std::string& strPath, std::string& strError);

// FILE.csv -> FILE.edf; any other name gets ".edf" added.
std::string EdfPathFor(const std::string& strCsvPath);
