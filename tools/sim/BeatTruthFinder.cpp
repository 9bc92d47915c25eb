#include "BeatTruthFinder.h"

#include <algorithm>
#include <cmath>

namespace {

// The systolic rise lies within the first quarter of a beat's wave (its peak is at 15 %), and
// well before an early beat can come.
constexpr double RISE_PHASE = 0.25;
// The notch is looked for within this share of the time from the peak to the next onset.
constexpr double NOTCH_SHARE = 0.6;
// Fewer samples than this from onset to onset hold no fiducial points worth the name.
constexpr double MIN_BEAT_SAMPLES = 8;

}  // namespace

BeatTruthFinder::BeatTruthFinder(double dSampleRate) : m_dRate(dSampleRate) {}

void BeatTruthFinder::AddBeat(const Beat& beat) {
    m_beats.push_back(beat);
}

void BeatTruthFinder::Push(double dValue) {
    m_x.push_back(dValue);
    while (!m_beats.empty()) {
        const Beat& beat = m_beats.front();
        const auto nRiseEnd = static_cast<std::uint64_t>(
            std::floor((beat.dStart + RISE_PHASE * beat.dLength) * m_dRate));
        // The slope at the rise's last sample needs the sample after it.
        if (Count() < nRiseEnd + 2)
            return;
        std::uint64_t nKeepFrom = m_nFirst;
        const std::optional<Onset> on = FindOnset(beat, nKeepFrom);
        m_beats.pop_front();
        if (on && m_last && m_last->nBeat + 1 == on->nBeat &&
            on->dAt - m_last->dAt >= MIN_BEAT_SAMPLES)
            m_ready.push_back(Describe(*m_last, *on));
        m_last = on;
        if (nKeepFrom > m_nFirst) {
            m_x.erase(m_x.begin(), m_x.begin() + static_cast<long>(nKeepFrom - m_nFirst));
            m_nFirst = nKeepFrom;
        }
    }
}

std::optional<SimBeatTruth> BeatTruthFinder::Take() {
    if (m_ready.empty())
        return std::nullopt;
    const SimBeatTruth truth = m_ready.front();
    m_ready.pop_front();
    return truth;
}

double BeatTruthFinder::Interpolate(double dAt) const {
    const auto n = static_cast<std::uint64_t>(std::floor(dAt));
    const double dFraction = dAt - static_cast<double>(n);
    if (dFraction == 0.0 || !Has(n + 1))
        return X(n);
    return X(n) + dFraction * (X(n + 1) - X(n));
}

bool BeatTruthFinder::IsMinimum(std::uint64_t n) const {
    return n > 0 && Has(n - 1) && Has(n + 1) && X(n) < X(n - 1) && X(n) <= X(n + 1);
}

bool BeatTruthFinder::IsMaximum(std::uint64_t n) const {
    return n > 0 && Has(n - 1) && Has(n + 1) && X(n) > X(n - 1) && X(n) >= X(n + 1);
}

bool BeatTruthFinder::IsSlopeMaximum(std::uint64_t n) const {
    return n > 1 && Has(n - 2) && Has(n + 2) && Slope(n) > Slope(n - 1) && Slope(n) >= Slope(n + 1);
}

// Intersecting tangents: the tangent at the steepest point of the rise meets the level of the
// minimum just before the rise.
std::optional<BeatTruthFinder::Onset> BeatTruthFinder::FindOnset(const Beat& beat,
                                                                 std::uint64_t& nKeepFrom) const {
    const std::uint64_t nFrom =
        std::max(m_nFirst + 1, static_cast<std::uint64_t>(std::ceil(beat.dStart * m_dRate)));
    const auto nTo =
        static_cast<std::uint64_t>(std::floor((beat.dStart + RISE_PHASE * beat.dLength) * m_dRate));
    // Without an onset no earlier beat waits on these samples, and no later rise starts
    // before this one ends.
    nKeepFrom = std::max(m_nFirst, nTo);
    if (nFrom > nTo)
        return std::nullopt;
    std::uint64_t nSteepest = nFrom;
    for (std::uint64_t n = nFrom + 1; n <= nTo; ++n) {
        if (Slope(n) > Slope(nSteepest))
            nSteepest = n;
    }
    const double dSlope = Slope(nSteepest);
    if (dSlope <= 0)
        return std::nullopt;
    std::uint64_t nFoot = nSteepest;
    while (nFoot > m_nFirst && X(nFoot - 1) < X(nFoot)) --nFoot;
    nKeepFrom = nFoot;
    const double dAt = std::max(static_cast<double>(nFoot), static_cast<double>(nSteepest) -
                                                                (X(nSteepest) - X(nFoot)) / dSlope);
    return Onset{beat.nIndex, dAt, Interpolate(dAt), beat.bEctopic};
}

