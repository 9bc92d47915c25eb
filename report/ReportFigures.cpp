#include "ReportFigures.h"

#include <algorithm>
#include <cmath>

#include "PulseSummary.h"
#include "ReportPlot.h"

namespace {

// Candidates for the first page's strip start a second apart: finer buys nothing a reader sees.
constexpr double STRIP_CANDIDATE_STEP_S = 1.0;
// A flagged stretch starts this long before its first flagged beat, so the beat before shows.
constexpr double STRIP_LEAD_S = 1.0;
constexpr int STRIP_VALUE_LINES = 5;  // about this many amplitude grid lines

std::int64_t StripLength(const ReportInput& input) {
    // Without a rate, seconds can't be turned into samples, so the strip covers the whole
    // observation. At 250 a second the length is 2500 samples.
    if (input.dSampleRate <= 0)
        return static_cast<std::int64_t>(input.samples.size());
    return std::max<std::int64_t>(1, std::llround(STRIP_SECONDS * input.dSampleRate));
}

std::int64_t SampleCount(const ReportInput& input) {
    return static_cast<std::int64_t>(input.samples.size());
}

StripSpan SpanFrom(const ReportInput& input, std::int64_t nFirst) {
    const std::int64_t nTotal = SampleCount(input);
    const std::int64_t nLength = std::min(StripLength(input), nTotal);
    StripSpan span;
    // A start too near the end is moved back so the strip stays full: with 9000 samples and a
    // length of 2500, a start of 8000 becomes 6500. A short observation gives start 0 and all its
    // samples.
    span.nFirst = std::clamp<std::int64_t>(nFirst, 0, nTotal - nLength);
    span.nCount = nLength;
    return span;
}

}  // namespace

ReportFigures ComputeFigures(const ReportInput& input) {
    ReportFigures f;
    std::vector<const PulseBeat*> beats;
    std::vector<std::pair<double, double>> pressurePoints;
    for (const PulseBeat& b : input.beats) {
        beats.push_back(&b);
        ++f.nBeats;
        for (std::size_t i = 0; i < ALL_FLAGS.size(); ++i)
            if (b.nFlags & ALL_FLAGS[i])
                ++f.flagged[i];
        if (!b.IsAccepted())
            continue;
        ++f.nAccepted;
        f.nNoNotch += b.bNoNotch;
        if (b.dRate) {
            f.dRateLow = std::min(f.dRateLow.value_or(*b.dRate), *b.dRate);
            f.dRateHigh = std::max(f.dRateHigh.value_or(*b.dRate), *b.dRate);
        }
        if (b.params[PARAM_H1])
            pressurePoints.emplace_back(b.dPressure, *b.params[PARAM_H1]);
    }
    f.rhythm = SummarizeRhythm(beats);
    f.params = SummarizeParams(beats);
    f.pressure = BinPressure(pressurePoints);
    f.levels = ParamsByLevel(beats);
    return f;
}

StripSpan ChooseStrip(const ReportInput& input) {
    const std::int64_t nTotal = SampleCount(input);
    const std::int64_t nLength = std::min(StripLength(input), nTotal);
    const std::int64_t nStep = std::max<std::int64_t>(
        1, std::llround(STRIP_CANDIDATE_STEP_S * std::max(input.dSampleRate, 0.0)));
    std::vector<double> flagged, accepted;
    for (const PulseBeat& b : input.beats)
        (b.IsAccepted() ? accepted : flagged).push_back(b.dOnsetSample);
    if (accepted.empty())
        return StripSpan{};
    const auto countIn = [](const std::vector<double>& onsets, std::int64_t nFirst,
                            std::int64_t nCount) {
        const auto from = std::lower_bound(onsets.begin(), onsets.end(), double(nFirst));
        const auto to = std::lower_bound(from, onsets.end(), double(nFirst + nCount));
        return to - from;
    };
    StripSpan best = SpanFrom(input, 0);
    auto bestFlagged = countIn(flagged, best.nFirst, best.nCount);
    auto bestAccepted = countIn(accepted, best.nFirst, best.nCount);
    for (std::int64_t nFirst = nStep; nFirst + nLength <= nTotal; nFirst += nStep) {
        const auto nFlagged = countIn(flagged, nFirst, nLength);
        const auto nAccepted = countIn(accepted, nFirst, nLength);
        if (nFlagged < bestFlagged || (nFlagged == bestFlagged && nAccepted > bestAccepted)) {
            best = SpanFrom(input, nFirst);
            bestFlagged = nFlagged;
            bestAccepted = nAccepted;
        }
    }
    return best;
}

std::vector<StripSpan> FlaggedStrips(const ReportInput& input, const StripSpan& shown) {
    std::vector<StripSpan> spans;
    const std::int64_t nLead = std::llround(STRIP_LEAD_S * std::max(input.dSampleRate, 0.0));
    for (const PulseBeat& b : input.beats) {
        if (b.IsAccepted() || shown.Holds(b.dOnsetSample) ||
            (!spans.empty() && spans.back().Holds(b.dOnsetSample)))
            continue;
        // At 250 a second, a flagged beat at 5000 opens a strip over 4750 to 7249, and one at 6000
        // needs no strip of its own. One at 7300 opens the next at 7050, so strips may overlap.
        spans.push_back(SpanFrom(input, b.nOnset - nLead));
    }
    return spans;
}

StripRange StripValues(const ReportInput& input, const StripSpan& span) {
    StripRange range;
    if (span.nCount <= 0)
        return range;
    const auto first = input.samples.begin() + span.nFirst;
    const auto [lo, hi] = std::minmax_element(first, first + span.nCount);
    const double dSpan = std::max(1.0, double(*hi) - double(*lo));
    // Samples from 512 to 687 span 175, which gives a step of 50 and a range of 500 to 700. Equal
    // samples on a grid line would give an empty range, hence the extra step below; PlotMap
    // divides by the range.
    range.dStep = NiceStep(dSpan, STRIP_VALUE_LINES);
    range.dLow = std::floor(*lo / range.dStep) * range.dStep;
    range.dHigh = std::ceil(*hi / range.dStep) * range.dStep;
    if (range.dHigh <= range.dLow)
        range.dHigh = range.dLow + range.dStep;
    return range;
}
