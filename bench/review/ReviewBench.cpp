// The review's figures on a take of an hour at 250 a second: the window opened and drawn with
// its beats file, in time and resident memory; without one, drawn at once and the analysis done
// on its worker; and the CPU of each frame while scrolling and zooming at every zoom.
//   korvell_bench_review [--seconds S]        makes the take, then runs each part in a process
//                                             of its own and prints the figures
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "BeatsCsv.h"
#include "CReviewWnd.h"
#include "TakeFixture.h"

namespace {

double Now() {
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

double CpuNow() {
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

long PeakResidentMb() {
    rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024;
}

// Opens the take in the window and waits for it to be drawn (and analysed, without a beats
// file): "open_s drawn_s analysed_s peak_mb".
int OpenPart(const QString& strCsv) {
    const double t0 = Now();
    CReviewWnd wnd;
    wnd.resize(1280, 760);
    wnd.show();
    if (!QTest::qWaitForWindowExposed(&wnd) || !wnd.Open(strCsv))
        return 1;
    wnd.repaint();
    const double dDrawn = Now() - t0;
    if (!QTest::qWaitFor([&] { return !wnd.IsAnalysing(); }, 60000))
        return 1;
    wnd.repaint();
    const double dDone = Now() - t0;
    std::printf("%.3f %.3f %ld %zu\n", dDrawn, dDone, PeakResidentMb(),
                wnd.Session()->Beats().size());
    return 0;
}

// One frame as the program makes it: the window marks what the new viewport changes (trace,
// pressure, overview, scroll bar) and the toolkit repaints just that on its next turn.
void Frame(CReviewWnd& wnd) {
    wnd.ShowView();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The CPU of each frame while scrolling and zooming, at every zoom from the whole take down to
// single samples: the worst frame and the mean, milliseconds.
int FramePart(const QString& strCsv) {
    CReviewWnd wnd;
    wnd.resize(1280, 760);
    wnd.show();
    if (!QTest::qWaitForWindowExposed(&wnd) || !wnd.Open(strCsv) || !QTest::qWaitFor([&] { return !wnd.IsAnalysing(); }, 60000))
        return 1;
    TraceViewport& view = wnd.View();
    const double dRate = 250;
    const struct {
        const char* pszName;
        double dSpanS;
    } zooms[] = {{"whole take", 1e9}, {"10 min", 600}, {"1 min", 60},
                 {"10 s", 10},        {"1 s", 1},      {"single samples", 0}};
    std::printf("%-16s %10s %10s %10s %10s\n", "zoom", "scroll_ms", "worst_ms", "zoom_ms",
                "worst_ms");
    for (const auto& z : zooms) {
        view.ShowWhole();
        if (z.dSpanS < 1e8)
            view.SetSpan(z.dSpanS * dRate);
        view.SetFirst(static_cast<double>(view.Count()) / 3);
        wnd.ShowView();
        wnd.repaint();
        std::vector<double> scroll, zoom;
        for (int i = 0; i < 100; ++i) {
            const double c0 = CpuNow();
            view.ScrollBy(view.Span() / 25 * (i % 50 < 25 ? 1 : -1));
            Frame(wnd);
            scroll.push_back((CpuNow() - c0) * 1000);
        }
        for (int i = 0; i < 20; ++i) {
            const double dSpan = view.Span();
            const double c0 = CpuNow();
            view.ZoomAbout(i % 2 == 0 ? 1.25 : 0.8, view.Width() / 3.0);
            Frame(wnd);
            zoom.push_back((CpuNow() - c0) * 1000);
            view.SetSpan(dSpan);
        }
        auto mean = [](const std::vector<double>& v) {
            double s = 0;
            for (double d : v) s += d;
            return s / v.size();
        };
        std::printf("%-16s %10.2f %10.2f %10.2f %10.2f\n", z.pszName, mean(scroll),
                    *std::max_element(scroll.begin(), scroll.end()), mean(zoom),
                    *std::max_element(zoom.begin(), zoom.end()));
    }
    return 0;
}

QString RunPart(const QString& strMode, const QString& strCsv) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {strMode, strCsv});
    child.waitForFinished(300000);
    return QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--open"))
        return OpenPart(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("--frames"))
        return FramePart(args[2]);
    double dSeconds = 3600;
    if (args.size() == 3 && args[1] == QLatin1String("--seconds"))
        dSeconds = args[2].toDouble();

    QTemporaryDir tmp;
    const QString withBeats = tmp.filePath(QStringLiteral("hour.csv"));
    const QString without = tmp.filePath(QStringLiteral("hour-plain.csv"));
    std::string strError;
    TakeOptions options{dSeconds, {}, true};
    if (!WriteTake(withBeats.toStdString(), options, strError))
        return std::fprintf(stderr, "%s\n", strError.c_str()), 1;
    QFile::copy(withBeats, without);
    std::printf("take: %.0f s at 250/s\n", dSeconds);
    std::printf("%-22s %8s %11s %8s %7s\n", "", "drawn_s", "analysed_s", "peak_mb", "beats");
    for (const auto& [name, path] : {std::pair{"with its beats file", withBeats},
                                     std::pair{"without a beats file", without}}) {
        const QStringList f = RunPart(QStringLiteral("--open"), path).split(u' ');
        if (f.size() == 4)
            std::printf("%-22s %8s %11s %8s %7s\n", name, qPrintable(f[0]), qPrintable(f[1]),
                        qPrintable(f[2]), qPrintable(f[3]));
    }
    std::printf("\nCPU of a frame (what it repaints: trace, pressure, overview, scroll bar):\n%s\n",
                qPrintable(RunPart(QStringLiteral("--frames"), withBeats)));
    return 0;
}
