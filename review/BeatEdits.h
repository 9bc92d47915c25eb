// A review's corrections: a list of edits applied to the analysis's own result, each keyed by
// the beat's onset time so it still finds its beat when a later analysis numbers them anew.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "PulseBeat.h"

struct ReviewTake;

enum class EditKind { REJECT, RESTORE, ADD, MOVE };
enum BeatPoint : int { POINT_FOOT, POINT_PEAK, POINT_TIDAL, POINT_NOTCH, POINT_DICROTIC,
                       POINT_COUNT };

struct BeatEdit {
    std::string strTime;  // when it was made, UTC, ISO 8601
    std::string strUser;
    double dOnset = 0;  // the beat's onset, seconds on the recording's axis: its key
    EditKind kind = EditKind::REJECT;
    BeatPoint point = POINT_FOOT;   // MOVE: which point
    std::optional<double> dFrom;    // MOVE: the point's time before, seconds
    std::optional<double> dTo;      // MOVE: after; ADD: the new beat's foot
};

// "reject", "restore", "add", "move_peak", ...: the edits file's words.
std::string EditWord(const BeatEdit& edit);
bool ParseEditWord(const std::string& word, BeatEdit& edit);
const char* PointName(BeatPoint point);  // "foot", "peak", "tidal", "notch", "dicrotic"

// What a review did to a beat, as the reviewed file's review column says it.
enum ReviewMark : unsigned {
    REVIEW_REJECTED = 1u << 0,
    REVIEW_ADDED = 1u << 1,
    REVIEW_MOVED = 1u << 2,
    REVIEW_ACCEPTED = 1u << 3,  // flagged by the analysis, counted by the reviewer
};
std::string ReviewText(unsigned nMarks);  // "moved|accepted"

struct ReviewedBeat {
    PulseBeat beat;
    unsigned nMarks = 0;
    int nSource = -1;  // the analysis's row; -1 for a beat the review added
    // Counted in the take's figures: not rejected, and accepted by the analysis or the reviewer.
    bool IsCounted() const;
    bool IsRejected() const { return (nMarks & REVIEW_REJECTED) != 0; }
};

// The time of a beat's point; empty where the beat has none.
std::optional<double> PointTime(const PulseBeat& beat, BeatPoint point);

// An edit finds the beat whose onset lies this near its key.
constexpr double EDIT_MATCH_S = 0.03;

// The analysis's beats with the edits applied in order. nUnmatched: edits that found no beat.
std::vector<ReviewedBeat> CorrectBeats(const ReviewTake& take, const std::vector<BeatEdit>& edits,
                                       int& nUnmatched);

// The beat nearest a time (by onset, within EDIT_MATCH_S); -1 for none.
int FindBeat(const std::vector<ReviewedBeat>& beats, double dOnset);
