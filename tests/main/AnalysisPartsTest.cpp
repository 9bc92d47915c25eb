// The analysis window's parts alone, offscreen: its plots painted from hand-made beats and
// curves (the best pressure's mark, w between the analysis's own crossings, a missing notch,
// the pressure curve's spread), and where the window opens for a given screen.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AnalysisColors.h"
#include "AnalysisPlacement.h"
#include "AnalysisPlots.h"
#include "BeatMarks.h"
#include "PlotFrame.h"

namespace {

// The columns a colour covers in a render of the widget.
std::set<int> ColumnsOf(QWidget& widget, const QColor& color) {
    QImage image(widget.size(), QImage::Format_RGB32);
    widget.render(&image);
    std::set<int> columns;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == color.rgb())
                columns.insert(x);
    return columns;
}

TEST(AnalysisWindow, BestPressureIsMarkedWhereItLies) {
    CPressurePlot plot;
    plot.resize(420, 260);
    PressureCurve curve;
    curve.bSwept = true;
    curve.dLow = 0;
    curve.dHigh = 1000;
    curve.nBeats = 50;
    for (int i = 0; i < 10; ++i) {
        const double h1 = 300 + 50.0 * (5 - std::abs(i - 5));
        curve.points.push_back({i * 100.0 + 50, h1, h1 - 10, h1 + 10, 5});
    }
    EXPECT_TRUE(ColumnsOf(plot, PLOT_BEST).empty()) << "no curve yet";

    const auto markAt = [&](std::optional<double> dBest) {
        curve.dBestPressure = dBest;
        plot.SetCurve(curve);
        const std::set<int> columns = ColumnsOf(plot, PLOT_BEST);
        // The line and its label: the line is the column the colour fills most of; here, the
        // leftmost, as the label goes to its right.
        return columns.empty() ? -1 : *columns.begin();
    };
    const int nLow = markAt(250);
    const int nHigh = markAt(750);
    ASSERT_GT(nLow, 0);
    // Half the pressure range apart: about half the plot's width.
    EXPECT_NEAR(nHigh - nLow, plot.width() / 2, plot.width() / 10);
    EXPECT_EQ(markAt(std::nullopt), -1) << "no best pressure, no mark";
}

// The pixels of one row of a render that are of a colour: its first and last column, or
// nothing.
std::optional<std::pair<int, int>> RunOn(const QImage& image, int y, const QColor& color) {
    std::optional<std::pair<int, int>> run;
    for (int x = 0; y >= 0 && y < image.height() && x < image.width(); ++x)
        if (image.pixel(x, y) == color.rgb())
            run = std::make_pair(run ? run->first : x, x);
    return run;
}

QImage Render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_RGB32);
    widget.render(&image);
    return image;
}

// A triangle of a beat: up to its peak at sample 40 of 200, down to the end; the points and
// w's crossings are the analysis's, put where a second measurement of the curve would not
// put them.
AverageBeat TriangleBeat(bool bNoNotch) {
    AverageBeat beat;
    beat.dSampleRate = 200;
    beat.nBeats = 10;
    for (int i = 0; i < 200; ++i)
        beat.values.push_back(i <= 40 ? 30.0 * i : 1200.0 - 1200.0 * (i - 40) / 159);
    beat.points.dPeak = 40;
    beat.points.dTidal = 60;
    beat.points.dWStart = 20;  // the rise crosses two thirds of h1 at 26.7
    beat.points.dWEnd = 90;
    beat.params[PARAM_H1] = 1200;
    beat.points.bNoNotch = bNoNotch;
    if (!bNoNotch) {
        beat.points.dNotch = 110;
        beat.points.dDicrotic = 130;
    }
    return beat;
}

TEST(AnalysisWindow, AverageBeatIsMarkedWhereTheAnalysisFoundItsPoints) {
    CAverageBeatPlot plot;
    plot.resize(420, 300);
    const auto frameOf = [&](const AverageBeat& beat) {
        const std::optional<BeatMarks> marks = MarkBeat(beat);
        PlotFrame frame(plot.rect(), plot.font());
        frame.SetRanges(0, marks->dEnd, marks->dLow, marks->dHigh);
        return std::make_pair(frame, *marks);
    };
    const struct {
        const char* name;
        bool bNoNotch;
    } rows[] = {{"with its notch", false}, {"without a notch", true}};
    const std::vector<SpanMark> withNotch = MarkBeat(TriangleBeat(false))->spans;
    const auto t4 = std::find_if(withNotch.begin(), withNotch.end(),
                                 [](const SpanMark& m) { return m.pszLabel == std::string("t4"); });
    ASSERT_NE(t4, withNotch.end());
    const double dNotchRow = t4->dLevel;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const AverageBeat beat = TriangleBeat(row.bNoNotch);
        plot.SetBeat(beat);
        const QImage image = Render(plot);
        const auto [frame, marks] = frameOf(beat);
        // w at two thirds of h1, from the analysis's crossing to the other.
        const auto w = RunOn(image, frame.Y(W_FRACTION * 1200), PLOT_POINT);
        ASSERT_TRUE(w);
        EXPECT_NEAR(w->first, frame.X(20 / 200.0), 1);
        EXPECT_NEAR(w->second, frame.X(90 / 200.0), 1);
        // t4 and t5 under t1, only where there is a notch; the row they take with one.
        EXPECT_EQ(RunOn(image, frame.Y(dNotchRow), PLOT_POINT).has_value(), !row.bNoNotch);
        EXPECT_EQ(marks.noNotchAt.has_value(), row.bNoNotch);
    }

    // No pulse: no beat drawn, whatever average is left.
    plot.SetBeat(TriangleBeat(false), true);
    EXPECT_TRUE(ColumnsOf(plot, PLOT_TRACE).empty());
}

