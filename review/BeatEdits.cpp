#include "BeatEdits.h"

#include <algorithm>
#include <cmath>

#include "BeatRemeasure.h"
#include "ReviewTake.h"

namespace {

const char* const POINT_NAMES[POINT_COUNT] = {"foot", "peak", "tidal", "notch", "dicrotic"};

// Where an edit leaves a beat before it is measured again: its onset and end, and the points
// the reviewer put by hand.
struct Pending {
    bool bMeasure = false;
    std::array<std::optional<double>, POINT_COUNT> moved;
};

}  // namespace

const char* PointName(BeatPoint point) {
    return POINT_NAMES[point];
}

std::string EditWord(const BeatEdit& edit) {
    switch (edit.kind) {
        case EditKind::REJECT:
            return "reject";
        case EditKind::RESTORE:
            return "restore";
        case EditKind::ADD:
            return "add";
        case EditKind::MOVE:
            return std::string("move_") + PointName(edit.point);
    }
    return std::string();
}

bool ParseEditWord(const std::string& word, BeatEdit& edit) {
    const struct {
        const char* pszWord;
        EditKind kind;
    } KINDS[] = {{"reject", EditKind::REJECT}, {"restore", EditKind::RESTORE},
                 {"add", EditKind::ADD}};
    for (const auto& k : KINDS)
        if (word == k.pszWord) {
            edit.kind = k.kind;
            return true;
        }
    for (int p = 0; p < POINT_COUNT; ++p)
        if (word == std::string("move_") + POINT_NAMES[p]) {
            edit.kind = EditKind::MOVE;
            edit.point = static_cast<BeatPoint>(p);
            return true;
        }
    return false;
}

std::string ReviewText(unsigned nMarks) {
    const struct {
        unsigned nMark;
        const char* pszWord;
    } WORDS[] = {{REVIEW_REJECTED, "rejected"}, {REVIEW_ADDED, "added"},
                 {REVIEW_MOVED, "moved"}, {REVIEW_ACCEPTED, "accepted"}};
    std::string text;
    for (const auto& w : WORDS) {
        if ((nMarks & w.nMark) == 0)
            continue;
        if (!text.empty())
            text += '|';
        text += w.pszWord;
    }
    return text;
}

bool ReviewedBeat::IsCounted() const {
    if (IsRejected())
        return false;
    return beat.IsAccepted() || (nMarks & (REVIEW_ADDED | REVIEW_ACCEPTED)) != 0;
}

std::optional<double> PointTime(const PulseBeat& beat, BeatPoint point) {
    switch (point) {
        case POINT_FOOT:
            return beat.dOnset;
        case POINT_PEAK:
            return beat.dPeak;
        case POINT_TIDAL:
            return beat.dTidal;
        case POINT_NOTCH:
            return beat.dNotch;
        case POINT_DICROTIC:
            return beat.dDicrotic;
        case POINT_COUNT:
            break;
    }
    return std::nullopt;
}

int FindBeat(const std::vector<ReviewedBeat>& beats, double dOnset) {
    const auto it = std::lower_bound(
        beats.begin(), beats.end(), dOnset,
        [](const ReviewedBeat& b, double t) { return b.beat.dOnset < t; });
    int nBest = -1;
    double dBest = EDIT_MATCH_S;
    for (auto c : {it - 1, it}) {
        if (c < beats.begin() || c >= beats.end())
            continue;
        const double d = std::fabs(c->beat.dOnset - dOnset);
        if (d <= dBest) {
            dBest = d;
            nBest = static_cast<int>(c - beats.begin());
        }
    }
    return nBest;
}

std::vector<ReviewedBeat> CorrectBeats(const ReviewTake& take, const std::vector<BeatEdit>& edits,
                                       int& nUnmatched) {
    nUnmatched = 0;
    std::vector<ReviewedBeat> beats;
    beats.reserve(take.beats.beats.size() + 8);
    for (std::size_t i = 0; i < take.beats.beats.size(); ++i)
        beats.push_back({take.beats.beats[i], 0u, static_cast<int>(i)});
    std::vector<Pending> pending(beats.size());

    // A beat's end is the next beat's foot: when that moves, the beat before is measured anew.
    auto endChanged = [&](int n) {
        if (n > 0) {
            beats[static_cast<std::size_t>(n - 1)].beat.dEnd =
                beats[static_cast<std::size_t>(n)].beat.dOnset;
            pending[static_cast<std::size_t>(n - 1)].bMeasure = true;
            beats[static_cast<std::size_t>(n - 1)].nMarks |= REVIEW_MOVED;
        }
    };
    for (const BeatEdit& edit : edits) {
        if (edit.kind == EditKind::ADD) {
            if (!edit.dTo || FindBeat(beats, *edit.dTo) >= 0) {
                ++nUnmatched;
                continue;
            }
            const auto it = std::lower_bound(
                beats.begin(), beats.end(), *edit.dTo,
                [](const ReviewedBeat& b, double t) { return b.beat.dOnset < t; });
            const int n = static_cast<int>(it - beats.begin());
            ReviewedBeat added;
            added.beat.dOnset = added.beat.dFoot = *edit.dTo;
            added.beat.dEnd = it != beats.end() ? it->beat.dOnset
                                                : *edit.dTo + TypicalInterval(beats);
            added.nMarks = REVIEW_ADDED;
            beats.insert(it, added);
            pending.insert(pending.begin() + n, Pending{true, {}});
            endChanged(n);
            continue;
        }
        const int n = FindBeat(beats, edit.dOnset);
        if (n < 0) {
            ++nUnmatched;
            continue;
        }
        ReviewedBeat& rb = beats[static_cast<std::size_t>(n)];
        Pending& p = pending[static_cast<std::size_t>(n)];
        switch (edit.kind) {
            case EditKind::REJECT:
                rb.nMarks |= REVIEW_REJECTED;
                break;
            case EditKind::RESTORE:
                if (rb.IsRejected())
                    rb.nMarks &= ~REVIEW_REJECTED;
                else if (!rb.beat.IsAccepted())
                    rb.nMarks |= REVIEW_ACCEPTED;
                break;
            case EditKind::MOVE:
                if (!edit.dTo) {
                    ++nUnmatched;
                    break;
                }
                // A foot stays between the feet either side of it, a point within its beat.
                if (edit.point == POINT_FOOT
                        ? (*edit.dTo >= rb.beat.dEnd ||
                           (n > 0 && *edit.dTo <= beats[static_cast<std::size_t>(n - 1)].beat.dOnset))
                        : (*edit.dTo <= rb.beat.dOnset || *edit.dTo >= rb.beat.dEnd)) {
                    ++nUnmatched;
                    break;
                }
                rb.nMarks |= REVIEW_MOVED;
                if (edit.point == POINT_FOOT) {
                    rb.beat.dOnset = rb.beat.dFoot = *edit.dTo;
                    p.bMeasure = true;
                    endChanged(n);
                } else {
                    p.moved[edit.point] = *edit.dTo;
                }
                break;
            case EditKind::ADD:
                break;
        }
    }
    for (std::size_t i = 0; i < beats.size(); ++i) {
        if (pending[i].bMeasure)
            RemeasureBeat(take, beats[i].beat);
        bool bMoved = false;
        for (int k = POINT_PEAK; k < POINT_COUNT; ++k)
            bMoved = bMoved || pending[i].moved[static_cast<std::size_t>(k)].has_value();
        if (bMoved)
            FollowPoints(take, beats[i].beat, pending[i].moved);
    }
    return beats;
}
