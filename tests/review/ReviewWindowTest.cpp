// The review window offscreen: the trace's marks painted where the beats file puts them at a
// few zooms, the overview's marked part where the trace is, flagged beats banded and named on
// hover, corrections made with keys and clicks and read back from the files, closing with
// unsaved corrections asking first, and two takes compared.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHelpEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "BeatsCsv.h"
#include "CCompareWnd.h"
#include "CLinePlot.h"
#include "CReviewWnd.h"
#include "CTakeStrips.h"
#include "CTraceView.h"
#include "MessageBox.h"
#include "ReviewColors.h"
#include "ReviewFiles.h"
#include "TakeFixture.h"
#include "TracePainting.h"
#include "UiLanguage.h"
#include "WaitFor.h"

namespace {

constexpr double RATE = 250;
constexpr int WAIT_MS = 10000;

using CsvTable = std::vector<std::map<std::string, std::string>>;

// A CSV's rows under its column line, read plainly: not by the program's own reader.
CsvTable ReadCsv(const std::string& strPath) {
    CsvTable rows;
    std::ifstream in(strPath);
    std::string line;
    std::vector<std::string> columns;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f;
        std::size_t a = 0;
        for (std::size_t b; (b = line.find(',', a)) != std::string::npos; a = b + 1)
            f.push_back(line.substr(a, b - a));
        f.push_back(line.substr(a));
        if (columns.empty()) {
            columns = f;
            continue;
        }
        std::map<std::string, std::string> row;
        for (std::size_t i = 0; i < columns.size() && i < f.size(); ++i) row[columns[i]] = f[i];
        rows.push_back(row);
    }
    return rows;
}

// Whether colour stands within a pixel of (x, y).
bool ColourNear(const QImage& image, QPoint at, const QColor& colour) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (image.rect().contains(p) && image.pixelColor(p) == colour)
                return true;
        }
    return false;
}

class ReviewWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_tmp.isValid());
        m_strCsv = m_tmp.filePath("take.csv").toStdString();
        SetMessageBoxInterceptor([this](const MessageBoxCall& call) { m_boxes.push_back(call.text); });
        SetQuestionInterceptor([this](const MessageBoxCall& call) {
            m_boxes.push_back(call.text);
            return m_answer;
        });
    }
    void TearDown() override {
        m_wnd.reset();
        SetMessageBoxInterceptor({});
        SetQuestionInterceptor({});
    }
    void Make(const TakeOptions& options = TakeOptions{60, {}, true}) {
        std::string strError;
        ASSERT_TRUE(WriteTake(m_strCsv, options, strError)) << strError;
    }
    void Show() {
        m_wnd = std::make_unique<CReviewWnd>();
        m_wnd->resize(1200, 720);
        m_wnd->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_wnd.get()));
        ASSERT_TRUE(m_wnd->Open(QString::fromStdString(m_strCsv)));
        ASSERT_EVENTUALLY(!m_wnd->IsAnalysing() && !m_wnd->Session()->Beats().empty(), WAIT_MS);
        m_wnd->setFocus();
    }
    CTraceView* Trace() { return m_wnd->Trace(); }
    // The pixel of a time on the trace, from the view's public mapping: the take's samples are
    // 1/RATE apart from 0, so a time's sample index is t x RATE.
    int XOf(double t) {
        return Trace()->PlotRect().left() +
               static_cast<int>(std::lround(m_wnd->View().XOf(t * RATE)));
    }
    void Key(int nKey, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(m_wnd.get(), static_cast<Qt::Key>(nKey), mods);
    }
    void Show(double dFirstS, double dSpanS) {
        m_wnd->View().SetSpan(dSpanS * RATE);
        m_wnd->View().SetFirst(dFirstS * RATE);
        m_wnd->ShowView();
    }

    QTemporaryDir m_tmp;
    std::string m_strCsv;
    std::unique_ptr<CReviewWnd> m_wnd;
    std::vector<QString> m_boxes;
    MsgAnswer m_answer = MsgAnswer::Cancel;
};

