// The report of a reviewed recording, as pdftotext reads it: the corrections saved beside the
// recording are what it counts, and it says so with the number of beats they changed.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "ReportFixture.h"
#include "ReviewSession.h"

namespace {

TEST(ReportOfReviewedTake, CountsTheCorrectedBeatsAndSaysHowManyChanged) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString csv = dir.filePath(QStringLiteral("take.csv"));
    SimPulseSettings pulse;
    pulse.dHeartRate = 70;
    pulse.dSampleRate = 250;
    WriteSimRecording(csv.toStdString(), pulse, 40);

    // The report before any review.
    const QString before = dir.filePath(QStringLiteral("before.pdf"));
    ToolRun run = RunKorvell({QStringLiteral("--report"), csv, QStringLiteral("-o"), before});
    ASSERT_EQ(run.nExitCode, 0) << run.err.toStdString();
    const QString beforeText = PdfText(before);
    EXPECT_FALSE(beforeText.contains(QStringLiteral("复核"))) << "a review named before any";

    // Three beats rejected: three fewer in the report, three changed.
    auto take = std::make_shared<ReviewTake>();
    std::string strError;
    ASSERT_TRUE(OpenTake(csv.toStdString(), *take, strError)) << strError;
    ReviewSession session(take);
    ASSERT_GT(session.Beats().size(), 20u);
    long nCountedBefore = 0;
    for (const ReviewedBeat& rb : session.Beats()) nCountedBefore += rb.IsCounted();
    for (std::size_t n : {5u, 10u, 15u}) {
        BeatEdit edit;
        edit.kind = EditKind::REJECT;
        edit.dOnset = session.Beats()[n].beat.dOnset;
        session.Apply(edit);
    }
    long nCounted = 0, nLeft = 0;
    for (const ReviewedBeat& rb : session.Beats()) {
        nCounted += rb.IsCounted();
        nLeft += !rb.IsRejected();
    }
    ASSERT_TRUE(session.Save(strError)) << strError;

    const struct {
        const char* name;
        QStringList lang;
        QString note;
        QString counts;
    } rows[] = {
        {"Chinese",
         {},
         QStringLiteral("已按复核结果：3 搏经修改"),
         QStringLiteral("脉搏 %1 次：有效 %2 次").arg(nLeft).arg(nCounted)},
        {"English",
         {QStringLiteral("--lang"), QStringLiteral("en")},
         QStringLiteral("As reviewed: 3 beats changed"),
         QStringLiteral("%1 beats: %2 accepted").arg(nLeft).arg(nCounted)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(QLatin1String(row.name)));
        run = RunKorvell(QStringList{QStringLiteral("--report"), csv, QStringLiteral("-o"), pdf} +
                         row.lang);
        ASSERT_EQ(run.nExitCode, 0) << run.err.toStdString();
        const QString text = PdfText(pdf);
        EXPECT_TRUE(text.contains(row.note)) << run.err.toStdString();
        EXPECT_TRUE(text.contains(row.counts)) << text.toStdString();
    }
    // The unreviewed report counted the rejected beats.
    EXPECT_TRUE(beforeText.contains(QStringLiteral("有效 %1 次").arg(nCountedBefore)))
        << beforeText.toStdString();
}

}  // namespace
