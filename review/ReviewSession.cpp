#include "ReviewSession.h"

#include <algorithm>
#include <deque>
#include <sys/stat.h>

#include "BeatRemeasure.h"
#include "KorvellVersion.h"
#include "PulseSummary.h"
#include "ReviewFiles.h"
#include "WholeFile.h"

namespace {

bool Exists(const std::string& strPath) {
    struct stat st {};
    return ::lstat(strPath.c_str(), &st) == 0;
}

}  // namespace

ReviewSession::ReviewSession(std::shared_ptr<ReviewTake> take)
    : m_take(std::move(take)), m_strUser(SystemUser()) {
    Recompute();
}

bool ReviewSession::LoadSaved(std::string& strError) {
    const std::string strReviewed = ReviewedPathFor(m_take->strCsv);
    const std::string strEdits = EditsPathFor(m_take->strCsv);
    int nFormat = 0;
    if (ReadReviewFormat(strReviewed, nFormat) && nFormat > REVIEW_FORMAT) {
        m_bLocked = true;
        strError = strReviewed.substr(strReviewed.rfind('/') + 1) +
                   " was written by a newer version of the program: it is kept as it is";
        return false;
    }
    if (!Exists(strEdits))
        return true;
    std::vector<BeatEdit> edits;
    if (!ReadEdits(strEdits, edits, strError)) {
        m_bLocked = true;
        return false;
    }
    m_edits = std::move(edits);
    m_nSaved = m_edits.size();
    m_redo.clear();
    Recompute();
    return true;
}

void ReviewSession::Recompute() {
    m_beats = CorrectBeats(*m_take, m_edits, m_nUnmatched);
}

void ReviewSession::Apply(BeatEdit edit) {
    edit.strUser = m_strUser;
    edit.strTime = UtcNow();
    m_edits.push_back(std::move(edit));
    m_redo.clear();
    Recompute();
}

void ReviewSession::Undo() {
    if (!CanUndo())
        return;
    m_redo.push_back(m_edits.back());
    m_edits.pop_back();
    Recompute();
}

void ReviewSession::Redo() {
    if (m_redo.empty())
        return;
    m_edits.push_back(m_redo.back());
    m_redo.pop_back();
    Recompute();
}

bool ReviewSession::Save(std::string& strError) {
    if (m_bLocked) {
        strError = "the review files beside the recording were written by a newer version of "
                   "the program or cannot be read: they are kept as they are";
        return false;
    }
    // Never fewer changes over more: another window may have saved since this one opened.
    const std::string strEdits = EditsPathFor(m_take->strCsv);
    if (Exists(strEdits)) {
        std::vector<BeatEdit> saved;
        std::string strWhy;
        if (!ReadEdits(strEdits, saved, strWhy)) {
            strError = strWhy;
            return false;
        }
        if (saved.size() > m_edits.size()) {
            strError = "the saved corrections hold more changes than this review: they are kept "
                       "as they are";
            return false;
        }
    }
    const ReviewStamp stamp{"Korvell " KORVELL_VERSION, m_strUser, UtcNow()};
    const std::vector<std::pair<std::string, std::string>> files = {
        {strEdits, EditsCsv(stamp, m_edits)},
        {ReviewedPathFor(m_take->strCsv), ReviewedCsv(stamp, *m_take, m_beats, m_edits.size())},
    };
    if (!WriteWholeFiles(files, strError))
        return false;
    m_nSaved = m_edits.size();
    return true;
}

TakeFigures ReviewSession::Figures() const {
    // The counted beats as accepted ones, numbered in order so that only neighbours make
    // successive differences: a rejected beat between two breaks their pair.
    std::vector<PulseBeat> beats;
    beats.reserve(m_beats.size());
    long nNumber = 0;
    for (const ReviewedBeat& rb : m_beats) {
        ++nNumber;
        if (rb.IsRejected())
            continue;
        PulseBeat b = rb.beat;
        b.nNumber = nNumber;
        if (rb.IsCounted())
            b.nFlags = 0;
        beats.push_back(std::move(b));
    }
    std::vector<const PulseBeat*> ptrs;
    std::vector<std::pair<double, double>> points;
    for (const PulseBeat& b : beats) {
        ptrs.push_back(&b);
        if (b.IsAccepted() && b.params[PARAM_H1])
            points.emplace_back(b.dPressure, *b.params[PARAM_H1]);
    }
    TakeFigures f;
    f.rhythm = SummarizeRhythm(ptrs);
    f.params = SummarizeParams(ptrs);
    f.pressure = BinPressure(points);
    std::vector<std::string> levels;
    for (const PulseBeat& b : beats)
        if (!b.strLevel.empty() && std::find(levels.begin(), levels.end(), b.strLevel) == levels.end())
            levels.push_back(b.strLevel);
    for (const std::string& level : levels) {
        std::vector<const PulseBeat*> at;
        for (const PulseBeat& b : beats)
            if (b.strLevel == level)
                at.push_back(&b);
        f.levels.emplace_back(level, SummarizeParams(at));
    }
    return f;
}

std::optional<AverageBeat> AverageOfCounted(const ReviewSession& session) {
    const ReviewTake& take = session.Take();
    std::deque<std::vector<double>> shapes;
    for (const ReviewedBeat& rb : session.Beats()) {
        if (!rb.IsCounted())
            continue;
        long nFirst = 0;
        BeatShape shape = ShapeOf(take, take.clock.Index(rb.beat.dOnset),
                                  take.clock.Index(rb.beat.dEnd), nFirst);
        if (!shape.above.empty())
            shapes.push_back(std::move(shape.above));
    }
    if (shapes.empty())
        return std::nullopt;
    return AverageOf(shapes, take.clock.Rate());
}