TEST_F(ReviewWindowTest, MarksStandWhereTheBeatsFileAtEachZoomAndTheOverviewMarksTheTrace) {
    Make();
    Show();
    const CsvTable beats = ReadCsv(BeatsPathFor(m_strCsv));
    const CsvTable rows = ReadCsv(m_strCsv);
    ASSERT_GT(beats.size(), 40u);
    const struct {
        const char* pszName;
        double dFirst, dSpan;
    } zooms[] = {{"ten seconds", 20, 10}, {"three seconds", 31, 3}, {"one beat", 40, 1.2}};
    const std::pair<const char*, BeatPoint> points[] = {
        {"onset_s", POINT_FOOT}, {"peak_s", POINT_PEAK}, {"notch_s", POINT_NOTCH},
        {"dicrotic_s", POINT_DICROTIC}, {"tidal_s", POINT_TIDAL}};
    for (const auto& zoom : zooms) {
        SCOPED_TRACE(zoom.pszName);
        Show(zoom.dFirst, zoom.dSpan);
        const QImage image = Trace()->grab().toImage();
        double dLow = 0, dHigh = 1;
        Trace()->ShownValues(dLow, dHigh);
        int nChecked = 0;
        for (const auto& beat : beats) {
            for (const auto& [column, point] : points) {
                if (!beat.count(column) || beat.at(column).empty())
                    continue;
                const double t = std::stod(beat.at(column));
                if (t < zoom.dFirst + 0.05 || t > zoom.dFirst + zoom.dSpan - 0.05)
                    continue;
                // The file gives times to the millisecond, a quarter of a sample: a point it
                // puts near halfway between two samples may stand on either.
                const auto rowAt = [&](long k) {
                    const double v =
                        std::stod(rows.at(static_cast<std::size_t>(k)).at("sample"));
                    return RowOf(Trace()->PlotRect(), dLow, dHigh, v);
                };
                const long k = std::lround(t * RATE);
                const double dOff = t * RATE - std::floor(t * RATE);
                const long kOther = std::abs(dOff - 0.5) <= 0.125
                                        ? static_cast<long>(std::floor(t * RATE)) +
                                              (k == static_cast<long>(std::floor(t * RATE)) ? 1 : 0)
                                        : k;
                const QPoint at(XOf(t), rowAt(k));
                EXPECT_TRUE(ColourNear(image, at, PointColor(point)) ||
                            ColourNear(image, QPoint(at.x(), rowAt(kOther)), PointColor(point)))
                    << column << " at " << t << " s, pixel " << at.x() << "," << at.y();
                ++nChecked;
            }
        }
        EXPECT_GT(nChecked, 2);

        // The overview's marked part spans the times at the trace's two edges.
        const QImage overview = m_wnd->Overview()->grab().toImage();
        const QRect plot = m_wnd->Overview()->PlotRect();
        const double dWhole = (rows.size() - 1) / RATE;
        const int a = plot.left() + static_cast<int>(zoom.dFirst / dWhole * plot.width());
        const int b = plot.left() +
                      static_cast<int>((zoom.dFirst + zoom.dSpan) / dWhole * plot.width());
        const int y = plot.top() + 1;
        EXPECT_EQ(overview.pixelColor((a + b) / 2, y), REVIEW_SHOWN);
        EXPECT_EQ(overview.pixelColor((a + b) / 2, plot.top()), REVIEW_SELECTED) << "its frame";
        EXPECT_EQ(overview.pixelColor(a - 3, y), REVIEW_BACKGROUND);
        EXPECT_EQ(overview.pixelColor(b + 3, y), REVIEW_BACKGROUND);
    }
}

