// The built program's review window on a virtual display: `korvell --review` on a recording of
// the simulator's pulse, driven by keys as a person would (select, reject, save), and the
// files it saves read back.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "BeatsCsv.h"
#include "ReviewFiles.h"
#include "TakeFixture.h"
#include "VirtualDisplay.h"
#include "WaitFor.h"

namespace {

constexpr int WAIT_MS = 20000;

bool RunTool(const QStringList& args, const QString& display, QByteArray* out = nullptr) {
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    proc.setProcessEnvironment(env);
    proc.start(QStringLiteral("xdotool"), args);
    if (!proc.waitForFinished(WAIT_MS))
        return false;
    if (out != nullptr)
        *out = proc.readAllStandardOutput();
    return proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
}

// The review column of each row, read plainly.
std::vector<std::string> ReviewColumn(const std::string& strPath) {
    std::vector<std::string> out;
    std::ifstream in(strPath);
    std::string line;
    bool bColumns = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (!bColumns) {
            bColumns = true;
            EXPECT_EQ(line.substr(line.rfind(',') + 1), "review");
            continue;
        }
        out.push_back(line.substr(line.rfind(',') + 1));
    }
    return out;
}

TEST(ReviewRealWindowTest, KeysSelectRejectAndSaveInTheProgramsOwnWindow) {
    if (!VirtualDisplay::Installed() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "Xvfb or xdotool missing (scripts/install-deps.sh installs them)";
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string strCsv = tmp.filePath("take.csv").toStdString();
    std::string strError;
    ASSERT_TRUE(WriteTake(strCsv, TakeOptions{40, {}, true}, strError)) << strError;
    const QByteArray beatsBefore = [&] {
        QFile f(QString::fromStdString(BeatsPathFor(strCsv)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    VirtualDisplay display;
    const QString strDisplay = display.Start(WAIT_MS);
    ASSERT_FALSE(strDisplay.isEmpty()) << display.Log().toStdString();
    QProcess korvell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("DISPLAY"), strDisplay);
    korvell.setProcessEnvironment(env);
    korvell.start(QStringLiteral(KORVELL_PROGRAM),
                  {QStringLiteral("--review"), QString::fromStdString(strCsv)});
    ASSERT_TRUE(korvell.waitForStarted(WAIT_MS));

    QByteArray wid;
    ASSERT_EVENTUALLY(RunTool({"search", "--maxdepth", "1", "--onlyvisible", "--pid",
                               QString::number(korvell.processId())},
                              strDisplay, &wid),
                      WAIT_MS)
        << korvell.readAllStandardError().toStdString();
    const QString strWindow = QString::fromLatin1(wid.split('\n').first());
    ASSERT_TRUE(RunTool({"windowfocus", "--sync", strWindow}, strDisplay));
    // The first beat is selected on opening: → twice selects the third, Delete rejects it.
    for (const char* key : {"Right", "Right", "Delete", "ctrl+s"})
        ASSERT_TRUE(RunTool({"key", "--delay", "50", key}, strDisplay)) << key;

    const std::string strReviewed = ReviewedPathFor(strCsv);
    ASSERT_EVENTUALLY(QFile::exists(QString::fromStdString(strReviewed)), WAIT_MS)
        << korvell.readAllStandardError().toStdString();
    korvell.terminate();
    EXPECT_TRUE(korvell.waitForFinished(WAIT_MS));
    if (korvell.state() != QProcess::NotRunning) {
        korvell.kill();
        korvell.waitForFinished(WAIT_MS);
    }

    const std::vector<std::string> review = ReviewColumn(strReviewed);
    ASSERT_GT(review.size(), 30u);
    for (std::size_t i = 0; i < review.size(); ++i)
        EXPECT_EQ(review[i], i == 2 ? "rejected" : "") << "row " << i;
    std::ifstream edits(EditsPathFor(strCsv));
    std::string line, last;
    int nRows = -1;
    while (std::getline(edits, line))
        if (!line.empty() && line[0] != '#') {
            ++nRows;
            last = line;
        }
    EXPECT_EQ(nRows, 1);
    EXPECT_NE(last.find(",reject,"), std::string::npos) << last;
    QFile beats(QString::fromStdString(BeatsPathFor(strCsv)));
    ASSERT_TRUE(beats.open(QIODevice::ReadOnly));
    EXPECT_EQ(beats.readAll(), beatsBefore) << "the analysis's file is never written";
}

}  // namespace
