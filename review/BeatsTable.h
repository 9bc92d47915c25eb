// A beats file read by its columns' names, whatever their order and whichever the analysis
// that wrote it had, and its rows written back by the same names after a review.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "PulseBeat.h"

struct BeatsTable {
    std::vector<std::string> columns;
    std::vector<PulseBeat> beats;
    // Each row's fields as the file had them: a beat the review leaves alone is written back
    // exactly so, and a column this program does not know is kept.
    std::vector<std::vector<std::string>> fields;
    // From the "# sample_rate_at_end" line, else the header's "# sample_rate".
    std::optional<double> dSampleRate;
    // Every column the analysis writes today is there; an older file is analysed again.
    bool IsCurrent() const;
};

// strError: one line, with the line number. False for a file that is not a beats file.
bool ReadBeatsTable(const std::string& strPath, BeatsTable& table, std::string& strError);

// The columns the analysis writes today, in order.
std::vector<std::string> CurrentBeatColumns();

// The beat's value for one column as the beats file writes it; empty for a missing value.
// bKnown: the column is one this program writes.
std::string BeatField(const PulseBeat& beat, const std::string& strColumn, bool& bKnown);

// Locale-free fixed decimals: the files read the same whatever the user's locale.
std::string FixedText(double dValue, int nDecimals);

// Splits one CSV line at its commas (the beats and edits files quote nothing).
std::vector<std::string> SplitFields(const std::string& line);
