// korvell --export-edf FILE.csv: the EDF+ of a recording, without a display or the toolkit.
#pragma once

#include <string>

// Writes FILE.edf next to FILE.csv (or FILE.csv.edf) and reports on standard error. Returns the
// exit status: 0 written, 1 the file cannot be used or written. dFixedRate > 0: the sensor's
// rate as --sample-rate gives it, instead of the one the arrival times give.
int RunExportEdf(const std::string& csvPath, double dFixedRate = 0);