TEST_F(ReviewWindowTest, FlaggedBeatIsBandedInItsReasonsColourAndNamedOnHover) {
    Make();
    // The analysis's file with one beat flagged premature: the window shows what the file says.
    const std::string strBeats = BeatsPathFor(m_strCsv);
    std::ifstream in(strBeats);
    std::stringstream out;
    std::string line;
    int nRow = 0;
    std::size_t nFlags = 0;  // the flags' column, found by its name
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
        if (!line.empty() && line.back() == ',')
            fields.emplace_back();
        if (line.rfind("beat,", 0) == 0)
            nFlags = static_cast<std::size_t>(
                std::find(fields.begin(), fields.end(), "flags") - fields.begin());
        else if (!line.empty() && line[0] != '#' && ++nRow == 30 && nFlags < fields.size()) {
            fields[nFlags] = "premature";
            line.clear();
            for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + fields[i];
        }
        out << line << '\n';
    }
    in.close();
    std::ofstream(strBeats, std::ios::trunc) << out.str();
    Show();
    const auto beats = ReadCsv(strBeats);
    const double t0 = std::stod(beats[29].at("onset_s")), t1 = std::stod(beats[29].at("end_s"));
    Show(t0 - 2, 5);
    const QImage image = Trace()->grab().toImage();
    const int x = (XOf(t0) + XOf(t1)) / 2;
    int nBand = 0;
    for (int y = Trace()->PlotRect().top(); y <= Trace()->PlotRect().bottom(); ++y)
        nBand += image.pixelColor(x, y) == FlagColor(BEAT_PREMATURE) ? 1 : 0;
    EXPECT_GT(nBand, Trace()->PlotRect().height() / 2);
    EXPECT_EQ(image.pixelColor(XOf(t0) - 20, Trace()->PlotRect().bottom() - 1), REVIEW_BACKGROUND);

    QHelpEvent help(QEvent::ToolTip, QPoint(x, 40), Trace()->mapToGlobal(QPoint(x, 40)));
    QCoreApplication::sendEvent(Trace(), &help);
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("早搏"))) << QToolTip::text().toStdString();
}

TEST_F(ReviewWindowTest, AGuidedTakesLevelsShadeThePressureStrip) {
    Make();
    // The beats file with a level column, as a guided take's: light, then medium, then deep.
    const std::string strBeats = BeatsPathFor(m_strCsv);
    std::ifstream in(strBeats);
    std::stringstream out;
    std::string line;
    int nRow = 0;
    while (std::getline(in, line)) {
        if (line.rfind("beat,", 0) == 0)
            line += ",level";
        else if (!line.empty() && line[0] != '#')
            line += nRow++ < 20 ? ",light" : (nRow < 40 ? ",medium" : ",deep");
        out << line << '\n';
    }
    in.close();
    std::ofstream(strBeats, std::ios::trunc) << out.str();
    Show();
    const auto beats = ReadCsv(strBeats);
    Show(0, 60);
    auto* strip = m_wnd->findChild<CPressureStrip*>();
    ASSERT_NE(strip, nullptr);
    const QImage image = strip->grab().toImage();
    for (const auto& [nBeat, level] : {std::pair{5, "light"}, {30, "medium"}, {50, "deep"}}) {
        const double t = (std::stod(beats[static_cast<std::size_t>(nBeat)].at("onset_s")) +
                          std::stod(beats[static_cast<std::size_t>(nBeat)].at("end_s"))) / 2;
        EXPECT_EQ(image.pixelColor(XOf(t), strip->PlotRect().top() + 2), LevelColor(level))
            << level;
    }
    // And the take's figures are given at each level.
    for (const char* word : {"浮取", "中取", "沉取"})
        EXPECT_TRUE(m_wnd->SummaryText().contains(QString::fromUtf8(word)))
            << word << " in " << m_wnd->SummaryText().toStdString();
}

