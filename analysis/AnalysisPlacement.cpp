#include "AnalysisPlacement.h"

#include <algorithm>

namespace {

// The start of a span of nLength within [nFrom, nFrom + nRoom), as close to nWanted as fits.
int Fit(int nWanted, int nLength, int nFrom, int nRoom) {
    return std::max(nFrom, std::min(nWanted, nFrom + nRoom - nLength));
}

QRect FitSaved(const QRect& saved, const AnalysisPlacement& place) {
    const QRect& a = place.rcAvailable;
    const int w = std::min(std::max(saved.width(), place.least.width()), a.width());
    const int h = std::min(std::max(saved.height(), place.least.height()), a.height());
    return {Fit(saved.x(), w, a.x(), a.width()), Fit(saved.y(), h, a.y(), a.height()), w, h};
}

}  // namespace

QRect PlaceAnalysisWindow(const AnalysisPlacement& place) {
    const QRect& a = place.rcAvailable;
    if (place.saved && place.saved->isValid())
        return FitSaved(*place.saved, place);

    const int h = std::min(place.preferred.height(), a.height());
    const int y = Fit(place.rcMain.top(), h, a.y(), a.height());
    // Spans of the screen the window may take, [left, right), in the order they are tried,
    // and whether it goes to the span's right end (beside what lies right of it).
    const int nRight = a.x() + a.width();
    const struct {
        int nLeft;
        int nRight;
        bool bAtRightEnd;
    } spans[] = {
        {std::max(place.rcMain.right() + 1, a.x()), nRight, false},
        {a.x(), std::min(place.rcMain.left(), nRight), true},
        {a.x(), std::min(place.rcControls.left() - place.nNewest, nRight), true},
        {a.x(), std::min(place.rcControls.left(), nRight), true},
    };
    for (const auto& span : spans) {
        const int nRoom = span.nRight - span.nLeft;
        if (nRoom < place.least.width())
            continue;
        const int w = std::min(place.preferred.width(), nRoom);
        return {span.bAtRightEnd ? span.nRight - w : span.nLeft, y, w, h};
    }
    // No room that leaves the controls clear: on the screen, from its left.
    return {a.x(), y, std::min(place.preferred.width(), a.width()), h};
}
