// How long the waveform view takes to repaint in full, to take one sample, and to paint one
// paced frame.
//
//   korvell_bench_wave [--screenshot=FILE.png] [benchmark options]
//
// Runs offscreen unless a platform is chosen; --screenshot also saves the view showing
// a generated pulse waveform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CWaveView.h"
#include "PaintCounter.h"
#include "Tick.h"
#include "resource.h"

namespace {

constexpr int VIEW_WIDTH = 802;
constexpr int VIEW_HEIGHT = 511;

// A finger pulse of about 72 beats a minute (300 samples a beat): a steep systolic
// rise, a slower fall broken by the dicrotic notch and wave, then a diastolic decay,
// on a baseline drifting slowly with breathing.
WORD PulseSample(int n) {
    constexpr double PI = 3.14159265358979323846;
    constexpr int BEAT = 300;
    auto beat = [](double t) {
        auto bump = [t](double centre, double rise, double fall) {
            const double d = (t - centre) / (t < centre ? rise : fall);
            return std::exp(-d * d);
        };
        return bump(0.16, 0.045, 0.11) + 0.3 * bump(0.42, 0.04, 0.08) +
               0.22 * bump(0.16, 0.045, 0.5);
    };
    // The tail of the previous beat runs on under this one, so beats join smoothly.
    const double t = static_cast<double>(n % BEAT) / BEAT;
    const double drift = 80.0 * std::sin(2.0 * PI * n / 1900.0);
    return static_cast<WORD>(800.0 + drift + 1800.0 * (beat(t) + beat(t + 1.0)));
}

struct ViewUnderTest {
    explicit ViewUnderTest(int nZoomOutsX) {
        parent.resize(VIEW_WIDTH, VIEW_HEIGHT);
        // X alone: each zoom-out narrows the samples, 10 of them reach 6,800 across.
        view.OnZoomX();
        view.OnZoomY();
        for (int i = 0; i < nZoomOutsX; ++i) view.OnZoomOut();
        view.Create(&parent, QRect(0, 0, VIEW_WIDTH, VIEW_HEIGHT), IDC_WAVE_VIEW);
        view.OnModeScroll();
        for (int n = 0; n < view.GetCapacity() + 123; ++n) view.AddSample(PulseSample(n));
    }

    QWidget parent;
    CWaveView view;
};

void BM_FullRepaint(benchmark::State& state) {
    ViewUnderTest under(static_cast<int>(state.range(0)));
    QImage image(VIEW_WIDTH, VIEW_HEIGHT, QImage::Format_RGB32);
    for (auto _ : state) {
        under.view.render(&image);
        benchmark::ClobberMemory();
    }
    state.counters["samples"] = under.view.GetCapacity();
}
// 0 zoom-outs: X 60, 1,336 samples; 10: X 10, 6,800 samples.
BENCHMARK(BM_FullRepaint)->Arg(0)->Arg(10)->Unit(benchmark::kMicrosecond);

// Arg 1 shows the view, so every sample also pays for its repaint request; the
// requests merge into one pending region until the event loop next runs.
template <bool SCROLL>
void BM_AddSample(benchmark::State& state) {
    ViewUnderTest under(0);
    if (!SCROLL)
        under.view.OnModePage();
    if (state.range(0) != 0)
        under.parent.show();
    WORD wWave[1024];
    for (int n = 0; n < 1024; ++n) wWave[n] = PulseSample(n);
    int n = 0;
    for (auto _ : state) under.view.AddSample(wWave[n++ & 1023]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddSample<false>)->Name("BM_AddSample/page")->Arg(0)->Arg(1);
BENCHMARK(BM_AddSample<true>)->Name("BM_AddSample/scroll")->Arg(0)->Arg(1);

// One paced frame at the line rate (47 samples, 16.5 ms of 2,844 a second) in a shown window,
// painted and flushed. At the default zoom a scrolling frame cannot move the pixels shown, so
// it paints the rows of the old and the new trace; a page-flip frame paints the strip of its
// new samples, where the trace crosses it.
template <bool SCROLL>
void BM_Frame(benchmark::State& state) {
    DWORD dwNow = 1000;
    SetTickSource([&dwNow] { return dwNow; });
    {
        ViewUnderTest under(0);
        if (!SCROLL)
            under.view.OnModePage();
        under.parent.show();
        QCoreApplication::processEvents();
        under.view.SetRepaintInterval(std::chrono::milliseconds(16));
        PaintCounter paints(&under.view);
        int n = 0;
        for (auto _ : state) {
            dwNow += 17;
            for (int i = 0; i < 47; ++i) under.view.AddSample(PulseSample(n++));
            under.view.EndOfSamples();
        }
        // A frame that was not painted would make the figure meaningless.
        if (paints.m_nPaints < state.iterations())
            state.SkipWithError("frames went unpainted");
    }
    SetTickSource({});
}
BENCHMARK(BM_Frame<false>)->Name("BM_PageFrame")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame<true>)->Name("BM_ScrollFrame")->Unit(benchmark::kMicrosecond);

bool SaveScreenshot(const char* pszFile) {
    QWidget parent;
    parent.resize(VIEW_WIDTH, VIEW_HEIGHT);
    CWaveView view;
    view.Create(&parent, QRect(0, 0, VIEW_WIDTH, VIEW_HEIGHT), IDC_WAVE_VIEW);
    // Scrolling, past one full width: the whole trace, oldest sample at the left edge.
    view.OnModeScroll();
    for (int n = 0; n < view.GetCapacity() * 3 / 2; ++n) view.AddSample(PulseSample(n));
    return view.grab().save(QString::fromLocal8Bit(pszFile), "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    const char* const SCREENSHOT = "--screenshot=";
    int nArgs = 0;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], SCREENSHOT, std::strlen(SCREENSHOT)) == 0) {
            if (!SaveScreenshot(argv[i] + std::strlen(SCREENSHOT)))
                return 1;
            continue;
        }
        argv[nArgs++] = argv[i];
    }
    argc = nArgs;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