TEST_F(ReviewWindowTest, KeysAndClicksCorrectBeatsAndTheFilesSayWhat) {
    Make();
    Show();
    const CsvTable beats = ReadCsv(BeatsPathFor(m_strCsv));
    // A click on the 10th beat selects it; Delete rejects it.
    const double t10 = std::stod(beats[9].at("onset_s")), e10 = std::stod(beats[9].at("end_s"));
    Show(t10 - 1, 4);
    QTest::mouseClick(Trace(), Qt::LeftButton, {}, QPoint((XOf(t10) + XOf(e10)) / 2, 20));
    ASSERT_EQ(m_wnd->Selected(), 9);
    Key(Qt::Key_Delete);
    EXPECT_TRUE(m_wnd->Session()->Beats()[9].IsRejected());
    // → selects the next and keeps it in view.
    Key(Qt::Key_Right);
    EXPECT_EQ(m_wnd->Selected(), 10);
    // The peak dragged 12 samples later: h1 and t1 follow.
    const std::optional<QPoint> peak = Trace()->MarkAt(10, POINT_PEAK);
    ASSERT_TRUE(peak);
    const double dSpp = m_wnd->View().SamplesPerPixel();
    const QPoint to = *peak + QPoint(static_cast<int>(std::lround(12 / dSpp)), 0);
    QTest::mousePress(Trace(), Qt::LeftButton, {}, *peak);
    QTest::mouseMove(Trace(), *peak + QPoint(4, 0));
    QTest::mouseMove(Trace(), to);
    QTest::mouseRelease(Trace(), Qt::LeftButton, {}, to);
    EXPECT_EQ(m_wnd->Session()->Beats()[10].nMarks, REVIEW_MOVED);
    EXPECT_NEAR(*m_wnd->Session()->Beats()[10].beat.dPeak,
                std::stod(beats[10].at("peak_s")) + 12 / RATE, 1.5 / RATE);
    // Insert adds a beat whose foot is under the pointer, halfway through the beat after.
    const double t12 = std::stod(beats[12].at("onset_s")), e12 = std::stod(beats[12].at("end_s"));
    const double tAdd = (t12 + e12) / 2;
    Show(t12 - 1, 4);
    QTest::mouseMove(Trace(), QPoint(XOf(tAdd), 60));
    Key(Qt::Key_Insert);
    const int nAdded = FindBeat(m_wnd->Session()->Beats(), tAdd);
    ASSERT_GE(nAdded, 0);
    EXPECT_EQ(m_wnd->Session()->Beats()[static_cast<std::size_t>(nAdded)].nMarks, REVIEW_ADDED);
    // Undo takes the addition back, redo makes it again.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_LT(FindBeat(m_wnd->Session()->Beats(), tAdd), 0);
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_GE(FindBeat(m_wnd->Session()->Beats(), tAdd), 0);
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front().toStdString();

    const CsvTable reviewed = ReadCsv(ReviewedPathFor(m_strCsv));
    ASSERT_EQ(reviewed.size(), beats.size() + 1);
    std::map<std::string, std::string> review;
    for (const auto& row : reviewed) review[row.at("onset_s")] = row.at("review");
    EXPECT_EQ(review[beats[9].at("onset_s")], "rejected");
    EXPECT_EQ(review[beats[10].at("onset_s")], "moved");
    EXPECT_EQ(review[beats[13].at("onset_s")], "");
    const CsvTable edits = ReadCsv(EditsPathFor(m_strCsv));
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[0].at("what"), "reject");
    EXPECT_EQ(edits[1].at("what"), "move_peak");
    EXPECT_EQ(edits[2].at("what"), "add");

    // Opened again, the take shows its corrections.
    m_wnd.reset();
    Show();
    EXPECT_TRUE(m_wnd->Session()->Beats()[9].IsRejected());
    EXPECT_GE(FindBeat(m_wnd->Session()->Beats(), tAdd), 0);
}

