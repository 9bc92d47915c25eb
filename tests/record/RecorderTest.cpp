// The recorder as the main window drives it, without a window: the times it hands out are the
// CSV's, the names it takes, what it says when it fails, and the beats beside each recording.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <vector>

#include "BeatsCsv.h"
#include "BiosigReader.h"
#include "DebugCapture.h"
#include "PulseBeat.h"
#include "Recorder.h"
#include "SampleClock.h"
#include "WaitFor.h"

namespace {

constexpr int WAIT_MS = 15000;

// The rows' time_s as a spreadsheet would read them: split at the commas, comment lines and a
// row without its end skipped.
std::vector<double> PlainCsvTimes(const QString& path) {
    std::vector<double> times;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return times;
    bool bColumns = false;
    QList<QByteArray> lines = file.readAll().split('\n');
    lines.removeLast();  // after the last line's end: nothing, or a row cut short
    for (const QByteArray& line : lines) {
        if (line.startsWith('#') || line.isEmpty())
            continue;
        if (!bColumns) {
            bColumns = true;
            continue;
        }
        times.push_back(std::strtod(line.split(',').value(0).constData(), nullptr));
    }
    return times;
}

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_tmp.isValid());
        m_strFolder = m_tmp.filePath(QStringLiteral("recordings"));
        m_recorder.SetFolder(m_strFolder);
        m_recorder.SetEnabled(true);
    }

    QTemporaryDir m_tmp;
    QString m_strFolder;
    Recorder m_recorder;
};

// The pulse analysis gets its times here and its beats are laid against the CSV's rows: the
// number handed out must be the very number a reader of the file gets back, not one a
// rounding apart.
TEST_F(RecorderTest, TheTimeHandedOutIsTheTimeTheCsvHolds) {
    m_recorder.Begin(QStringLiteral("COM1 /dev/ttyS0"));
    ASSERT_TRUE(m_recorder.IsRecording());
    std::vector<double> handed;
    // Long enough for the clock to pass many half milliseconds, where rounding could differ.
    ASSERT_EVENTUALLY(
        [&] {
            const double dTime = m_recorder.Seconds();
            handed.push_back(dTime);
            m_recorder.AddMeasurement(dTime, 1, 2);
            return dTime > 0.05;
        }(),
        WAIT_MS);
    m_recorder.End();
    m_recorder.FinishExports();
    const std::vector<double> read = PlainCsvTimes(m_recorder.CsvPath());
    ASSERT_EQ(read.size(), handed.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        ASSERT_EQ(read[i], handed[i]) << "row " << i;
        ASSERT_EQ(std::round(handed[i] * 1000) / 1000, handed[i]) << "whole milliseconds";
    }
}

// The names a recording begun now may take, this second or the next two.
QStringList StemsFromNow() {
    QStringList stems;
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = 0; s < 3; ++s)
        stems << QStringLiteral("korvell-") +
                     now.addSecs(s).toString(QStringLiteral("yyyyMMdd-HHmmss"));
    return stems;
}

// A name is taken by any file of another recording: its CSV, its EDF+, its beats file, or a
// link that goes nowhere (a look says "free", the exclusive creation says "taken").
TEST_F(RecorderTest, ATakenNameMovesOnToTheNextSuffix) {
    ASSERT_TRUE(QDir().mkpath(m_strFolder));
    const QDir dir(m_strFolder);
    for (const QString& stem : StemsFromNow()) {
        ASSERT_TRUE(QFile(dir.filePath(stem + QStringLiteral(".edf"))).open(QIODevice::WriteOnly));
        ASSERT_TRUE(
            QFile(dir.filePath(stem + QStringLiteral("-2-beats.csv"))).open(QIODevice::WriteOnly));
        ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")),
                                dir.filePath(stem + QStringLiteral("-3.csv"))));
    }
    QSignalSpy failed(&m_recorder, &Recorder::Failed);
    m_recorder.Begin(QStringLiteral("COM1 /dev/ttyS0"));
    ASSERT_TRUE(m_recorder.IsRecording()) << failed.value(0).value(0).toString().toStdString();
    EXPECT_TRUE(m_recorder.CsvPath().endsWith(QStringLiteral("-4.csv")))
        << m_recorder.CsvPath().toStdString();
    m_recorder.End();
    m_recorder.FinishExports();
    EXPECT_TRUE(failed.isEmpty());
}

// What the user is told names the file and ends with the system's own reason.
TEST_F(RecorderTest, AFailureSaysWhichFileAndWhy) {
    const QString file = m_tmp.filePath(QStringLiteral("file"));
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    m_recorder.SetFolder(file + QStringLiteral("/sub"));
    QSignalSpy failed(&m_recorder, &Recorder::Failed);
    m_recorder.Begin(QStringLiteral("COM1 /dev/ttyS0"));
    ASSERT_EQ(failed.size(), 1);
    const QString message = failed[0][0].toString();
    EXPECT_TRUE(message.startsWith(QStringLiteral("无法创建记录文件夹"))) << message.toStdString();
    EXPECT_TRUE(message.contains(file + QStringLiteral("/sub"))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("Not a directory"))) << message.toStdString();
    EXPECT_FALSE(m_recorder.IsEnabled());
}

