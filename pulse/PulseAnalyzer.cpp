#include "PulseAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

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
// Measurements a second beyond any sensor's: the line carries 2,844 and --sample-rate takes up to
// this. Faster is an adapter handing data over faster than it was measured; no beat is looked
// for in it, and the detector's rings, four seconds long, are never sized for it.
constexpr double MAX_RATE = 10000.0;
constexpr std::size_t RING = std::size_t{1} << 15;
// Data after a jump in the arrivals this large waits for the clock to judge it, so that a gap
// restarts the detector at its very sample; after a smaller one (a busy machine's reads) it goes
// on at once and a gap restarts the detector where it is found.
constexpr double HOLD_AFTER_S = 0.25;

}  // namespace

struct PulseAnalyzer::Impl {
    explicit Impl(const PulseConfig& c) : config(c), clock(c.dFixedRate) {}

    PulseEvents Push(double dArrival, std::uint16_t wPressure, std::uint16_t wSample);
    void Feed(PulseEvents& events);
    std::optional<PulseBeat> Close(double dOnset, double dEnd);
    PulseBeat Release(PulseBeat beat, std::vector<double> above);
    std::optional<PulseBeat> Finish();
    std::vector<const PulseBeat*> Since(double dFrom) const;

    PulseConfig config;
    SampleClock clock;
    std::unique_ptr<SlopeSumDetector> detector;
    std::int64_t nDetectorStart = 0;  // the analysis's index of the detector's first sample
    std::int64_t nFed = 0;            // the next sample the detector is to see
    std::deque<std::int64_t> restarts;  // gaps the detector has yet to reach
    std::vector<std::uint16_t> samples = std::vector<std::uint16_t>(RING);
    std::vector<std::uint16_t> pressures = std::vector<std::uint16_t>(RING);
    std::int64_t nCount = 0;
    double dNow = 0;
    std::optional<double> openOnset;
    std::int64_t nLastGap = -1;

    BeatQuality quality;
    long nBeats = 0;
    long nAccepted = 0;
    std::optional<PulseBeat> last;
    // The newest closed beat, until the next one has closed and settled its flags and nn.
    std::optional<PulseBeat> held;
    std::vector<double> heldAbove;  // its samples above its baseline, for the average beat
    std::optional<double> lastAccepted;
    std::deque<PulseBeat> beats;                 // the last five minutes
    std::deque<std::vector<double>> shapes;      // the last accepted beats above their baselines
    std::deque<std::pair<double, double>> points;  // (pressure, h1) of accepted beats
    // The levels pressed at: (first sample, level), the newest last; a few are enough, as a
    // beat closes within seconds of its foot.
    std::deque<std::pair<std::int64_t, std::string>> levels;
    std::string LevelAt(double dSample) const;
};

std::string PulseAnalyzer::Impl::LevelAt(double dSample) const {
    for (auto it = levels.rbegin(); it != levels.rend(); ++it)
        if (static_cast<double>(it->first) <= dSample)
            return it->second;
    return std::string();
}

PulseEvents PulseAnalyzer::Impl::Push(double dArrival, std::uint16_t wPressure,
                                      std::uint16_t wSample) {
    PulseEvents events;
    const std::int64_t n = nCount++;
    dNow = dArrival;
    samples[static_cast<std::size_t>(n) & (RING - 1)] = wSample;
    pressures[static_cast<std::size_t>(n) & (RING - 1)] = wPressure;
    events.gap = clock.Push(dArrival);
    if (events.gap) {
        // Nothing joins across data that was never measured.
        nLastGap = events.gap->nIndex;
        if (openOnset && *openOnset < static_cast<double>(nLastGap))
            openOnset.reset();
        // The beat held for its successor gets none.
        events.beat = Finish();
        restarts.push_back(nLastGap);
    }
    if (!detector) {
        // The samples wait in the ring until the clock has fitted the rate the detector's
        // filters are made for; then it sees them all, the first second's too.
        if (!clock.IsFitted() || !(clock.Rate() > 0 && clock.Rate() <= MAX_RATE))
            return events;
        detector = std::make_unique<SlopeSumDetector>(clock.Rate());
        nDetectorStart = nFed = std::max<std::int64_t>(0, nCount - static_cast<std::int64_t>(RING));
    }
    Feed(events);
    return events;
}

