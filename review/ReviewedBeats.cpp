#include "ReviewedBeats.h"

#include <memory>

#include "ReviewSession.h"

bool ReadReviewedBeats(const std::string& strCsv, ReviewedBeats& result, std::string& strError) {
    result = ReviewedBeats();
    auto take = std::make_shared<ReviewTake>();
    if (!OpenTake(strCsv, *take, strError))
        return false;
    ReviewSession session(take);
    if (!session.LoadSaved(strError))
        return false;
    result.bReviewed = !session.Edits().empty();
    long nNumber = 0;
    for (const ReviewedBeat& rb : session.Beats()) {
        ++nNumber;
        result.nRejected += rb.IsRejected() ? 1 : 0;
        result.nAdded += (rb.nMarks & REVIEW_ADDED) ? 1 : 0;
        result.nMoved += (rb.nMarks & REVIEW_MOVED) ? 1 : 0;
        result.nAccepted += (rb.nMarks & REVIEW_ACCEPTED) ? 1 : 0;
        result.nChanged += rb.nMarks != 0 ? 1 : 0;
        if (rb.IsRejected())
            continue;
        PulseBeat beat = rb.beat;
        beat.nNumber = nNumber;
        if (rb.IsCounted())
            beat.nFlags = 0;
        result.beats.push_back(std::move(beat));
    }
    if (result.bReviewed)
        result.average = AverageOfCounted(session);
    return true;
}
