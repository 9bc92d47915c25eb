#include "PulseRun.h"

#include <algorithm>
#include <cmath>

double InFours(std::int64_t n, double dPeriod) {
    // Integer division gives four samples the arrival of their last, plus 2 ms: at 250/s samples 4
    // to 7 all arrive at 7 * 0.004 + 0.002 = 0.030 s.
    return static_cast<double>((n / 4) * 4 + 3) * dPeriod + 0.002;
}

PulseRun RunPulse(const SimPulseSettings& settings, double dSeconds, double dFixedRate,
                  const ArrivalFn& arrival) {
    PulseRun run;
    SimPulse sim(settings);
    PulseAnalyzer analyzer({dFixedRate});
    const double dPeriod = 1.0 / settings.dSampleRate;
    const auto nSamples = static_cast<std::int64_t>(dSeconds * settings.dSampleRate);
    for (std::int64_t n = 0; n < nSamples; ++n) {
        const SimSample s = sim.Next();
        const double dArrival = arrival(n, dPeriod);
        if (dArrival < 0)
            continue;  // never delivered
        const PulseEvents events = analyzer.Push(dArrival, s.wPressure, s.wSample);
        if (events.nOnset)
            run.onsetLatency.push_back(static_cast<double>(n - *events.nOnset) * dPeriod);
        if (events.beat)
            run.beats.push_back(*events.beat);
        while (auto truth = sim.TakeTruth()) run.truth.push_back(*truth);
    }
    if (const PulseEvents last = analyzer.Finish(); last.beat)
        run.beats.push_back(*last.beat);
    run.dSeconds = dSeconds;
    run.pressure = analyzer.Pressure();
    run.finalRate = analyzer.Rate();
    return run;
}

TruthMatch MatchTruth(const PulseRun& run, double dSampleRate, double dSkipSeconds) {
    TruthMatch match;
    std::vector<bool> used(run.beats.size(), false);
    for (const SimBeatTruth& truth : run.truth) {
        const double dTrue = truth.dOnset / dSampleRate;
        // The last beats close only once the next onset is found, after the run ended.
        const double dNextTrue = (truth.dOnset + truth.dInterval) / dSampleRate;
        if (dTrue < dSkipSeconds || dNextTrue > run.dSeconds - 0.5)
            continue;
        ++match.nTruth;
        // The nearest beat not yet taken wins, so one found beat cannot count for two true ones.
        std::optional<std::size_t> best;
        for (std::size_t i = 0; i < run.beats.size(); ++i) {
            const double d = std::abs(run.beats[i].dOnsetSample / dSampleRate - dTrue);
            if (d < 0.1 && !used[i] &&
                (!best || d < std::abs(run.beats[*best].dOnsetSample / dSampleRate - dTrue)))
                best = i;
        }
        if (!best)
            continue;
        used[*best] = true;
        ++match.nFound;
        match.onsetErrors.push_back(std::abs(run.beats[*best].dOnsetSample / dSampleRate - dTrue));
        match.pairs.emplace_back(&run.beats[*best], &truth);
    }
    for (std::size_t i = 0; i < run.beats.size(); ++i)
        if (!used[i] && run.beats[i].IsAccepted() &&
            run.beats[i].dOnsetSample / dSampleRate >= dSkipSeconds &&
            run.beats[i].dEndSample / dSampleRate <= run.dSeconds - 0.5)
            ++match.nFalse;
    return match;
}

double Quantile(std::vector<double> values, double q) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Takes the nearest rank without interpolating: 200 values at q = 0.95 give 189.05 + 0.5, so
    // index 189; q = 1 gives the largest.
    const auto k = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(k, values.size() - 1)];
}
