#include "PulseAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "BeatQuality.h"
#include "BeatShape.h"
#include "PulseSummary.h"
#include "SlopeSumDetector.h"

namespace {

constexpr double SUMMARY_S = 60.0;       // rhythm and statistics over the last minute
constexpr double HISTORY_S = 300.0;      // the rate over the last five minutes
constexpr int RATE_FROM_BEATS = 3;       // the rate shows once this many are accepted
constexpr std::size_t AVERAGE_BEATS = 10;
constexpr std::size_t PRESSURE_POINTS = 4000;  // about an hour of beats
// A measured rate is taken once this much has arrived; before, nothing is detected.
constexpr double FIRST_RATE_S = 1.0;
// Measurements a second beyond any sensor's: the line carries 2,844 and --sample-rate takes up to
// this. Faster is an adapter handing data over faster than it was measured; no beat is looked
// for in it, and the detector's rings, two seconds long, are never sized for it.
constexpr double MAX_RATE = 10000.0;
constexpr std::size_t RING = std::size_t{1} << 15;

}  // namespace

struct PulseAnalyzer::Impl {
    explicit Impl(const PulseConfig& c) : config(c), clock(c.dFixedRate) {}

    PulseEvents Push(double dArrival, std::uint16_t wPressure, std::uint16_t wSample);
    PulseBeat Close(double dOnset, double dEnd);
    std::vector<const PulseBeat*> Since(double dFrom) const;

    PulseConfig config;
    SampleClock clock;
    std::unique_ptr<SlopeSumDetector> detector;
    std::int64_t nDetectorStart = 0;  // the analysis's index of the detector's first sample
    std::vector<std::uint16_t> samples = std::vector<std::uint16_t>(RING);
    std::vector<std::uint16_t> pressures = std::vector<std::uint16_t>(RING);
    std::int64_t nCount = 0;
    double dFirstArrival = 0;
    double dNow = 0;
    std::optional<double> openOnset;
    std::int64_t nLastGap = -1;

    BeatQuality quality;
    long nBeats = 0;
    long nAccepted = 0;
    std::optional<PulseBeat> last;
    std::optional<double> lastAccepted;
    std::deque<PulseBeat> beats;                 // the last five minutes
    std::deque<std::vector<double>> shapes;      // the last accepted beats above their baselines
    std::deque<std::pair<double, double>> points;  // (pressure, h1) of accepted beats
};

PulseEvents PulseAnalyzer::Impl::Push(double dArrival, std::uint16_t wPressure,
                                      std::uint16_t wSample) {
    PulseEvents events;
    const std::int64_t n = nCount++;
    if (n == 0)
        dFirstArrival = dArrival;
    dNow = dArrival;
    samples[static_cast<std::size_t>(n) & (RING - 1)] = wSample;
    pressures[static_cast<std::size_t>(n) & (RING - 1)] = wPressure;
    events.gap = clock.Push(dArrival);
    if (events.gap) {
        // Nothing joins across data that was never measured.
        nLastGap = events.gap->nIndex;
        if (openOnset && *openOnset < static_cast<double>(nLastGap))
            openOnset.reset();
        if (detector)
            detector->Restart();
    }
    if (!detector) {
        const bool bReady = clock.IsFixed() || (dArrival - dFirstArrival >= FIRST_RATE_S &&
                                                clock.Rate() > 0 && clock.Rate() <= MAX_RATE);
        if (!bReady)
            return events;
        detector = std::make_unique<SlopeSumDetector>(clock.Rate());
        nDetectorStart = n;
    }
    const std::optional<double> onset = detector->Push(static_cast<double>(wSample));
    if (!onset)
        return events;
    const double dOnset = static_cast<double>(nDetectorStart) + *onset;
    events.nOnset = std::llround(dOnset);
    if (openOnset && *openOnset >= static_cast<double>(nLastGap))
        events.beat = Close(*openOnset, dOnset);
    openOnset = dOnset;
    return events;
}

