// The EDF+ of a recording, read back by biosig: every measurement exactly, the measured rate,
// the events at their times, and the padding of the last second marked as such.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "BiosigReader.h"
#include "EdfExport.h"

namespace {

Recording MakeRecording(int nRows, double dRate) {
    Recording rec;
    rec.header = {"Korvell 1.0.0.1", "COM1 /dev/ttyS0", "2026-12-14T09:45:12+01:00"};
    for (int i = 0; i < nRows; ++i) {
        // Both ends of the 16-bit range, and values that are not multiples of anything.
        const auto p = static_cast<std::uint16_t>(i % 3 == 0 ? 65535 : i * 7919 % 65536);
        const auto s = static_cast<std::uint16_t>(i % 5 == 0 ? 0 : i * 104729 % 65536);
        rec.rows.push_back({0.012 + i / dRate, p, s});
    }
    return rec;
}

TEST(EdfExportTest, BiosigReadsTheSamplesRateAndEvents) {
    QTemporaryDir dir;
    Recording rec = MakeRecording(2500, 1000.4);  // 2.5 s: the last record half padded
    rec.events = {{0.5, "calibrate 200"}, {2.0, "stop"}, {2.01, "stop reply"}};
    const QString edf = dir.filePath(QStringLiteral("r.edf"));
    std::string strError;
    ASSERT_TRUE(ExportEdf(rec, edf.toStdString(), strError)) << strError;

    const BiosigRecording got = ReadWithBiosig(edf);
    ASSERT_TRUE(got.bOk) << got.strError.toStdString();
    EXPECT_EQ(got.labels, QStringList({QStringLiteral("Pressure"), QStringLiteral("Pulse")}));
    EXPECT_EQ(got.dRate, 1000.0) << "measured over the recording, rounded to 1 Hz";
    ASSERT_EQ(got.channels.size(), 2u);
    ASSERT_EQ(got.channels[0].size(), 3000u) << "three whole one-second records";
    for (std::size_t i = 0; i < rec.rows.size(); ++i) {
        ASSERT_EQ(got.channels[0][i], rec.rows[i].wPressure) << "sample " << i;
        ASSERT_EQ(got.channels[1][i], rec.rows[i].wSample) << "sample " << i;
    }
    ASSERT_EQ(got.events.size(), 4u);
    for (std::size_t i = 0; i < rec.events.size(); ++i) {
        EXPECT_EQ(got.events[i].strText.toStdString(), rec.events[i].strWhat);
        EXPECT_NEAR(got.events[i].dPos, rec.events[i].dTime - 0.012, 1e-3)
            << "counted from the first measurement";
    }
    EXPECT_EQ(got.events[3].strText, QStringLiteral("padding, not measured"));
    EXPECT_NEAR(got.events[3].dPos, 2.5, 1e-3) << "marks where the measurements end";
    EXPECT_NEAR(got.events[3].dDuration, 0.5, 1e-3);
}

TEST(EdfExportTest, NoFileWithoutARate) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        Recording rec;
    };
    Recording sameTime = MakeRecording(2, 100);
    sameTime.rows[1].dTime = sameTime.rows[0].dTime;
    for (const Case& c : {Case{"none", MakeRecording(0, 100)}, Case{"one", MakeRecording(1, 100)},
                          Case{"no duration", sameTime}}) {
        const std::string path = dir.filePath(QString::fromUtf8(c.name)).toStdString();
        std::string strError;
        EXPECT_FALSE(ExportEdf(c.rec, path, strError)) << c.name;
        EXPECT_FALSE(strError.empty()) << c.name;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path))) << c.name;
    }
}

}  // namespace
