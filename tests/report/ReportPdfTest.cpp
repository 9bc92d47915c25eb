// A report of a simulator recording as readers we did not write see it: pdftotext finds the
// header, the parameters and the values the analysis computed in both languages, pdffonts
// shows the CJK font embedded, pdftoppm renders every page, and the rendered first page shows
// the strip's trace where the samples put it.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <memory>

#include "KorvellVersion.h"
#include "PulseReport.h"
#include "PulseSummary.h"
#include "QStringPrinter.h"
#include "ReportFixture.h"
#include "ReportLayout.h"
#include "ReportStrip.h"

namespace {

constexpr double MM_PER_INCH = 25.4;

// Beats early every few, and the hold-down pressure swept: flagged beats for further pages and
// a pressure curve with its best pressure.
SimPulseSettings Observation() {
    // At 72 beats a minute the 120 s observation holds roughly 144 beats, enough for the early
    // ones to fill pages after the first. The sample rate of 250 must agree with the "250.0 Hz"
    // that SharedTexts looks for.
    SimPulseSettings s;
    s.dHeartRate = 72;
    s.dSampleRate = 250;
    s.rhythm = SimRhythm::Ectopic;
    s.nEctopicEvery = 8;
    s.sweep = SimPressureSweep{200, 2000, 60, std::nullopt};
    return s;
}
constexpr double OBSERVATION_S = 120;

// The recording, its analysis and the two PDFs are made once for the whole suite, because each
// takes a run of the program or of the analysis. Tests only read them; what they render goes into
// the same directory under a prefix of its own.
class PulseReportPdf : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_dir->isValid());
        const QString csv = s_dir->filePath(QStringLiteral("observation.csv"));
        WriteSimRecording(csv.toStdString(), Observation(), OBSERVATION_S);
        // The expected values come from the same file the program is given, so a difference
        // between page and analysis cannot be blamed on the input.
        s_input = std::make_unique<ReportInput>(AnalyseCsv(csv.toStdString()));
        // Chinese by default: the name beside the recording.
        const ToolRun zh = RunKorvell({QStringLiteral("--report"), csv});
        ASSERT_EQ(zh.nExitCode, 0) << zh.err.toStdString();
        s_chinese = s_dir->filePath(QStringLiteral("observation.pdf"));
        s_english = s_dir->filePath(QStringLiteral("english.pdf"));
        // This run names its output with -o, since without it both languages would be written to
        // observation.pdf and the second would replace the first.
        const ToolRun en = RunKorvell({QStringLiteral("--report"), csv, QStringLiteral("-o"),
                                       s_english, QStringLiteral("--lang"), QStringLiteral("en")});
        ASSERT_EQ(en.nExitCode, 0) << en.err.toStdString();
    }
    static void TearDownTestSuite() {
        // The temporary directory goes last and takes the recording, both PDFs and the rendered
        // pages with it.
        s_input.reset();
        s_dir.reset();
    }

    // Static because gtest makes a new fixture object for each test, while these have to live from
    // the suite's set-up to its tear-down.
    static std::unique_ptr<QTemporaryDir> s_dir;
    static std::unique_ptr<ReportInput> s_input;
    static QString s_chinese;
    static QString s_english;
};

std::unique_ptr<QTemporaryDir> PulseReportPdf::s_dir;
std::unique_ptr<ReportInput> PulseReportPdf::s_input;
QString PulseReportPdf::s_chinese;
QString PulseReportPdf::s_english;

// The texts both languages print alike: labels, numbers, the header's facts.
QStringList SharedTexts(const ReportInput& input) {
    // The summaries take pointers to beats, so these point into input.beats and are good only
    // while input is alive and unchanged. Every beat goes in, the early ones too.
    std::vector<const PulseBeat*> beats;
    for (const PulseBeat& b : input.beats) beats.push_back(&b);
    const ParamStats stats = SummarizeParams(beats);
    const RhythmSummary rhythm = SummarizeRhythm(beats);
    // The values are formatted here as the page should print them, one decimal each. The two
    // variability figures are multiplied by 1000 first, so 0.0423 is looked for as "42.3". Each of
    // them has to exist: the recording must hold enough beats for a rate and its spread.
    QStringList texts = {QStringLiteral("Korvell " KORVELL_VERSION),
                         QStringLiteral("2026-03-14 09:26:53"),
                         QStringLiteral("COM3 /dev/ttyUSB0"),
                         QStringLiteral("250.0 Hz"),
                         QStringLiteral("observation.csv"),
                         QString::number(*rhythm.dMeanRate, 'f', 1),
                         QString::number(*rhythm.dSdnn * 1000, 'f', 1),
                         QString::number(*rhythm.dRmssd * 1000, 'f', 1)};
    for (int i = 0; i < PARAM_COUNT; ++i) {
        const PulseParamInfo& info = ParamInfo(static_cast<PulseParam>(i));
        texts << QString::fromLatin1(info.pszLabel);
        // Mean and deviation share the parameter's own number of decimals: with two, 1.234 and
        // 0.056 are looked for as "1.23 ± 0.06". The label is checked apart from the values, as
        // the reader may place them on separate lines.
        texts << QStringLiteral("%1 ± %2").arg(
            QString::number(*stats[i].dMean, 'f', info.nDecimals),
            QString::number(*stats[i].dSd, 'f', info.nDecimals));
    }
    return texts;
}

