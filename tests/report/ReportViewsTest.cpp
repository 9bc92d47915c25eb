// The report of hand-made observations, as pdftotext reads it in both languages: no pulse is
// said so with no rate and no share, a beat without a notch says so where its notch's values
// would be, every flag has its word, premature beats and pauses are counted, and the pressure
// curve is given only once the pressure was swept, with what to do until then.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <functional>

#include "PulseReport.h"
#include "QStringPrinter.h"
#include "ReportFixture.h"
#include "UiLanguage.h"

namespace {

constexpr double RATE = 250;
constexpr double PERIOD_S = 0.8;
constexpr int BEATS = 30;

// A beat of the hand-made pulse: a quick rise to its peak, a slow fall.
double PulseAt(double dPhase) {
    return dPhase < 0.15 ? dPhase / 0.15 : std::exp(-(dPhase - 0.15) * 4);
}

// BEATS beats of a pulse at 75 a minute, every one accepted with all its points and values,
// then changed as the row wants.
ReportInput HandMadeInput(const std::function<void(PulseBeat&)>& change) {
    ReportInput input;
    input.strStart = QStringLiteral("2026-03-14T09:26:53+08:00");
    input.strPort = QStringLiteral("COM3 /dev/ttyUSB0");
    input.strProgram = QStringLiteral("Korvell 1.0.0.1");
    input.dSampleRate = RATE;
    const auto nPerBeat = static_cast<int>(PERIOD_S * RATE);
    for (int i = 0; i < (BEATS + 1) * nPerBeat; ++i) {
        const double dPhase = static_cast<double>(i % nPerBeat) / nPerBeat;
        input.samples.push_back(static_cast<std::uint16_t>(1000 + 800 * PulseAt(dPhase)));
        input.arrivals.push_back(i / RATE);
    }
    input.dDuration = input.arrivals.back();
    for (int n = 0; n < BEATS; ++n) {
        PulseBeat b;
        b.nNumber = n + 1;
        b.nOnset = static_cast<std::int64_t>(n) * nPerBeat;
        b.nEnd = b.nOnset + nPerBeat;
        b.dOnsetSample = static_cast<double>(b.nOnset);
        b.dEndSample = static_cast<double>(b.nEnd);
        b.dOnset = b.dFoot = b.dOnsetSample / RATE;
        b.dEnd = b.dEndSample / RATE;
        b.dIbi = PERIOD_S;
        b.dRate = 75;
        b.bNn = true;
        b.dPressure = 1000;
        const double values[PARAM_COUNT] = {800,    500,    300,  350,  50,    0.8,
                                            0.12,   0.35,   0.45, 0.15, 0.625, 0.375,
                                            0.4375, 0.1875, 0.15, 90,   120};
        for (int i = 0; i < PARAM_COUNT; ++i) b.params[i] = values[i];
        change(b);
        input.beats.push_back(b);
    }
    AverageBeat average;
    average.dSampleRate = RATE;
    average.nBeats = 10;
    for (int i = 0; i < nPerBeat; ++i)
        average.values.push_back(800 * PulseAt(static_cast<double>(i) / nPerBeat));
    average.points.dPeak = 30;
    average.points.dWStart = 20;
    average.points.dWEnd = 56;
    const PulseBeat& first = input.beats.front();
    average.points.bNoNotch = first.bNoNotch;
    if (!first.bNoNotch) {
        average.points.dNotch = 88;
        average.points.dDicrotic = 100;
    }
    average.params = first.params;
    input.average = average;
    return input;
}

void WithoutNotch(PulseBeat& b) {
    b.bNoNotch = true;
    for (const PulseParam param :
         {PARAM_H4, PARAM_H5, PARAM_H5_NOTCH, PARAM_T4, PARAM_T5, PARAM_H4_H1, PARAM_H5_H1,
          PARAM_AREA_SYSTOLIC, PARAM_AREA_DIASTOLIC})
        b.params[param].reset();
}

struct Words {
    QStringList says;
    QStringList lacks;
    QString layoutSays;  // a pattern one line of pdftotext -layout matches; empty: none
};

TEST(PulseReportViews, SaysWhatTheAnalysisFoundInBothLanguages) {
    const struct {
        const char* name;
        std::function<void(PulseBeat&)> change;
        Words chinese;
        Words english;
    } rows[] = {
        {"beats, none accepted: no pulse, every flag's word",
         [](PulseBeat& b) { b.nFlags = ALL_BEAT_FLAGS[static_cast<std::size_t>(b.nNumber) % 6]; },
         {{"未检测到脉搏", "节律不齐", "削波", "幅度异常", "形态异常", "早搏", "伪迹"},
          {"平均脉率", "SDNN", "次/分", "最佳压力"},
          ""},
         {{"no pulse found", "irregular", "clipped", "amplitude", "shape", "premature", "artefact"},
          {"Mean rate", "SDNN", "/min", "Best pressure"},
          ""}},
        {"beats without a notch",
         WithoutNotch,
         {{"无降中峡", "30 次有效脉搏无降中峡"}, {"未检测到脉搏"}, "^\\s*h4\\s.*无降中峡"},
         {{"no notch", "no notch are left out of h4"}, {"no pulse found"}, "^\\s*h4\\s.*no notch"}},
        {"a steady pressure: what to do, and how far",
         [](PulseBeat&) {},
         {{"压力未变化：逐渐加压再减压，找出脉搏最强的压力", "328", "0.5 %", "长间歇"},
          {"最佳压力", "无降中峡"},
          ""},
         {{"press gradually harder", "328", "0.5 %", "pauses"}, {"Best pressure", "no notch"}, ""}},
        {"a sweep: the best pressure",
         [](PulseBeat& b) {
             b.dPressure = 500 + 2500.0 * (b.nNumber - 1) / (BEATS - 1);
             b.params[PARAM_H1] = 1200 - 0.0002 * (b.dPressure - 2100) * (b.dPressure - 2100);
         },
         {{"最佳压力"}, {"压力未变化"}, ""},
         {{"Best pressure"}, {"has not changed"}, ""}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QRegularExpression cjk(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    for (const auto& row : rows) {
        const ReportInput input = HandMadeInput(row.change);
        for (const bool bEnglish : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (bEnglish ? ", English" : ", Chinese"));
            ASSERT_TRUE(InstallTranslation(bEnglish ? UiLanguage::English : UiLanguage::Chinese));
            const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
            QString strError;
            ASSERT_TRUE(WritePulseReport(input, pdf, &strError)) << strError.toStdString();
            const QString text = PdfText(pdf);
            const Words& words = bEnglish ? row.english : row.chinese;
            for (const QString& word : words.says)
                EXPECT_TRUE(text.contains(word)) << "missing: " << word.toStdString();
            for (const QString& word : words.lacks)
                EXPECT_FALSE(text.contains(word)) << "there: " << word.toStdString();
            if (!words.layoutSays.isEmpty()) {
                const ToolRun layout =
                    RunTool(QStringLiteral("pdftotext"),
                            {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
                const QRegularExpression line(words.layoutSays,
                                              QRegularExpression::MultilineOption);
                EXPECT_TRUE(layout.out.contains(line)) << layout.out.toStdString();
            }
            if (bEnglish) {
                EXPECT_FALSE(text.contains(cjk)) << "Chinese left in the English report";
            }
        }
    }
    InstallTranslation(UiLanguage::Chinese);
}

}  // namespace
