#include "BeatTruthFinder.h"

#include <algorithm>
#include <cmath>

namespace {

// The model is read this finely: a small part of a sample at every sample rate in use.
constexpr double STEP = 1.0 / 4000.0;
// Feet closer than this hold no points worth the name.
constexpr double MIN_BEAT_SECONDS = 0.1;

// Ejection time the beat's rate predicts (Weissler's regression for men), seconds from the
// foot, the rate held within 40 to 150 a minute.
double EjectionSeconds(double dBeatSeconds) {
    const double dRate = std::clamp(60.0 / dBeatSeconds, 40.0, 150.0);
    return (413.0 - 1.7 * dRate) / 1000.0;
}

// The model read at even steps from a start, with its slopes as central differences.
class Trace {
public:
    Trace(double dStart, double dEnd, const std::function<double(double)>& level)
        : m_dStart(dStart) {
        const auto n = static_cast<std::size_t>(std::ceil((dEnd - dStart) / STEP)) + 2;
        m_x.reserve(n);
        for (std::size_t i = 0; i < n; ++i) m_x.push_back(level(dStart + STEP * i));
    }
    std::size_t Size() const { return m_x.size(); }
    double X(std::size_t i) const { return m_x[i]; }
    double Time(std::size_t i) const { return m_dStart + STEP * static_cast<double>(i); }
    std::size_t Index(double dTime) const {
        const double d = std::round((dTime - m_dStart) / STEP);
        return static_cast<std::size_t>(std::clamp(d, 1.0, static_cast<double>(m_x.size() - 2)));
    }
    double Slope(std::size_t i) const { return (m_x[i + 1] - m_x[i - 1]) / (2.0 * STEP); }
    bool IsMaximum(std::size_t i) const { return m_x[i] > m_x[i - 1] && m_x[i] >= m_x[i + 1]; }
    bool IsMinimum(std::size_t i) const { return m_x[i] < m_x[i - 1] && m_x[i] <= m_x[i + 1]; }
    // The slope comes closest to level here and then steepens again.
    bool IsSlopeMaximum(std::size_t i) const {
        return i >= 2 && i + 2 < m_x.size() && Slope(i) > Slope(i - 1) && Slope(i) >= Slope(i + 1);
    }

private:
    double m_dStart;
    std::vector<double> m_x;
};

}  // namespace

BeatTruthFinder::BeatTruthFinder(double dSampleRate, const PulseShape& shape, LevelFn level)
    : m_dRate(dSampleRate), m_shape(shape), m_level(std::move(level)) {}

void BeatTruthFinder::AddBeat(const Beat& beat) {
    m_waiting.push_back(beat);
    m_running.push_back(beat);
}

double BeatTruthFinder::Level(double dTime) const {
    double dWave = 0;
    for (const Beat& b : m_running) dWave += b.dAmplitude * m_shape.At(dTime - b.dStart, b.dLength);
    return m_level(dTime, dWave);
}

void BeatTruthFinder::Push(double dTime) {
    while (!m_waiting.empty()) {
        const Beat& beat = m_waiting.front();
        if (dTime < beat.dStart + m_shape.PercussionCrest(beat.dLength))
            return;
        const Foot foot = FindFoot(beat);
        m_waiting.pop_front();
        if (m_last && m_last->beat.nIndex + 1 == foot.beat.nIndex &&
            foot.dTime - m_last->dTime >= MIN_BEAT_SECONDS)
            m_ready.push_back(Describe(*m_last, foot));
        m_last = foot;
        // Later beats look back no further than this foot's level and the tangent's minimum.
        const double dKeepFrom = foot.dTime - 1.0;
        m_running.erase(
            std::remove_if(m_running.begin(), m_running.end(),
                           [&](const Beat& b) { return b.dStart + b.dLength < dKeepFrom; }),
            m_running.end());
    }
}

std::optional<SimBeatTruth> BeatTruthFinder::Take() {
    if (m_ready.empty())
        return std::nullopt;
    const SimBeatTruth truth = m_ready.front();
    m_ready.pop_front();
    return truth;
}

// Intersecting tangents: the tangent at the steepest point of the upstroke meets the level of
// the minimum just before it.
BeatTruthFinder::Foot BeatTruthFinder::FindFoot(const Beat& beat) const {
    const auto level = [this](double t) { return Level(t); };
    const double dCrest = beat.dStart + m_shape.PercussionCrest(beat.dLength);
    // Back far enough for the minimum before the rise and the foot's level below it.
    const Trace x(dCrest - 0.5, dCrest, level);
    std::size_t nSteepest = x.Index(beat.dStart);
    for (std::size_t i = nSteepest; i + 1 < x.Size(); ++i) {
        if (x.Slope(i) > x.Slope(nSteepest))
            nSteepest = i;
    }
    std::size_t nLow = nSteepest;
    while (nLow > 0 && x.X(nLow - 1) < x.X(nLow)) --nLow;
    Foot foot;
    foot.beat = beat;
    foot.dSlope = x.Slope(nSteepest);
    foot.dSteepest = x.Time(nSteepest);
    foot.dTime =
        std::max(x.Time(nLow), foot.dSteepest - (x.X(nSteepest) - x.X(nLow)) / foot.dSlope);
    foot.dLevel = x.X(x.Index(foot.dTime));
    for (std::size_t i = x.Index(foot.dTime - FOOT_LEVEL_SECONDS); i <= x.Index(foot.dTime); ++i)
        foot.dLevel = std::min(foot.dLevel, x.X(i));
    return foot;
}