TEST(AnalysisWindow, PressureCurveIsDrawnWithItsSpreadOnceTheRangeIsSwept) {
    CPressurePlot plot;
    plot.resize(420, 260);
    PressureCurve curve;
    curve.dLow = 500;
    curve.dHigh = 3000;
    curve.nBeats = 120;
    curve.bSwept = true;
    curve.dBestPressure = 2100;
    // The spread narrow at low pressure, wide at high.
    for (int i = 0; i <= 10; ++i) {
        const double p = 500 + 250.0 * i, h1 = 800 + 0.0002 * (p - 500) * (p - 500);
        curve.points.push_back({p, h1, h1 - 10 - 30 * i, h1 + 10 + 30 * i, 10});
    }
    plot.SetCurve(curve);
    QImage image = Render(plot);
    const auto bandRows = [&](int x) {
        int nRows = 0;
        for (int y = 0; y < image.height(); ++y)
            nRows += image.pixel(x, y) == PLOT_BAND.rgb() || image.pixel(x, y) == PLOT_TRACE.rgb();
        return nRows;
    };
    const std::set<int> band = ColumnsOf(plot, PLOT_BAND);
    ASSERT_FALSE(band.empty());
    const int nNarrow = bandRows(*band.begin() + 3), nWide = bandRows(*band.rbegin() - 3);
    EXPECT_GT(nWide, 3 * nNarrow) << nNarrow << " rows at the low end, " << nWide << " at the high";
    EXPECT_FALSE(ColumnsOf(plot, PLOT_BEST).empty());

    // A steady pressure: no curve and no best pressure, even if some were handed over.
    curve.dLow = 1000;
    curve.dHigh = 1100;
    curve.bSwept = false;
    plot.SetCurve(curve);
    for (const QColor& color : {PLOT_BAND, PLOT_TRACE, PLOT_BEST})
        EXPECT_TRUE(ColumnsOf(plot, color).empty()) << qPrintable(color.name());
}

// Where the window opens, from the screen's available geometry, the main window's frame and
// the saved frame. The main window is 1022 x 588 with its frame; its column of controls starts
// 812 px from its left; the window would be 908 x 712 and can be no smaller than 710 x 650.
TEST(AnalysisPlacement, OpensOnTheScreenClearOfTheControlsAndASavedPlaceIsFittedToIt) {
    const QSize MAIN(1022, 588);
    constexpr int CONTROLS = 812;
    const auto mainAt = [&](int x, int y) { return QRect(QPoint(x, y), MAIN); };
    const struct {
        const char* name;
        QRect rcAvailable;
        QRect rcMain;
        std::optional<QRect> saved;
        QRect expected;
        bool bClear;  // the controls stay uncovered
    } rows[] = {
        {"1280 x 800, the main window centred: over the waveform's older part",
         {0, 0, 1280, 800},
         mainAt(129, 106),
         std::nullopt,
         {0, 88, 741, 712},
         true},
        {"1280 x 800, the main window at the left: over the whole waveform",
         {0, 0, 1280, 800},
         mainAt(0, 0),
         std::nullopt,
         {0, 0, 812, 712},
         true},
        {"1366 x 768 under a panel, the main window centred",
         {0, 28, 1366, 740},
         mainAt(172, 104),
         std::nullopt,
         {0, 56, 784, 712},
         true},
        {"1920 x 1080: beside the main window, to its right",
         {0, 0, 1920, 1080},
         mainAt(100, 100),
         std::nullopt,
         {1122, 100, 798, 712},
         true},
        {"1920 x 1080, the main window at the right: to its left",
         {0, 0, 1920, 1080},
         mainAt(898, 300),
         std::nullopt,
         {0, 300, 898, 712},
         true},
        {"a screen too small for both: on it, from its left",
         {0, 0, 800, 600},
         mainAt(0, 0),
         std::nullopt,
         {0, 0, 800, 600},
         false},
        {"a saved place that fits stays",
         {0, 0, 1280, 800},
         mainAt(129, 106),
         QRect(100, 50, 800, 650),
         {100, 50, 800, 650},
         false},
        {"saved on a larger screen: shrunk and moved onto this one",
         {0, 0, 1280, 800},
         mainAt(129, 106),
         QRect(1500, 900, 1400, 900),
         {0, 0, 1280, 800},
         false},
        {"saved half off the left edge: moved onto the screen",
         {0, 0, 1280, 800},
         mainAt(129, 106),
         QRect(-400, 100, 800, 650),
         {0, 100, 800, 650},
         false},
        {"saved smaller than its contents allow: grown to them",
         {0, 0, 1280, 800},
         mainAt(129, 106),
         QRect(1000, 500, 300, 200),
         {570, 150, 710, 650},
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AnalysisPlacement place;
        place.rcAvailable = row.rcAvailable;
        place.rcMain = row.rcMain;
        place.rcControls =
            QRect(QPoint(row.rcMain.left() + CONTROLS, row.rcMain.top()), row.rcMain.bottomRight());
        place.nNewest = 200;
        place.saved = row.saved;
        place.preferred = QSize(908, 712);
        place.least = QSize(710, 650);
        const QRect rc = PlaceAnalysisWindow(place);
        EXPECT_EQ(rc, row.expected);
        EXPECT_TRUE(row.rcAvailable.contains(rc)) << "off the screen";
        if (row.bClear) {
            EXPECT_FALSE(rc.intersects(place.rcControls)) << "over the controls";
        }
    }
}

}  // namespace