TEST_F(ReviewWindowTest, ScrollingAndZoomingKeepWhatTheyShould) {
    Make();
    Show();
    TraceViewport& view = m_wnd->View();
    Show(10, 5);
    const double dSpan = view.Span();
    Key(Qt::Key_PageDown);
    EXPECT_NEAR(view.First(), 15 * RATE, 1);
    Key(Qt::Key_PageUp);
    EXPECT_NEAR(view.First(), 10 * RATE, 1);
    EXPECT_EQ(m_wnd->ScrollBar()->value(), static_cast<int>(std::lround(view.First())));
    // The sample under the pointer stays under it as +, - and the wheel zoom.
    const QPoint at(Trace()->PlotRect().left() + 300, 50);
    QTest::mouseMove(Trace(), at);
    const double dUnder = view.IndexAt(300);
    Key(Qt::Key_Plus);
    EXPECT_NEAR(view.Span(), dSpan / CReviewWnd::KEY_ZOOM, 1);
    EXPECT_NEAR(view.IndexAt(300), dUnder, 1);
    QWheelEvent wheel(at, Trace()->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(Trace(), &wheel);
    EXPECT_NEAR(view.IndexAt(300), dUnder, 1);
    // From single samples out to the whole take.
    for (int i = 0; i < 30; ++i) Key(Qt::Key_Plus);
    EXPECT_NEAR(view.SamplesPerPixel(), 1 / TraceViewport::MOST_PIXELS_PER_SAMPLE, 1e-9);
    for (int i = 0; i < 40; ++i) Key(Qt::Key_Minus);
    EXPECT_EQ(view.First(), 0);
    EXPECT_EQ(view.Span(), static_cast<double>(view.Count() - 1));
    // Dragged on the trace away from any mark, the trace follows the pointer.
    Show(20, 5);
    const QPoint from(Trace()->PlotRect().left() + 400, Trace()->PlotRect().bottom() - 2);
    QTest::mousePress(Trace(), Qt::LeftButton, {}, from);
    QTest::mouseMove(Trace(), from + QPoint(50, 0));
    QTest::mouseMove(Trace(), from + QPoint(100, 0));
    QTest::mouseRelease(Trace(), Qt::LeftButton, {}, from + QPoint(100, 0));
    EXPECT_NEAR(view.First(), 20 * RATE - 100 * view.SamplesPerPixel(), 1);
    // A click on the overview centres the trace there.
    COverview* overview = m_wnd->Overview();
    const QRect strip = overview->PlotRect();
    QTest::mouseClick(overview, Qt::LeftButton, {}, QPoint(strip.left() + strip.width() / 2, 10));
    EXPECT_NEAR(view.First() + view.Span() / 2, view.Count() / 2.0, view.Count() / strip.width() + 1);
    // The scroll bar moves the trace; the selected beat is brought back into view by →.
    Show(10, 5);
    m_wnd->ScrollBar()->setValue(40 * static_cast<int>(RATE));
    EXPECT_NEAR(view.First(), 40 * RATE, 1);
    m_wnd->Select(5);
    Key(Qt::Key_Right);
    const PulseBeat& b = m_wnd->Session()->Beats()[6].beat;
    EXPECT_GE(b.dOnset * RATE, view.First());
    EXPECT_LE(b.dEnd * RATE, view.First() + view.Span());
}

TEST_F(ReviewWindowTest, ClosingWithUnsavedCorrectionsAsksFirst) {
    const struct {
        const char* pszName;
        MsgAnswer answer;
        bool bClosed;
        bool bSaved;
    } rows[] = {{"cancel keeps the window", MsgAnswer::Cancel, false, false},
                {"discard closes without files", MsgAnswer::Discard, true, false},
                {"save closes with the files", MsgAnswer::Save, true, true}};
    Make();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pszName);
        QFile::remove(QString::fromStdString(EditsPathFor(m_strCsv)));
        QFile::remove(QString::fromStdString(ReviewedPathFor(m_strCsv)));
        Show();
        m_wnd->Select(4);
        Key(Qt::Key_Delete);
        m_boxes.clear();
        m_answer = row.answer;
        m_wnd->close();
        EXPECT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_wnd->isVisible(), !row.bClosed);
        EXPECT_EQ(QFile::exists(QString::fromStdString(EditsPathFor(m_strCsv))), row.bSaved);
        m_answer = MsgAnswer::Discard;
        m_wnd.reset();
    }
}

TEST_F(ReviewWindowTest, WithoutABeatsFileTheTraceComesAtOnceAndTheBeatsAfterTheAnalysis) {
    Make(TakeOptions{120, {}, false});
    m_wnd = std::make_unique<CReviewWnd>();
    m_wnd->resize(1200, 720);
    m_wnd->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_wnd.get()));
    ASSERT_TRUE(m_wnd->Open(QString::fromStdString(m_strCsv)));
    // Drawn before the analysis has given its beats: the trace is there.
    const QImage first = Trace()->grab().toImage();
    int nTrace = 0;
    for (int x = Trace()->PlotRect().left(); x < Trace()->PlotRect().right(); ++x)
        for (int y = Trace()->PlotRect().top(); y < Trace()->PlotRect().bottom(); ++y)
            nTrace += first.pixelColor(x, y) == REVIEW_TRACE ? 1 : 0;
    EXPECT_GT(nTrace, 500);
    ASSERT_EVENTUALLY(!m_wnd->IsAnalysing(), WAIT_MS);
    EXPECT_FALSE(m_wnd->Progress()->isVisible());
    EXPECT_GT(m_wnd->Session()->Beats().size(), 100u);
    // Saved, the corrections say which analysis they correct: the one run here.
    m_wnd->Select(5);
    Key(Qt::Key_Delete);
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(BeatsPathFor(m_strCsv))))
        << "the review writes no beats file of its own";
    std::ifstream reviewed(ReviewedPathFor(m_strCsv));
    std::string line;
    bool bSays = false;
    while (std::getline(reviewed, line))
        bSays = bSays || line == "# corrects the analysis run over take.csv when it was reviewed "
                                 "(no beats file)";
    EXPECT_TRUE(bSays);
    EXPECT_EQ(ReadCsv(ReviewedPathFor(m_strCsv)).at(5).at("review"), "rejected");
}

