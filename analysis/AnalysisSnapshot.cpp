#include "AnalysisSnapshot.h"

#include <algorithm>

AnalysisSnapshot TakeSnapshot(const PulseAnalyzer& analyzer, long nRun) {
    AnalysisSnapshot snap;
    snap.nRun = nRun;
    snap.nBeats = analyzer.BeatCount();
    snap.dRate = analyzer.Rate();
    const double dNow = analyzer.Now();
    if (const std::optional<double> dAccepted = analyzer.LastAcceptedTime())
        snap.dSinceAccepted = std::max(dNow - *dAccepted, 0.0);
    const SampleClock& clock = analyzer.Clock();
    snap.dSampleRate = clock.Rate();
    snap.bRateFixed = clock.IsFixed();
    snap.bRateMeasured = clock.HasRate();
    if (snap.dSampleRate > 0)
        snap.dAnalysed = static_cast<double>(analyzer.SampleCount()) / snap.dSampleRate;
    snap.rhythm = analyzer.Rhythm();
    snap.lastBeat = analyzer.LastBeat();
    snap.stats = analyzer.Stats();
    snap.average = analyzer.Average();
    snap.pressure = analyzer.Pressure();
    for (const auto& [dTime, dRate] : analyzer.RateHistory())
        snap.rateHistory.emplace_back(dTime - dNow, dRate);
    return snap;
}