// The EDF+ is written on a thread; what came of it reaches the window by its event loop alone,
// every time, not only when someone waits for it. A folder standing where the EDF+ goes fails
// each of them.
TEST_F(RecorderTest, EachExportsResultArrivesByTheEventLoop) {
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        m_recorder.SetEnabled(true);
        QSignalSpy failed(&m_recorder, &Recorder::Failed);
        m_recorder.Begin(QStringLiteral("COM1 /dev/ttyS0"));
        ASSERT_TRUE(m_recorder.IsRecording());
        const QString edf = m_recorder.CsvPath().chopped(4) + QStringLiteral(".edf");
        ASSERT_TRUE(QDir().mkpath(edf));
        for (int n = 0; n < 100; ++n) m_recorder.AddMeasurement(n / 1000.0, 1, 2);
        m_recorder.End();
        ASSERT_TRUE(failed.wait(WAIT_MS));
        const QString message = failed[0][0].toString();
        EXPECT_TRUE(message.startsWith(QStringLiteral("EDF+ 文件写入失败")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(edf)) << message.toStdString();
        EXPECT_TRUE(message.endsWith(QStringLiteral("Is a directory"))) << message.toStdString();
        EXPECT_FALSE(QFile::exists(edf + QStringLiteral(".part")));
    }
}

// A disk that fills: the count traced is the rows the file holds, as a reader finds them.
TEST_F(RecorderTest, TheCountTracedIsTheRowsTheFileHolds) {
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 10000;  // a few hundred rows, then the "disk" is full mid-row
    DebugCapture trace;
    QSignalSpy failed(&m_recorder, &Recorder::Failed);
    m_recorder.Begin(QStringLiteral("COM1 /dev/ttyS0"));
    ASSERT_TRUE(m_recorder.IsRecording());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    for (int n = 0; n < 5000; ++n) m_recorder.AddMeasurement(n / 1000.0, 1234, 5678);
    ASSERT_TRUE(failed.wait(WAIT_MS)) << "the flush timer meets the full disk";
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    const std::size_t nRows = PlainCsvTimes(m_recorder.CsvPath()).size();
    ASSERT_GT(nRows, 0u);
    ASSERT_LT(nRows, 5000u);
    const std::string expected = "(" + std::to_string(nRows) + " measurements)";
    EXPECT_NE(trace.Text().find(expected), std::string::npos) << trace.Text();
}

// The beats of the analysis go to the beats file beside the CSV as they come, and from there
// into the EDF+ as annotations, a flagged one as "beat?".
TEST_F(RecorderTest, BeatsGoBesideTheCsvAndIntoTheEdf) {
    SampleClock clock;
    m_recorder.SetClock(&clock);
    m_recorder.Begin(QStringLiteral("COM1 /dev/ttyS0"));
    ASSERT_TRUE(m_recorder.IsRecording());
    const double dRate = 250;
    for (int n = 0; n < 2500; ++n) {
        clock.Push(n / dRate);
        m_recorder.AddMeasurement(n / dRate, 100, static_cast<std::uint16_t>(n));
    }
    const struct {
        double dOnset;
        unsigned nFlags;
    } beats[] = {{1.0, BEAT_SHAPE}, {2.0, 0}, {4.5, BEAT_IRREGULAR | BEAT_AMPLITUDE}, {7.0, 0}};
    for (const auto& b : beats) {
        PulseBeat beat;
        beat.dOnset = b.dOnset;
        beat.dEnd = b.dOnset + 0.8;
        beat.nFlags = b.nFlags;
        m_recorder.AddBeat(beat, clock);
    }
    EXPECT_EQ(m_recorder.BeatCount(), 4);
    const QString csv = m_recorder.CsvPath();
    const QString beatsFile = QString::fromStdString(BeatsPathFor(csv.toStdString()));
    EXPECT_EVENTUALLY(QFile(beatsFile).size() > 0, WAIT_MS) << "flushed with the CSV";
    m_recorder.SetClock(nullptr);
    m_recorder.End();
    m_recorder.FinishExports();

    QFile file(beatsFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<QList<QByteArray>> rows;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty() && !line.startsWith('#') && !line.startsWith("beat,"))
            rows.push_back(line.split(','));
    ASSERT_EQ(rows.size(), 4u);
    const BiosigRecording edf = ReadWithBiosig(csv.chopped(4) + QStringLiteral(".edf"));
    ASSERT_TRUE(edf.bOk) << edf.strError.toStdString();
    std::vector<BiosigEvent> annotations;
    for (const BiosigEvent& ev : edf.events)
        if (ev.strText.startsWith(QStringLiteral("beat")))
            annotations.push_back(ev);
    ASSERT_EQ(annotations.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i][1].toDouble(), beats[i].dOnset);
        EXPECT_EQ(rows[i].value(26).isEmpty(), beats[i].nFlags == 0);  // the flags column
        EXPECT_EQ(annotations[i].strText,
                  beats[i].nFlags == 0 ? QStringLiteral("beat") : QStringLiteral("beat?"));
        EXPECT_NEAR(annotations[i].dPos, beats[i].dOnset, 1 / dRate);
        // The sample under it is the one measured then.
        EXPECT_NEAR(edf.channels.at(1).at(
                        static_cast<std::size_t>(std::lround(annotations[i].dPos * dRate))),
                    beats[i].dOnset * dRate, 1);
    }
}

}  // namespace