TEST_F(PulseReportPdf, TextShowsHeaderParametersAndValuesInBothLanguages) {
    const struct {
        const char* name;
        QString pdf;
        QStringList words;  // the title, some parameters' names, the sections' words
    } rows[] = {
        {"Chinese",
         s_chinese,
         {"Korvell 脉图报告", "主波幅度", "降中峡幅度", "脉动周期", "舒张期面积", "平均脉率",
          "最佳压力", "节律不齐", "早搏", "长间歇", "伪迹"}},
        {"English",
         s_english,
         {"Korvell pulse report", "systolic peak height", "dicrotic notch height", "period",
          "diastolic area", "Mean rate", "Best pressure", "irregular", "Premature beats", "pauses",
          "artefact"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString text = PdfText(row.pdf);
        for (const QString& word : row.words + SharedTexts(*s_input))
            EXPECT_TRUE(text.contains(word)) << "missing: " << word.toStdString();
    }
    const QRegularExpression cjk(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    EXPECT_FALSE(PdfText(s_english).contains(cjk)) << "Chinese left in the English report";
}

TEST_F(PulseReportPdf, EveryFontIsEmbeddedTheCjkOneAmongThem) {
    // Both reports must carry the CJK font, the English one as well, since bCjk starts afresh for
    // each file.
    for (const QString& pdf : {s_chinese, s_english}) {
        SCOPED_TRACE(pdf.toStdString());
        const ToolRun run = RunTool(QStringLiteral("pdffonts"), {pdf});
        ASSERT_EQ(run.nExitCode, 0) << run.err.toStdString();
        // name type... emb sub uni object-id generation, under two heading lines.
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        ASSERT_FALSE(lines.isEmpty()) << run.out.toStdString();
        bool bCjk = false;
        for (const QString& line : lines) {
            // Columns are counted from the end because a font's type may hold a space. "Name CID
            // TrueType Identity-H yes yes yes 12 0" splits into nine parts, and the fifth from the
            // end, index 4, is the emb column.
            const QStringList cols = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            ASSERT_GE(cols.size(), 6) << line.toStdString();
            EXPECT_EQ(cols[cols.size() - 5], QStringLiteral("yes")) << line.toStdString();
            bCjk = bCjk || line.startsWith(QLatin1String("WenQuanYi"));
        }
        EXPECT_TRUE(bCjk) << run.out.toStdString();
    }
}

TEST_F(PulseReportPdf, EveryPageRenders) {
    // The page count comes from the layout in-process and is then held against what pdfinfo and
    // pdftoppm find in the file. With a single page the test would say nothing about the pages
    // that list flagged beats, hence the assertion.
    const int nPages = ReportPageCount(*s_input);
    ASSERT_GT(nPages, 1) << "the recording should flag beats beyond the first page's strip";
    const ToolRun info = RunTool(QStringLiteral("pdfinfo"), {s_chinese});
    ASSERT_EQ(info.nExitCode, 0) << info.err.toStdString();
    // The line break in the pattern ends the number, so 3 expected pages do not match "30".
    EXPECT_TRUE(
        info.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(nPages))))
        << info.out.toStdString();
    // A4 is 595.28 by 841.89 points; the pattern takes the height both rounded to 842 and written
    // out from 841.
    EXPECT_TRUE(info.out.contains(QRegularExpression(
        QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))))
        << info.out.toStdString();
    const QString prefix = s_dir->filePath(QStringLiteral("page"));
    // A coarse 40 dots per inch is enough here: the pages are counted, not looked at.
    const ToolRun render = RunTool(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"), s_chinese, prefix});
    EXPECT_EQ(render.nExitCode, 0);
    // A renderer can complain about a damaged page and still exit with 0, so its standard error
    // must be empty as well.
    EXPECT_TRUE(render.err.isEmpty()) << render.err.toStdString();
    // The pattern leaves out strip.png, which another test puts in the same directory, and does
    // not depend on how many digits the page numbers get.
    const QStringList pages =
        QDir(s_dir->path()).entryList({QStringLiteral("page-*.png")}, QDir::Files);
    EXPECT_EQ(pages.size(), nPages) << pages.join(QLatin1Char(' ')).toStdString();
}

bool IsTrace(QRgb rgb) {
    // Blue must lead both other channels by more than 50, and red must stay low. (40, 80, 200)
    // leads by 120 and counts; a grey leads by 0 and does not; a pale edge pixel such as (180,
    // 190, 250) leads by 60 but fails on its red.
    return qBlue(rgb) - std::max(qRed(rgb), qGreen(rgb)) > 50 && qRed(rgb) < 150;
}

// Distance from p to the segment from a to b.
double Distance(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a, ap = p - a;
    const double dLength2 = QPointF::dotProduct(ab, ab);
    // The foot of the perpendicular is held to the segment's ends. For p (5, 3) and a segment from
    // (0, 0) to (4, 0), t is 20 / 16, cut to 1, and the distance is taken to b, about 3.16. Two
    // equal points give t = 0 and the distance to a, without a division by zero.
    const double t =
        dLength2 > 0 ? std::clamp(QPointF::dotProduct(ap, ab) / dLength2, 0.0, 1.0) : 0.0;
    const QPointF d = ap - t * ab;
    return std::sqrt(QPointF::dotProduct(d, d));
}

TEST_F(PulseReportPdf, StripTraceLiesWhereTheSamplesPutIt) {
    constexpr int DPI = 150;
    // 150 / 25.4 makes about 5.9 pixels to the millimetre.
    constexpr double PX_PER_MM = DPI / MM_PER_INCH;
    // The line's half width (0.9 px), the renderer's smoothing and a pixel's own size.
    constexpr double SLACK_PX = 2.5;
    const QString prefix = s_dir->filePath(QStringLiteral("strip"));
    // Only the first page is rendered, and -singlefile keeps the page number out of the name, so
    // the image is exactly the prefix plus ".png".
    const ToolRun render =
        RunTool(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QString::number(DPI), QStringLiteral("-f"),
                 QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                 QStringLiteral("-singlefile"), QStringLiteral("-png"), s_chinese, prefix});
    ASSERT_EQ(render.nExitCode, 0) << render.err.toStdString();
    const QImage page(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());

    // The trace as the samples put it, in the rendered page's pixels.
    const ReportInput& in = *s_input;
    const StripSpan span = ChooseStrip(in);
    const PlotMap map = StripMap(in, span, ReportLayout::STRIP);
    // Takes a sample's index in the whole recording and makes it seconds from the strip's start:
    // with nFirst 1000 at 250 Hz, sample 1250 lies at 1 s. The index may be fractional, as a
    // beat's onset is.
    const auto at = [&](double dSample, double dValue) {
        return QPointF(map.XMm((dSample - double(span.nFirst)) / in.dSampleRate), map.YMm(dValue)) *
               PX_PER_MM;
    };
    std::vector<QPointF> trace;
    for (std::int64_t i = span.nFirst; i < span.nFirst + span.nCount; ++i)
        trace.push_back(at(double(i), in.samples[static_cast<std::size_t>(i)]));
    // Segments that start 10 px or more to the side are passed over to save time, which is sound
    // while neighbouring samples lie much closer than that. With no segment near, the result stays
    // at 1e9 and the caller's check fails.
    const auto distance = [&](QPointF p) {
        double d = 1e9;
        for (std::size_t k = 0; k + 1 < trace.size(); ++k)
            if (std::abs(trace[k].x() - p.x()) < 4 * SLACK_PX)
                d = std::min(d, Distance(p, trace[k], trace[k + 1]));
        return d;
    };

    const QRectF frame(map.frameMm.topLeft() * PX_PER_MM, map.frameMm.bottomRight() * PX_PER_MM);
    // Two pixels in from the frame, so its border is not searched for the trace.
    const int nTop = static_cast<int>(frame.top()) + 2;
    const int nBottom = static_cast<int>(frame.bottom()) - 2;
    int nColumns = 0;
    // The ends are left out by the slack, where the line's cap and smoothing blur the edge. Every
    // seventh column is enough to follow the curve and keeps the search short.
    for (int x = static_cast<int>(trace.front().x() + SLACK_PX);
         x < static_cast<int>(trace.back().x() - SLACK_PX); x += 7) {
        bool bSeen = false;
        for (int y = nTop; y <= nBottom; ++y) {
            if (!IsTrace(page.pixel(x, y)))
                continue;
            bSeen = true;
            // Half a pixel is added because the curve is in continuous coordinates and a pixel is
            // judged by its centre.
            const double d = distance(QPointF(x + 0.5, y + 0.5));
            EXPECT_LE(d, SLACK_PX) << "trace at pixel " << x << ", " << y;
        }
        // An onset's dot may cover the trace.
        const bool bNearOnset =
            std::any_of(in.beats.begin(), in.beats.end(), [&](const PulseBeat& b) {
                // Only the x of the onset is used, so any value does for the second argument. The
                // dot is allowed 5 px to either side.
                return std::abs(at(b.dOnsetSample, 0).x() - x) <= 2 * SLACK_PX;
            });
        EXPECT_TRUE(bSeen || bNearOnset) << "no trace in column " << x;
        ++nColumns;
    }
    // Keeps the test from passing on an empty or tiny strip: more than 100 columns, 7 px apart,
    // need a trace of about 119 mm.
    EXPECT_GT(nColumns, 100);
}

}  // namespace