SimBeatTruth BeatTruthFinder::Describe(const Onset& on, const Onset& next) const {
    SimBeatTruth t;
    t.nBeat = on.nBeat;
    t.dOnset = on.dAt;
    t.dInterval = next.dAt - on.dAt;
    t.bEctopic = on.bEctopic;
    const auto nFirst = static_cast<std::uint64_t>(std::ceil(on.dAt));
    const auto nLast = static_cast<std::uint64_t>(std::ceil(next.dAt)) - 1;
    t.nPeak = nFirst;
    for (std::uint64_t n = nFirst + 1; n <= nLast; ++n) {
        if (X(n) > X(t.nPeak))
            t.nPeak = n;
    }
    const auto height = [&](std::uint64_t n) {
        const double dBase =
            on.dValue + (next.dValue - on.dValue) * (static_cast<double>(n) - on.dAt) / t.dInterval;
        return X(n) - dBase;
    };
    t.dH1 = height(t.nPeak);
    t.dPeak = static_cast<double>(t.nPeak);
    t.dFootLevel = on.dValue;
    t.nNotch = FindNotch(t.nPeak, next);
    t.bNoNotch = !t.nNotch;
    if (!t.nNotch)
        return t;
    t.dNotch = static_cast<double>(*t.nNotch);
    t.dH4 = height(*t.nNotch);
    t.nDicrotic = FindDicrotic(*t.nNotch, nLast);
    if (t.nDicrotic)
        t.dH5 = height(*t.nDicrotic);
    t.nTidal = FindTidal(t.nPeak, *t.nNotch);
    if (t.nTidal)
        t.dH3 = height(*t.nTidal);
    return t;
}

// The first minimum after the peak; failing one, where the decline bends up most.
std::optional<std::uint64_t> BeatTruthFinder::FindNotch(std::uint64_t nPeak,
                                                        const Onset& next) const {
    const double dEnd =
        static_cast<double>(nPeak) + NOTCH_SHARE * (next.dAt - static_cast<double>(nPeak));
    const auto nEnd = static_cast<std::uint64_t>(std::floor(dEnd));
    for (std::uint64_t n = nPeak + 1; n <= nEnd; ++n) {
        if (IsMinimum(n))
            return n;
    }
    std::optional<std::uint64_t> nBent;
    for (std::uint64_t n = nPeak + 1; n <= nEnd && Has(n + 1); ++n) {
        if (!nBent || Curvature(n) > Curvature(*nBent))
            nBent = n;
    }
    return nBent;
}

// The first maximum after the notch; failing one, the flattest point of the decline there.
std::optional<std::uint64_t> BeatTruthFinder::FindDicrotic(std::uint64_t nNotch,
                                                           std::uint64_t nLast) const {
    for (std::uint64_t n = nNotch + 1; n <= nLast; ++n) {
        if (IsMaximum(n))
            return n;
    }
    for (std::uint64_t n = nNotch + 1; n <= nLast; ++n) {
        if (IsSlopeMaximum(n))
            return n;
    }
    return std::nullopt;
}

// A maximum between the peak and the notch; failing one, the flattest point of the decline
// between them.
std::optional<std::uint64_t> BeatTruthFinder::FindTidal(std::uint64_t nPeak,
                                                        std::uint64_t nNotch) const {
    for (std::uint64_t n = nPeak + 1; n < nNotch; ++n) {
        if (IsMaximum(n))
            return n;
    }
    std::optional<std::uint64_t> nFlattest;
    for (std::uint64_t n = nPeak + 1; n < nNotch; ++n) {
        if (IsSlopeMaximum(n) && (!nFlattest || Slope(n) > Slope(*nFlattest)))
            nFlattest = n;
    }
    return nFlattest;
}
