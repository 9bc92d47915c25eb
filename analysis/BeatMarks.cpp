#include "BeatMarks.h"

#include <algorithm>

namespace {

// The rows of times under the beat's lowest point, as shares of its height: t1, then t4 and t5.
constexpr double FIRST_ROW = 0.10;
constexpr double SECOND_ROW = 0.22;
// Room under the second row and above the highest point for the labels.
constexpr double ROOM_BELOW = 0.30;
constexpr double ROOM_ABOVE = 0.12;

}  // namespace

std::optional<double> ValueAt(const std::vector<double>& values, double dIndex) {
    if (values.empty() || !(dIndex >= 0) || dIndex > static_cast<double>(values.size() - 1))
        return std::nullopt;
    const auto i = static_cast<std::size_t>(dIndex);
    if (i + 1 >= values.size())
        return values[i];
    const double f = dIndex - static_cast<double>(i);
    return values[i] + f * (values[i + 1] - values[i]);
}

std::optional<BeatMarks> MarkBeat(const AverageBeat& beat) {
    const std::vector<double>& v = beat.values;
    const double dRate = beat.dSampleRate;
    if (v.size() < 2 || !(dRate > 0))
        return std::nullopt;
    BeatMarks marks;
    marks.dEnd = static_cast<double>(v.size() - 1) / dRate;
    const auto [itLow, itHigh] = std::minmax_element(v.begin(), v.end());
    const double dTop = std::max(*itHigh, 1.0);
    // The times go under the lowest point of the beat, which may lie below its baseline.
    const double dUnder = std::min(*itLow, 0.0);
    marks.dLow = dUnder - ROOM_BELOW * dTop;
    marks.dHigh = dTop * (1 + ROOM_ABOVE);

    const BeatPoints& p = beat.points;
    const struct {
        const std::optional<double>& dAt;
        const char* pszLabel;
    } heights[] = {{p.dPeak, "h1"}, {p.dTidal, "h3"}, {p.dNotch, "h4"}, {p.dDicrotic, "h5"}};
    for (const auto& height : heights)
        if (height.dAt)
            if (const std::optional<double> dValue = ValueAt(v, *height.dAt))
                marks.heights.push_back({*height.dAt / dRate, *dValue, height.pszLabel});

    if (p.dPeak)
        marks.spans.push_back({0, *p.dPeak / dRate, dUnder - FIRST_ROW * dTop, "t1"});
    if (p.dNotch && !p.bNoNotch) {
        const double dLevel = dUnder - SECOND_ROW * dTop;
        marks.spans.push_back({0, *p.dNotch / dRate, dLevel, "t4"});
        marks.spans.push_back({*p.dNotch / dRate, marks.dEnd, dLevel, "t5"});
    }
    // w between the analysis's own crossings, at the height they were found at.
    std::optional<double> dH1 = beat.params[PARAM_H1];
    if (!dH1 && p.dPeak)
        dH1 = ValueAt(v, *p.dPeak);
    if (p.dWStart && p.dWEnd && *p.dWEnd > *p.dWStart) {
        const std::optional<double> dLevel =
            dH1 ? std::optional<double>(W_FRACTION * *dH1) : ValueAt(v, *p.dWStart);
        if (dLevel)
            marks.spans.push_back({*p.dWStart / dRate, *p.dWEnd / dRate, *dLevel, "w"});
    }
    if (p.bNoNotch) {
        // On the decline, halfway from the last systolic point to the beat's end.
        const double dFrom = p.dTidal ? *p.dTidal : p.dPeak ? *p.dPeak : 0;
        const double dAt = (dFrom + static_cast<double>(v.size() - 1)) / 2;
        marks.noNotchAt = std::make_pair(dAt / dRate, ValueAt(v, dAt).value_or(0));
    }
    return marks;
}
