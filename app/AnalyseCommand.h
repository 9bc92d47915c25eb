// korvell --analyse FILE.csv: the pulse analysis of a recording, without a display.
#pragma once

#include <string>

// Writes FILE-beats.csv next to FILE.csv, as a live recording does, and prints a summary on
// standard output. dFixedRate > 0: the sample rate, else measured. Returns the exit status:
// 0 done, 1 the file cannot be used or the beats cannot be written.
int RunAnalyse(const std::string& strCsv, double dFixedRate);