PulseBeat PulseAnalyzer::Impl::Close(double dOnset, double dEnd) {
    const double dRate = clock.Rate();
    PulseBeat beat;
    beat.nNumber = ++nBeats;
    beat.dOnsetSample = dOnset;
    beat.dEndSample = dEnd;
    beat.nOnset = std::llround(dOnset);
    beat.nEnd = std::llround(dEnd);
    beat.dOnset = clock.Time(dOnset);
    beat.dEnd = clock.Time(dEnd);
    beat.dIbi = (dEnd - dOnset) / dRate;

    // The beat's samples, with the margin its smoothing needs where they are still held.
    const int nMargin = BeatMargin(dRate);
    const std::int64_t nFrom = std::max<std::int64_t>(
        {static_cast<std::int64_t>(std::floor(dOnset)) - nMargin, 0,
         nCount - static_cast<std::int64_t>(RING)});
    const std::int64_t nTo =
        std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(dEnd)) + nMargin, nCount - 1);
    std::vector<double> x;
    std::vector<std::uint16_t> raw;
    double dPressure = 0;
    int nPressure = 0;
    for (std::int64_t k = nFrom; k <= nTo; ++k) {
        const std::size_t r = static_cast<std::size_t>(k) & (RING - 1);
        x.push_back(samples[r]);
        if (static_cast<double>(k) >= dOnset && static_cast<double>(k) <= dEnd) {
            raw.push_back(samples[r]);
            dPressure += pressures[r];
            ++nPressure;
        }
    }
    beat.dPressure = nPressure > 0 ? dPressure / nPressure : 0;
    const double dBase = static_cast<double>(nFrom);
    // The ejection time follows the running rate: an early beat after this one shortens its
    // interval, not its systole.
    double dHeartRate = 0;
    if (!quality.Intervals().empty()) {
        std::vector<double> recent(quality.Intervals().begin(), quality.Intervals().end());
        dHeartRate = 60.0 / Median(recent);
    }
    const BeatShape shape = MeasureBeat(x, dOnset - dBase, dEnd - dBase, dRate, dHeartRate);
    beat.params = shape.params;
    auto at = [&](const std::optional<double>& point) -> std::optional<double> {
        if (!point)
            return std::nullopt;
        return clock.Time(dOnset + *point);
    };
    beat.dPeak = at(shape.points.dPeak);
    beat.dTidal = at(shape.points.dTidal);
    beat.dNotch = at(shape.points.dNotch);
    beat.dDicrotic = at(shape.points.dDicrotic);
    beat.dWStart = at(shape.points.dWStart);
    beat.dWEnd = at(shape.points.dWEnd);
    beat.bNoNotch = shape.points.bNoNotch;
    beat.dFoot = beat.dOnset;
    beat.dFootLevel = shape.dFootLevel;
    beat.nFlags = quality.Judge(shape, raw, beat.dIbi, dRate);

    if (beat.IsAccepted()) {
        ++nAccepted;
        lastAccepted = beat.dEnd;
        shapes.push_back(shape.above);
        if (shapes.size() > AVERAGE_BEATS)
            shapes.pop_front();
        points.emplace_back(beat.dPressure, *beat.params[PARAM_H1]);
        if (points.size() > PRESSURE_POINTS)
            points.pop_front();
    }
    if (nAccepted >= RATE_FROM_BEATS && !quality.Intervals().empty()) {
        std::vector<double> recent(quality.Intervals().begin(), quality.Intervals().end());
        beat.dRate = 60.0 / Median(recent);
    }
    last = beat;
    beats.push_back(beat);
    while (!beats.empty() && beats.front().dEnd < beat.dEnd - HISTORY_S) beats.pop_front();
    return beat;
}

std::vector<const PulseBeat*> PulseAnalyzer::Impl::Since(double dFrom) const {
    std::vector<const PulseBeat*> out;
    for (const PulseBeat& b : beats)
        if (b.dEnd >= dFrom)
            out.push_back(&b);
    return out;
}

PulseAnalyzer::PulseAnalyzer(const PulseConfig& config) : m_p(std::make_unique<Impl>(config)) {}
PulseAnalyzer::~PulseAnalyzer() = default;

PulseEvents PulseAnalyzer::Push(double dArrival, std::uint16_t wPressure, std::uint16_t wSample) {
    return m_p->Push(dArrival, wPressure, wSample);
}

const SampleClock& PulseAnalyzer::Clock() const {
    return m_p->clock;
}

std::int64_t PulseAnalyzer::SampleCount() const {
    return m_p->nCount;
}

double PulseAnalyzer::Now() const {
    return m_p->dNow;
}

std::optional<double> PulseAnalyzer::Rate() const {
    return m_p->last ? m_p->last->dRate : std::nullopt;
}

const std::optional<PulseBeat>& PulseAnalyzer::LastBeat() const {
    return m_p->last;
}

std::optional<double> PulseAnalyzer::LastAcceptedTime() const {
    return m_p->lastAccepted;
}

long PulseAnalyzer::BeatCount() const {
    return m_p->nBeats;
}

long PulseAnalyzer::AcceptedCount() const {
    return m_p->nAccepted;
}

RhythmSummary PulseAnalyzer::Rhythm() const {
    return SummarizeRhythm(m_p->Since(m_p->dNow - SUMMARY_S));
}

ParamStats PulseAnalyzer::Stats() const {
    return SummarizeParams(m_p->Since(m_p->dNow - SUMMARY_S));
}

std::optional<AverageBeat> PulseAnalyzer::Average() const {
    return AverageOf(m_p->shapes, m_p->clock.Rate());
}

PressureCurve PulseAnalyzer::Pressure() const {
    return BinPressure({m_p->points.begin(), m_p->points.end()});
}

std::vector<std::pair<double, double>> PulseAnalyzer::RateHistory() const {
    std::vector<std::pair<double, double>> out;
    for (const PulseBeat& b : m_p->beats)
        if (b.IsAccepted() && b.dRate && b.dEnd >= m_p->dNow - HISTORY_S)
            out.emplace_back(b.dEnd, *b.dRate);
    return out;
}

std::string PulseAnalyzer::DetectorDescription() {
    std::ostringstream text;
    text << "slope sum (Zong et al. 2003): low-pass 2 x " << SlopeSumDetector::LOWPASS_S * 1000
         << " ms moving mean, window " << SlopeSumDetector::WINDOW_S * 1000
         << " ms, threshold " << SlopeSumDetector::THRESHOLD_SHARE
         << " x last peak (first: 3 x mean over " << SlopeSumDetector::LEARN_S
         << " s), refractory " << SlopeSumDetector::REFRACTORY_S * 1000 << " ms, decay after "
         << SlopeSumDetector::DECAY_AFTER_S << " s; onset by intersecting tangents";
    return text.str();
}
