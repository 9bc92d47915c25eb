// What the analysis costs per measurement, over a simulated pulse at the rates the sensor
// sends: the window and a recording both pay it once per sample.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "PulseAnalyzer.h"
#include "PulseSummary.h"
#include "SimPulse.h"

namespace {

// Five minutes of pulse, made once: the benchmark times the analysis, not the simulator.
std::vector<SimSample> Samples(double dHeartRate, double dSampleRate) {
    SimPulseSettings settings;
    settings.dHeartRate = dHeartRate;
    settings.dSampleRate = dSampleRate;
    settings.rhythm = SimRhythm::Irregular;
    settings.dNoise = 10;
    SimPulse sim(settings);
    std::vector<SimSample> out(static_cast<std::size_t>(300 * dSampleRate));
    for (SimSample& s : out) s = sim.Next();
    return out;
}

void BM_AnalysePerSample(benchmark::State& state) {
    const double dSampleRate = static_cast<double>(state.range(0));
    const double dHeartRate = static_cast<double>(state.range(1));
    const std::vector<SimSample> samples = Samples(dHeartRate, dSampleRate);
    for (auto _ : state) {
        PulseAnalyzer analyzer;
        long nBeats = 0;
        for (std::size_t n = 0; n < samples.size(); ++n) {
            const PulseEvents events = analyzer.Push(static_cast<double>(n / 4 * 4) / dSampleRate,
                                                     samples[n].wPressure, samples[n].wSample);
            nBeats += events.beat ? 1 : 0;
        }
        benchmark::DoNotOptimize(nBeats);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(samples.size()));
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations() * static_cast<long>(samples.size())),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnalysePerSample)
    ->Args({250, 72})
    ->Args({250, 180})
    ->Args({1000, 72})
    ->Args({2844, 120})
    ->Unit(benchmark::kMillisecond);

// The window asks for its figures a few times a second: one asking, over a full history.
void BM_WindowSnapshot(benchmark::State& state) {
    const std::vector<SimSample> samples = Samples(120, 250);
    PulseAnalyzer analyzer;
    for (std::size_t n = 0; n < samples.size(); ++n)
        analyzer.Push(static_cast<double>(n) / 250.0, samples[n].wPressure, samples[n].wSample);
    for (auto _ : state) {
        benchmark::DoNotOptimize(analyzer.Rhythm());
        benchmark::DoNotOptimize(analyzer.Stats());
        benchmark::DoNotOptimize(analyzer.Average());
        benchmark::DoNotOptimize(analyzer.Pressure());
        benchmark::DoNotOptimize(analyzer.RateHistory());
    }
}
BENCHMARK(BM_WindowSnapshot)->Unit(benchmark::kMicrosecond);

// The pressure curve the window draws, over the most beats it keeps (an hour's), swept.
void BM_PressureCurve(benchmark::State& state) {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 4000; ++i) {
        const double p = 500 + 2500 * std::abs(std::fmod(i / 400.0, 2.0) - 1.0);
        points.emplace_back(p, 1000 * std::exp(-std::pow((p - 2100) / 600, 2)) + (i * 37 % 50));
    }
    for (auto _ : state) benchmark::DoNotOptimize(BinPressure(points));
}
BENCHMARK(BM_PressureCurve)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