TEST_F(ReviewWindowTest, CompareShowsBothTakesAndTheirDifference) {
    const std::string strB = m_tmp.filePath("other.csv").toStdString();
    TakeOptions b{60, {}, true};
    b.pulse.dHeartRate = 90;
    Make();
    std::string strError;
    ASSERT_TRUE(WriteTake(strB, b, strError)) << strError;
    CCompareWnd wnd;
    ASSERT_TRUE(wnd.Open(QString::fromStdString(m_strCsv), QString::fromStdString(strB)));
    QTableWidget* table = wnd.Table();
    ASSERT_GT(table->rowCount(), 10);
    ASSERT_EQ(table->item(0, 0)->text(), QStringLiteral("脉率（次/分）"));
    const double a = table->item(0, 1)->text().toDouble(), rb = table->item(0, 2)->text().toDouble();
    EXPECT_NEAR(a, 72, 3);
    EXPECT_NEAR(rb, 90, 3);
    EXPECT_NEAR(table->item(0, 3)->text().toDouble(), rb - a, 0.11);
    // The averaged beats from the foot: raw, then each scaled to its own h1 tops out near 1.
    ASSERT_EQ(wnd.Beats()->GetSeries().size(), 2u);
    for (const auto& s : wnd.Beats()->GetSeries()) ASSERT_FALSE(s.points.empty());
    wnd.ScaleBox()->setChecked(true);
    for (const auto& s : wnd.Beats()->GetSeries()) {
        double dTop = 0;
        for (const QPointF& p : s.points) dTop = std::max(dTop, p.y());
        EXPECT_NEAR(dTop, 1.0, 0.05) << s.strName.toStdString();
        EXPECT_NEAR(s.points.front().x(), 0.0, 1e-9) << "aligned at the foot";
    }
}

TEST_F(ReviewWindowTest, ATakeThatCannotBeReviewedSaysWhyInOneBox) {
    Make(TakeOptions{20, {}, true});
    // A whole row, every column there, whose beat lies far past the recording's end.
    const std::string strColumns = BEATS_COLUMN_LINE;
    std::string strRow = "99,900.000,,,,900.800,0.8";
    for (std::size_t n = std::count(strColumns.begin(), strColumns.end(), ',') - 6; n > 0; --n)
        strRow += ',';
    std::ofstream(BeatsPathFor(m_strCsv), std::ios::app) << strRow << '\n';
    CReviewWnd wnd;
    EXPECT_FALSE(wnd.Open(QString::fromStdString(m_strCsv)));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].contains(QStringLiteral("past its end"))) << m_boxes[0].toStdString();
    EXPECT_TRUE(m_boxes[0].contains(QStringLiteral("take.csv")));
}

TEST_F(ReviewWindowTest, InEnglishTheWindowHoldsNoChinese) {
    Make();
    ASSERT_TRUE(InstallTranslation(UiLanguage::English));
    Show();
    m_wnd->Select(3);
    Key(Qt::Key_Delete);
    m_answer = MsgAnswer::Discard;
    CCompareWnd compare;
    ASSERT_TRUE(compare.Open(QString::fromStdString(m_strCsv), QString::fromStdString(m_strCsv)));
    QStringList table;
    for (int c = 0; c < compare.Table()->columnCount(); ++c) {
        table << compare.Table()->horizontalHeaderItem(c)->text();
        for (int r = 0; r < compare.Table()->rowCount(); ++r)
            table << compare.Table()->item(r, c)->text();
    }
    const QString texts[] = {m_wnd->windowTitle(), m_wnd->BeatText(), m_wnd->SummaryText(),
                             compare.windowTitle(), table.join(u' '),
                             compare.ScaleBox()->text()};
    InstallTranslation(UiLanguage::Chinese);
    for (const QString& text : texts) {
        EXPECT_FALSE(text.isEmpty());
        for (QChar c : text)
            ASSERT_FALSE(c.unicode() >= 0x3000 && c.unicode() < 0xA000) << text.toStdString();
    }
    EXPECT_TRUE(texts[1].contains(QStringLiteral("Review: rejected"))) << texts[1].toStdString();
}

}  // namespace