// The detector sees the samples waiting in the ring: those of the first seconds, once the rate
// is fitted, and those after a large jump, once the clock has judged it (or has judged it for
// a second: then a gap found later restarts the detector where it is). Several seconds may
// wait; they are fed up to the next onset, one onset a measurement.
void PulseAnalyzer::Impl::Feed(PulseEvents& events) {
    constexpr std::int64_t MOST_WAITING = static_cast<std::int64_t>(RING / 2);
    // A measurement reports one beat: one released at a gap waits for no other.
    if (events.beat || (clock.IsJudging(HOLD_AFTER_S) && nCount - nFed < MOST_WAITING))
        return;
    while (nFed < nCount) {
        if (!restarts.empty() && restarts.front() <= nFed) {
            detector->Restart();
            while (!restarts.empty() && restarts.front() <= nFed) restarts.pop_front();
        }
        const std::size_t r = static_cast<std::size_t>(nFed) & (RING - 1);
        ++nFed;
        const std::optional<double> onset = detector->Push(static_cast<double>(samples[r]));
        if (!onset)
            continue;
        const double dOnset = static_cast<double>(nDetectorStart) + *onset;
        events.nOnset = std::llround(dOnset);
        if (openOnset && *openOnset >= static_cast<double>(nLastGap))
            events.beat = Close(*openOnset, dOnset);
        openOnset = dOnset;
        return;
    }
}

std::optional<PulseBeat> PulseAnalyzer::Impl::Close(double dOnset, double dEnd) {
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
    beat.strLevel = LevelAt(dOnset);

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
    PlaceShape(shape, [&](double dPoint) { return clock.Time(dOnset + dPoint); }, beat);
    beat.nFlags = quality.Judge(shape, raw, beat.dIbi, dRate);
    // Reported once the beat after it has closed: only then is it known whether the interval
    // between them runs from a normal beat to a normal one.
    std::optional<PulseBeat> settled = std::exchange(held, beat);
    std::vector<double> settledAbove = std::exchange(heldAbove, shape.above);
    if (!settled)
        return std::nullopt;
    settled->nFlags = quality.PreviousFlags();
    settled->bNn = quality.PreviousNn();
    return Release(std::move(*settled), std::move(settledAbove));
}

std::optional<PulseBeat> PulseAnalyzer::Impl::Finish() {
    if (!held)
        return std::nullopt;
    PulseBeat beat = std::move(*held);
    held.reset();
    beat.nFlags = quality.Interrupt();
    beat.bNn = false;
    return Release(std::move(beat), std::move(heldAbove));
}

PulseBeat PulseAnalyzer::Impl::Release(PulseBeat beat, std::vector<double> above) {
    // The normal intervals up to this beat's own, when it is one.
    if (!quality.Intervals().empty() &&
        nAccepted + (beat.IsAccepted() ? 1 : 0) >= RATE_FROM_BEATS) {
        std::vector<double> recent(quality.Intervals().begin(), quality.Intervals().end());
        beat.dRate = 60.0 / Median(recent);
    }
    if (beat.IsAccepted()) {
        ++nAccepted;
        lastAccepted = beat.dEnd;
        shapes.push_back(std::move(above));
        if (shapes.size() > AVERAGE_BEATS)
            shapes.pop_front();
        points.emplace_back(beat.dPressure, *beat.params[PARAM_H1]);
        if (points.size() > PRESSURE_POINTS)
            points.pop_front();
    }
    last = beat;
    beats.push_back(beat);
    while (!beats.empty() && beats.front().dEnd < beat.dEnd - HISTORY_S) beats.pop_front();
    return beat;
}

// The pointers lead into beats and hold until a later Push drops the beat, so they are for use at
// once. Accepted and rejected beats are both included.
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

void PulseAnalyzer::SetLevel(const std::string& strLevel) {
    constexpr std::size_t LEVELS_KEPT = 16;
    m_p->levels.emplace_back(m_p->nCount, strLevel);
    if (m_p->levels.size() > LEVELS_KEPT)
        m_p->levels.pop_front();
}

PulseEvents PulseAnalyzer::Finish() {
    PulseEvents events;
    events.beat = m_p->Finish();
    return events;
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

// The rate stays at the last beat's value when no more beats come; LastAcceptedTime against Now
// tells how old it is.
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

// The minute ends at the newest sample, not the last beat, so the summary empties when samples
// arrive without a pulse.
RhythmSummary PulseAnalyzer::Rhythm() const {
    return SummarizeRhythm(m_p->Since(m_p->dNow - SUMMARY_S));
}

ParamStats PulseAnalyzer::Stats() const {
    return SummarizeParams(m_p->Since(m_p->dNow - SUMMARY_S));
}

std::optional<AverageBeat> PulseAnalyzer::Average() const {
    // The stored shapes are in samples, so the clock's present rate is what gives them a length in
    // time.
    return AverageOf(m_p->shapes, m_p->clock.Rate());
}

PressureCurve PulseAnalyzer::Pressure() const {
    return BinPressure({m_p->points.begin(), m_p->points.end()});
}

std::vector<std::pair<double, double>> PulseAnalyzer::RateHistory() const {
    std::vector<std::pair<double, double>> out;
    // Filtered again by dNow, because Close trims the history just when a beat comes.
    for (const PulseBeat& b : m_p->beats)
        if (b.IsAccepted() && b.dRate && b.dEnd >= m_p->dNow - HISTORY_S)
            out.emplace_back(b.dEnd, *b.dRate);
    return out;
}

// The figures come from the detector's constants, so a changed constant shows in the header. The
// text must stay free of line breaks, as BeatsCsvHeader puts it on a single '#' line.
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
