// A take's beats as its saved review left them, for what reports on a take: the analysis's
// beats with the saved corrections applied, and how many the review changed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "PulseAnalyzer.h"

struct ReviewedBeats {
    bool bReviewed = false;  // corrections were saved beside the recording
    // Every beat not rejected, in order; one the reviewer added or counted carries no flag.
    // They are numbered in order counting the rejected ones, so a rejected beat between two
    // breaks their pair of successive intervals.
    std::vector<PulseBeat> beats;
    // The counted beats averaged; empty when none is counted or nothing was reviewed.
    std::optional<AverageBeat> average;
    int nRejected = 0, nAdded = 0, nMoved = 0, nAccepted = 0;
    // Beats the review changed, each once however many of those it is.
    int nChanged = 0;
    int Changed() const { return nChanged; }
};

// The recording's beats with its saved corrections (none saved: bReviewed false and the
// analysis's beats). False with one line saying why the take or its corrections cannot be read.
bool ReadReviewedBeats(const std::string& strCsv, ReviewedBeats& result, std::string& strError);