SimBeatTruth BeatTruthFinder::Describe(const Foot& on, const Foot& next) const {
    const auto level = [this](double t) { return Level(t); };
    const Trace x(on.dTime - STEP, next.dTime, level);
    const double dSeconds = next.dTime - on.dTime;
    const auto height = [&](std::size_t i) {
        return x.X(i) - (on.dLevel + (next.dLevel - on.dLevel) * (x.Time(i) - on.dTime) / dSeconds);
    };
    const std::size_t nEnd = x.Index(next.dTime) - 1;
    const double dLevelSlope = NEAR_LEVEL * on.dSlope;

    // The main wave: the first crest, or where the upstroke first levels into a shoulder.
    std::size_t nMain = x.Index(on.dSteepest);
    while (nMain < nEnd && x.Slope(nMain) > dLevelSlope) ++nMain;
    std::size_t nCrest = nMain;
    while (nCrest < nEnd && x.Slope(nCrest) > 0 && x.Slope(nCrest) <= dLevelSlope) ++nCrest;
    if (x.Slope(nCrest) <= 0)
        nMain = std::max(nCrest, std::size_t{1}) - (x.X(nCrest - 1) > x.X(nCrest) ? 1 : 0);

    // The notch closes systole: of its candidates the one nearest the ejection time, and
    // never a dip before the tidal wave's crest. The beat's own wave sets the rate: a beat
    // cut short by an early one still ejects for as long as its fellows.
    const double dEjection = EjectionSeconds(on.beat.dLength);
    const std::size_t nTidalCrest =
        std::max(nMain, x.Index(on.beat.dStart + m_shape.TidalCrest(on.beat.dLength)));
    const std::size_t nNotchEnd = std::min(nEnd, x.Index(on.dTime + NOTCH_WINDOW * dEjection));
    std::optional<std::size_t> nNotch;
    for (std::size_t i = nTidalCrest + 1; i < nNotchEnd; ++i) {
        const bool bPlateau = x.IsSlopeMaximum(i) && x.Slope(i) < 0 && x.Slope(i) > -dLevelSlope;
        if (!x.IsMinimum(i) && !bPlateau)
            continue;
        const auto off = [&](std::size_t n) { return std::abs(x.Time(n) - on.dTime - dEjection); };
        if (!nNotch || off(i) < off(*nNotch))
            nNotch = i;
    }

    // The tidal wave: a second crest before the notch, or else the shoulder there.
    const std::size_t nTidalEnd = nNotch ? *nNotch : x.Index(on.dTime + dEjection);
    std::optional<std::size_t> nTidal;
    for (std::size_t i = nMain + 2; i < nTidalEnd && !nTidal; ++i) {
        if (x.IsMaximum(i))
            nTidal = i;
    }
    const bool bCrestFound = nTidal.has_value();
    for (std::size_t i = nMain + 2; i < nTidalEnd && !bCrestFound; ++i) {
        if (x.IsSlopeMaximum(i) && x.Slope(i) < 0 && (!nTidal || x.Slope(i) > x.Slope(*nTidal)))
            nTidal = i;
    }

    // The dicrotic wave: the first crest after the notch, or where the slope comes closest
    // to level after it.
    std::optional<std::size_t> nDicrotic;
    if (nNotch) {
        for (std::size_t i = *nNotch + 1; i < nEnd && !nDicrotic; ++i) {
            if (x.IsMaximum(i))
                nDicrotic = i;
        }
        for (std::size_t i = *nNotch + 1; i < nEnd && !nDicrotic; ++i) {
            if (x.IsSlopeMaximum(i))
                nDicrotic = i;
        }
    }

    // w: where the main wave crosses W_LEVEL of h1, between steps by straight lines.
    const double dH1 = height(nMain);
    const double dW = W_LEVEL * dH1;
    const auto crossing = [&](std::size_t nAbove, std::size_t nBelow) {
        const double a = height(nAbove) - dW;
        const double b = height(nBelow) - dW;
        return x.Time(nAbove) + (x.Time(nBelow) - x.Time(nAbove)) * a / (a - b);
    };
    std::size_t nRise = nMain;
    while (nRise > 0 && height(nRise - 1) > dW) --nRise;
    std::size_t nFall = nMain;
    while (nFall + 1 < x.Size() && height(nFall + 1) > dW) ++nFall;

    const auto sample = [&](double dTime) { return dTime * m_dRate; };
    const auto at = [&](std::size_t i) { return sample(x.Time(i)); };
    const auto whole = [&](std::size_t i) {
        return static_cast<std::uint64_t>(std::lround(at(i)));
    };
    SimBeatTruth t;
    t.nBeat = on.beat.nIndex;
    t.bEctopic = on.beat.bEctopic;
    t.dOnset = sample(on.dTime);
    t.dFootLevel = on.dLevel;
    t.dInterval = sample(next.dTime) - t.dOnset;
    t.dPeak = at(nMain);
    t.nPeak = whole(nMain);
    t.dH1 = dH1;
    t.dWStart = nRise > 0 ? sample(crossing(nRise, nRise - 1)) : at(nRise);
    t.dWEnd = nFall + 1 < x.Size() ? sample(crossing(nFall, nFall + 1)) : at(nFall);
    if (nTidal) {
        t.dTidal = at(*nTidal);
        t.nTidal = whole(*nTidal);
        t.dH3 = height(*nTidal);
    }
    t.bNoNotch = !nNotch;
    if (nNotch) {
        t.dNotch = at(*nNotch);
        t.nNotch = whole(*nNotch);
        t.dH4 = height(*nNotch);
    }
    if (nDicrotic) {
        t.dDicrotic = at(*nDicrotic);
        t.nDicrotic = whole(*nDicrotic);
        t.dH5 = height(*nDicrotic);
    }
    return t;
}
