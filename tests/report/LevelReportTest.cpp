// A guided take's levels through the built program: the simulator's press from light to deep
// marked with the level events a guided take writes, then --analyse's beats file and its lines
// per level, and the report's parameter table with a column a level, as pdftotext reads it.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>

#include "ReportFixture.h"

namespace {

// The pressure rises through the three bands in the first 30 s of the sweep, the pulse at its
// strongest in the middle one.
constexpr double LEVEL_SECONDS = 10;
const char* const LEVELS[] = {"light", "medium", "deep"};

// The simulator's recording with "# T level X" where each level begins, as a guided take
// writes them.
void WriteGuidedRecording(const QString& strCsv) {
    SimPulseSettings s;
    s.dHeartRate = 72;
    s.dSampleRate = 250;
    s.sweep = SimPressureSweep{200, 2000, 60, std::nullopt};
    WriteSimRecording(strCsv.toStdString(), s, 3 * LEVEL_SECONDS);
    QFile file(strCsv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray out;
    int nNext = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        bool bRow = false;
        const double dTime = line.split(',').value(0).toDouble(&bRow);
        if (bRow && nNext < 3 && dTime >= nNext * LEVEL_SECONDS) {
            out += "# " + QByteArray::number(dTime, 'f', 3) + " level " + LEVELS[nNext] + '\n';
            ++nNext;
        }
        if (!line.isEmpty())
            out += line + '\n';
    }
    file.close();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(out);
}

TEST(GuidedTakeLevels, EachLevelHasItsBeatsItsFiguresAndItsColumn) {
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("guided.csv"));
    ASSERT_NO_FATAL_FAILURE(WriteGuidedRecording(csv));

    const ToolRun analyse = RunKorvell({QStringLiteral("--analyse"), csv});
    ASSERT_EQ(analyse.nExitCode, 0) << analyse.err.toStdString();
    // "level medium: 11 accepted, h1 812.4, ...": each level's beats and its h1.
    std::map<QString, double> h1;
    const QRegularExpression line(
        QStringLiteral("^level (light|medium|deep): (\\d+) accepted, h1 ([0-9.]+)"),
        QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(analyse.out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        EXPECT_GE(m.captured(2).toInt(), 5) << m.captured(0).toStdString();
        h1[m.captured(1)] = m.captured(3).toDouble();
    }
    ASSERT_EQ(h1.size(), 3u) << analyse.out.toStdString();
    // The pulse is strongest at the middle of the pressed range: the bell of the sweep.
    EXPECT_GT(h1["medium"], h1["light"]);
    EXPECT_GT(h1["medium"], h1["deep"]);

    // The beats file: every beat at the level pressed when it began, in the order pressed.
    QFile beats(dir.filePath(QStringLiteral("guided-beats.csv")));
    ASSERT_TRUE(beats.open(QIODevice::ReadOnly));
    QStringList columns;
    int nLevel = 0;
    for (const QByteArray& row : beats.readAll().split('\n')) {
        if (row.isEmpty() || row.startsWith('#'))
            continue;
        const QStringList fields = QString::fromLatin1(row).split(u',');
        if (columns.isEmpty()) {
            columns = fields;
            ASSERT_EQ(columns.constLast(), QStringLiteral("level"));
            continue;
        }
        const double dOnset = fields.value(columns.indexOf(QStringLiteral("onset_s"))).toDouble();
        const QString level = fields.constLast();
        while (nLevel < 2 && level != QLatin1String(LEVELS[nLevel])) ++nLevel;
        EXPECT_EQ(level, QLatin1String(LEVELS[nLevel])) << row.toStdString();
        EXPECT_GE(dOnset, nLevel * LEVEL_SECONDS - 0.01) << row.toStdString();
    }
    EXPECT_EQ(nLevel, 2) << "no deep beat";

    const struct {
        const char* name;
        const char* lang;
        QStringList headers;
    } rows[] = {
        {"Chinese", "zh", {"全部（", "浮（", "中（", "沉（"}},
        {"English", "en", {"All (", "Light (", "Medium (", "Deep ("}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(row.lang));
        const ToolRun report = RunKorvell({QStringLiteral("--report"), csv, QStringLiteral("-o"),
                                           pdf, QStringLiteral("--lang"),
                                           QLatin1String(row.lang)});
        ASSERT_EQ(report.nExitCode, 0) << report.err.toStdString();
        const QString text = PdfText(pdf);
        for (const QString& header : row.headers)
            EXPECT_TRUE(text.contains(header)) << "missing: " << header.toStdString();
        EXPECT_TRUE(text.contains(QString::number(h1["medium"], 'f', 1)))
            << "the medium level's h1 in its column";
    }
}

}  // namespace
