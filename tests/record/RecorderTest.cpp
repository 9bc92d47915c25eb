// The recorder as the main window drives it, without a window: the times it hands out are the
// CSV's, and what each recording leaves on disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>
#include <vector>

#include "Recorder.h"
#include "WaitFor.h"

namespace {

constexpr int WAIT_MS = 15000;

// The rows' time_s as a spreadsheet would read them: split at the commas, comment lines skipped.
std::vector<double> PlainCsvTimes(const QString& path) {
    std::vector<double> times;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return times;
    bool bColumns = false;
    for (const QByteArray& line : file.readAll().split('\n')) {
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

}  // namespace
