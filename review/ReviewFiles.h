// The files a review saves beside a recording: the corrected beats, with who reviewed them and
// which beats file they correct, and the list of changes that made them.
#pragma once

#include <string>
#include <vector>

#include "BeatEdits.h"

struct ReviewTake;

// The files' format; a file of a later one is never read nor written over.
constexpr int REVIEW_FORMAT = 1;

// "rec.csv" -> "rec-beats-reviewed.csv", "rec-edits.csv"
std::string ReviewedPathFor(const std::string& strCsv);
std::string EditsPathFor(const std::string& strCsv);

struct ReviewStamp {
    std::string strProgram;  // "Korvell 1.0.0.1"
    std::string strUser;
    std::string strTime;  // UTC, ISO 8601
};

std::string EditsCsv(const ReviewStamp& stamp, const std::vector<BeatEdit>& edits);
std::string ReviewedCsv(const ReviewStamp& stamp, const ReviewTake& take,
                        const std::vector<ReviewedBeat>& beats, std::size_t nEdits);

// Reads an edits file; false with one line saying why (a later format among them).
bool ReadEdits(const std::string& strPath, std::vector<BeatEdit>& edits, std::string& strError);
// The format a review file declares; 0 for a file without one. False if it cannot be read.
bool ReadReviewFormat(const std::string& strPath, int& nFormat);

// The system user running the program, and now, as the files name them.
std::string SystemUser();
std::string UtcNow();
