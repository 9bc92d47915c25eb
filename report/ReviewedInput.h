// A report of a recording that was reviewed: its beats and averaged beat as the saved
// corrections left them, and how many beats they changed.
#pragma once

#include <string>

#include "ReportInput.h"

// input's beats become the reviewed ones when corrections were saved beside input.strSource;
// left as they are when none were. False with one line when the corrections cannot be read
// (the report then goes on with the analysis's beats).
bool UseReviewedBeats(ReportInput& input, std::string& strError);
