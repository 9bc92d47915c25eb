#include "BeatRemeasure.h"

#include <algorithm>
#include <cmath>

#include "PulseSummary.h"
#include "ReviewTake.h"

namespace {

constexpr double DEFAULT_INTERVAL_S = 0.8;

void Ratios(ParamValues& p) {
    auto ratio = [](const std::optional<double>& a, const std::optional<double>& b)
        -> std::optional<double> {
        if (!a || !b || *b == 0)
            return std::nullopt;
        return *a / *b;
    };
    p[PARAM_H3_H1] = ratio(p[PARAM_H3], p[PARAM_H1]);
    p[PARAM_H4_H1] = ratio(p[PARAM_H4], p[PARAM_H1]);
    p[PARAM_H5_H1] = ratio(p[PARAM_H5], p[PARAM_H1]);
    p[PARAM_W_T] = ratio(p[PARAM_W], p[PARAM_T]);
    p[PARAM_T1_T] = ratio(p[PARAM_T1], p[PARAM_T]);
    if (p[PARAM_H5] && p[PARAM_H4])
        p[PARAM_H5_NOTCH] = *p[PARAM_H5] - *p[PARAM_H4];
    else
        p[PARAM_H5_NOTCH] = std::nullopt;
}

}  // namespace

double TypicalInterval(const std::vector<ReviewedBeat>& beats) {
    std::vector<double> ibis;
    for (const ReviewedBeat& b : beats)
        if (b.beat.dIbi > 0)
            ibis.push_back(b.beat.dIbi);
    return ibis.empty() ? DEFAULT_INTERVAL_S : Median(ibis);
}

BeatShape ShapeOf(const ReviewTake& take, double dOnsetIndex, double dEndIndex, long& nFirst) {
    const double dRate = take.clock.Rate();
    const long nCount = static_cast<long>(take.samples.size());
    const int nMargin = BeatMargin(dRate);
    const long nFrom = std::max(0L, static_cast<long>(std::floor(dOnsetIndex)) - nMargin);
    const long nTo = std::min(nCount - 1, static_cast<long>(std::ceil(dEndIndex)) + nMargin);
    nFirst = static_cast<long>(std::ceil(dOnsetIndex));
    if (nTo <= nFrom)
        return BeatShape();
    std::vector<double> x;
    x.reserve(static_cast<std::size_t>(nTo - nFrom + 1));
    for (long k = nFrom; k <= nTo; ++k) x.push_back(take.samples[static_cast<std::size_t>(k)]);
    const double dBase = static_cast<double>(nFrom);
    return MeasureBeat(x, dOnsetIndex - dBase, dEndIndex - dBase, dRate);
}

void RemeasureBeat(const ReviewTake& take, PulseBeat& beat) {
    const TakeClock& clock = take.clock;
    const double dOnset = clock.Index(beat.dOnset);
    const double dEnd = clock.Index(beat.dEnd);
    long nFirst = 0;
    const BeatShape shape = ShapeOf(take, dOnset, dEnd, nFirst);
    beat.dIbi = beat.dEnd - beat.dOnset;
    // Where the beat now lies among the samples, for what marks it on a strip of them.
    beat.dOnsetSample = dOnset;
    beat.dEndSample = dEnd;
    beat.nOnset = std::llround(dOnset);
    beat.nEnd = std::llround(dEnd);
    PlaceShape(shape, [&](double dPoint) { return clock.Time(dOnset + dPoint); }, beat);
    const long nCount = static_cast<long>(take.samples.size());
    double dSum = 0;
    long n = 0;
    for (long k = std::max(0L, static_cast<long>(std::ceil(dOnset)));
         k <= std::min(nCount - 1, static_cast<long>(std::floor(dEnd))); ++k, ++n)
        dSum += take.pressures[static_cast<std::size_t>(k)];
    beat.dPressure = n > 0 ? dSum / static_cast<double>(n) : 0;
}

void FollowPoints(const ReviewTake& take, PulseBeat& beat,
                  const std::array<std::optional<double>, POINT_COUNT>& moved) {
    const TakeClock& clock = take.clock;
    const double dOnset = clock.Index(beat.dOnset);
    const double dEnd = clock.Index(beat.dEnd);
    const double dPeriod = 1.0 / clock.Rate();
    long nFirst = 0;
    const BeatShape shape = ShapeOf(take, dOnset, dEnd, nFirst);
    if (shape.above.empty())
        return;
    ParamValues& p = beat.params;
    // The height above the baseline at a time, and the samples from the foot to it.
    auto height = [&](double dTime) {
        const long j = std::lround(clock.Index(dTime)) - nFirst;
        return shape.above[static_cast<std::size_t>(
            std::clamp(j, 0L, static_cast<long>(shape.above.size()) - 1))];
    };
    auto fromFoot = [&](double dTime) { return (clock.Index(dTime) - dOnset) * dPeriod; };
    if (const auto& t = moved[POINT_PEAK]) {
        beat.dPeak = *t;
        p[PARAM_H1] = height(*t);
        p[PARAM_T1] = fromFoot(*t);
        // w about the peak where the reviewer put it.
        const long nPeak = std::clamp(std::lround(clock.Index(*t)) - nFirst, 0L,
                                      static_cast<long>(shape.above.size()) - 1);
        const double dLevel = W_FRACTION * *p[PARAM_H1];
        long a = nPeak, b = nPeak;
        while (a > 0 && shape.above[static_cast<std::size_t>(a - 1)] >= dLevel) --a;
        while (b + 1 < static_cast<long>(shape.above.size()) &&
               shape.above[static_cast<std::size_t>(b + 1)] >= dLevel)
            ++b;
        p[PARAM_W] = std::nullopt;
        beat.dWStart = beat.dWEnd = std::nullopt;
        if (a > 0 && b + 1 < static_cast<long>(shape.above.size())) {
            p[PARAM_W] = static_cast<double>(b - a + 1) * dPeriod;
            beat.dWStart = clock.Time(static_cast<double>(nFirst + a) - 0.5);
            beat.dWEnd = clock.Time(static_cast<double>(nFirst + b) + 0.5);
        }
    }
    if (const auto& t = moved[POINT_TIDAL]) {
        beat.dTidal = *t;
        p[PARAM_H3] = height(*t);
    }
    if (const auto& t = moved[POINT_NOTCH]) {
        beat.dNotch = *t;
        beat.bNoNotch = false;
        p[PARAM_H4] = height(*t);
        p[PARAM_T4] = fromFoot(*t);
        p[PARAM_T5] = (dEnd - clock.Index(*t)) * dPeriod;
        const long nNotch = std::lround(clock.Index(*t)) - nFirst;
        double dSystolic = 0, dDiastolic = 0;
        for (long k = 0; k < static_cast<long>(shape.above.size()); ++k)
            (k < nNotch ? dSystolic : dDiastolic) +=
                std::max(0.0, shape.above[static_cast<std::size_t>(k)]);
        p[PARAM_AREA_SYSTOLIC] = dSystolic * dPeriod;
        p[PARAM_AREA_DIASTOLIC] = dDiastolic * dPeriod;
    }
    if (const auto& t = moved[POINT_DICROTIC]) {
        beat.dDicrotic = *t;
        p[PARAM_H5] = height(*t);
    }
    Ratios(p);
}
