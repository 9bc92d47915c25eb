// The EDF+ of a recording, made from its CSV and read back by biosig: every measurement
// exactly, the sensor's steady rate, the events and beats at their times, a stall that does not
// bend the time axis, the padding of the last record marked, and a file that appears whole or
// not at all.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <iterator>
#include <map>

#include "BeatsCsv.h"
#include "BiosigReader.h"
#include "CsvRecordWriter.h"
#include "EdfExport.h"

namespace {

constexpr char START[] = "2026-12-14T09:45:12+01:00";

void WriteText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

Recording MakeRecording(int nRows, double dRate) {
    Recording rec;
    rec.header = {"Korvell 1.0.0.1", "COM1 /dev/ttyS0", START};
    for (int i = 0; i < nRows; ++i) {
        // Both ends of the 16-bit range, and values that are not multiples of anything.
        const auto p = static_cast<std::uint16_t>(i % 3 == 0 ? 65535 : i * 7919L % 65536);
        const auto s = static_cast<std::uint16_t>(i % 5 == 0 ? 0 : i * 104729L % 65536);
        rec.rows.push_back({0.012 + i / dRate, p, s});
    }
    return rec;
}

// The CSV as the recorder writes it: rows and events in the order of their times.
void WriteCsv(const QString& path, const Recording& rec) {
    CsvRecordWriter writer;
    ASSERT_TRUE(writer.Open(path.toStdString(), rec.header)) << writer.Error();
    std::size_t e = 0;
    for (const RecordRow& row : rec.rows) {
        for (; e < rec.events.size() && rec.events[e].dTime <= row.dTime; ++e)
            writer.WriteEvent(rec.events[e].dTime, rec.events[e].strWhat);
        writer.WriteRow(row.dTime, row.wPressure, row.wSample);
    }
    for (; e < rec.events.size(); ++e)
        writer.WriteEvent(rec.events[e].dTime, rec.events[e].strWhat);
    ASSERT_TRUE(writer.Close()) << writer.Error();
}

TEST(EdfExportTest, BiosigReadsTheSamplesRateAndEvents) {
    QTemporaryDir dir;
    Recording rec = MakeRecording(2500, 1000.4);  // 2.5 s: the last record half padded
    rec.events = {{0.5, "calibrate 200"}, {2.0, "stop"}, {2.01, "stop reply"}};
    const QString csv = dir.filePath(QStringLiteral("r.csv"));
    ASSERT_NO_FATAL_FAILURE(WriteCsv(csv, rec));
    const QString edf = dir.filePath(QStringLiteral("r.edf"));
    const EdfExportResult result = ExportCsvToEdf(csv.toStdString(), edf.toStdString());
    ASSERT_TRUE(result.bOk) << result.strError;
    EXPECT_TRUE(result.warnings.empty());

    const BiosigRecording got = ReadWithBiosig(edf);
    ASSERT_TRUE(got.bOk) << got.strError.toStdString();
    EXPECT_EQ(got.labels, QStringList({QStringLiteral("Pressure"), QStringLiteral("Pulse")}));
    // Whole hertz: whole milliseconds over 2.5 s cannot tell 1000.4 from either neighbour.
    EXPECT_NEAR(got.dRate, 1000.4, 1.0);
    ASSERT_EQ(got.channels.size(), 2u);
    EXPECT_EQ(got.channels[0].size(), 3 * static_cast<std::size_t>(got.dRate))
        << "three whole one-second records";
    ASSERT_GE(got.channels[0].size(), rec.rows.size());
    for (std::size_t i = 0; i < rec.rows.size(); ++i) {
        ASSERT_EQ(got.channels[0][i], rec.rows[i].wPressure) << "sample " << i;
        ASSERT_EQ(got.channels[1][i], rec.rows[i].wSample) << "sample " << i;
        // Within a sample of the time the CSV gives it, and the CSV's half-millisecond rounding.
        const double dCsvTime = std::round(rec.rows[i].dTime * 1000) / 1000;
        ASSERT_NEAR(i / got.dRate, dCsvTime - 0.012, 1.5e-3) << "sample " << i;
    }
    ASSERT_EQ(got.events.size(), 4u);
    for (std::size_t i = 0; i < rec.events.size(); ++i) {
        EXPECT_EQ(got.events[i].strText.toStdString(), rec.events[i].strWhat);
        EXPECT_NEAR(got.events[i].dPos, rec.events[i].dTime - 0.012, 1e-3)
            << "counted from the first measurement";
    }
    EXPECT_EQ(got.events[3].strText, QStringLiteral("padding, not measured"));
    EXPECT_NEAR(got.events[3].dPos, rec.rows.size() / got.dRate, 1e-3)
        << "marks where the measurements end";
    EXPECT_NEAR(got.events[3].dDuration, 3 - rec.rows.size() / got.dRate, 1e-3);
    EXPECT_FALSE(QFile::exists(edf + QStringLiteral(".part"))) << "nothing left beside it";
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
        const QString csv = dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".csv"));
        ASSERT_NO_FATAL_FAILURE(WriteCsv(csv, c.rec));
        const std::string edf = EdfPathFor(csv.toStdString());
        const EdfExportResult result = ExportCsvToEdf(csv.toStdString(), edf);
        EXPECT_FALSE(result.bOk) << c.name;
        EXPECT_TRUE(result.bNoData) << c.name;
        EXPECT_FALSE(result.strError.empty()) << c.name;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(edf))) << c.name;
    }
}

// A sensor measuring at a steady rate whose measurements reach the program late and in lumps,
// as a reader held until the next frame sees them, and not at all while the line stalls.
// How the data of a stretch reaches the program.
enum class Stall {
    LOST,     // the line stalls: what the sensor measured then never comes
    BURST,    // an adapter holds it back, then hands it all over at once
    STARVED,  // the program, starved of processor time, reads nothing, then catches up slowly
};

struct Stretch {
    double dAt;  // sensor time it begins
    double dSeconds;
    Stall kind;
};

struct AxisCase {
    const char* name;
    double dRate;
    double dSeconds;
    double dHold;  // reads held until the next frame of a screen this long; 0: each on time
    std::vector<Stretch> stalls;
    double dEdfRate;  // as biosig reads the file's
};

void PrintTo(const AxisCase& c, std::ostream* os) {
    *os << c.name;
}

struct SensorRow {
    double dClock;  // when the sensor measured it
    double dArrival;
};

std::vector<SensorRow> SensorRows(const AxisCase& c) {
    std::vector<SensorRow> rows;
    const long nMeasured = std::lround(c.dSeconds * c.dRate);
    for (long n = 0; n < nMeasured; ++n) {
        const double dClock = 3.0 + n / c.dRate;
        double dArrival = dClock + 0.0003;
        if (c.dHold > 0)
            dArrival = std::ceil(dArrival / c.dHold) * c.dHold;
        bool bLost = false;
        for (const Stretch& stall : c.stalls) {
            const double dStart = 3.0 + stall.dAt;
            const double dEnd = dStart + stall.dSeconds;
            if (stall.kind == Stall::STARVED && dClock >= dStart)
                dArrival = std::max(dArrival, dEnd + (dClock - dStart) / 1.5);
            if (dClock < dStart || dClock >= dEnd)
                continue;
            bLost = stall.kind == Stall::LOST;
            if (stall.kind == Stall::BURST)
                dArrival = std::max(dArrival, dEnd + (dClock - dEnd) * 0.001);
        }
        if (!bLost)
            rows.push_back({dClock, dArrival});
    }
    return rows;
}

class EdfTimeAxisTest : public ::testing::TestWithParam<AxisCase> {};

// Every row's sample value is its number, so the EDF+ itself says where each row went.
TEST_P(EdfTimeAxisTest, EachSampleAndBeatStaysAtItsCsvTime) {
    const AxisCase& c = GetParam();
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("korvell-20261214-094512.csv"));
    const std::vector<SensorRow> sensor = SensorRows(c);
    ASSERT_LT(sensor.size(), 65536u);
    Recording rec;
    rec.header = {"Korvell 1.0.0.1", "COM1 /dev/ttyS0", START};
    for (std::size_t i = 0; i < sensor.size(); ++i)
        rec.rows.push_back({sensor[i].dArrival, 100, static_cast<std::uint16_t>(i)});
    rec.events = {{sensor[sensor.size() / 3].dClock, "calibrate 100"}};
    ASSERT_NO_FATAL_FAILURE(WriteCsv(csv, rec));
    // Beats as the analysis finds them, on the sensor's clock: a few a second, some flagged,
    // the first among them.
    struct Beat {
        std::size_t nRow;
        bool bFlagged;
    };
    std::map<double, Beat> beatRows;
    QByteArray beats = QByteArray("# program Korvell 1.0.0.1\n") + BEATS_COLUMN_LINE + '\n';
    for (std::size_t i = 7, n = 1; i < sensor.size();
         i += static_cast<std::size_t>(c.dRate * 0.8), ++n) {
        const double dOnset = std::round(sensor[i].dClock * 1000) / 1000;
        const bool bFlagged = n % 3 == 1;
        beatRows[dOnset - sensor[0].dClock] = {i, bFlagged};
        beats += QByteArray::number(static_cast<qulonglong>(n)) + ',' +
                 QByteArray::number(dOnset, 'f', 3) + QByteArray(25, ',') +
                 (bFlagged ? "irregular" : "") + '\n';
    }
    ASSERT_NO_FATAL_FAILURE(
        WriteText(QString::fromStdString(BeatsPathFor(csv.toStdString())), beats));

    const QString edf = dir.filePath(QStringLiteral("korvell-20261214-094512.edf"));
    const EdfExportResult result = ExportCsvToEdf(csv.toStdString(), edf.toStdString());
    ASSERT_TRUE(result.bOk) << result.strError;
    const BiosigRecording got = ReadWithBiosig(edf);
    ASSERT_TRUE(got.bOk) << got.strError.toStdString();
    EXPECT_NEAR(got.dRate, c.dEdfRate, 1e-6);

    // A sample's EDF+ time against the moment the sensor measured it, counted from the first:
    // within a sample, or the millisecond the CSV's times are written to.
    const double dTolerance = std::max(1.0 / c.dRate, 0.001);
    const long nSampleTolerance = std::lround(std::ceil(dTolerance * c.dRate));
    const std::vector<long>& pulse = got.channels.at(1);
    const std::vector<long> position = FirstPositions(pulse, sensor.size());
    for (std::size_t i = 0; i < sensor.size(); ++i) {
        ASSERT_GE(position[i], 0) << "row " << i << " is missing";
        ASSERT_NEAR(position[i] / got.dRate, sensor[i].dClock - sensor[0].dClock, dTolerance)
            << "row " << i;
    }

    std::vector<Stretch> lost;
    std::copy_if(c.stalls.begin(), c.stalls.end(), std::back_inserter(lost),
                 [](const Stretch& s) { return s.kind == Stall::LOST; });
    std::size_t nGaps = 0;
    int nBeats = 0;
    for (const BiosigEvent& ev : got.events) {
        if (ev.strText.startsWith(QStringLiteral("gap, not measured: "))) {
            ASSERT_LT(nGaps, lost.size()) << "a gap where nothing was lost at " << ev.dPos << " s";
            const Stretch& stall = lost[nGaps++];
            EXPECT_NEAR(ev.dDuration, stall.dSeconds, dTolerance) << ev.strText.toStdString();
            EXPECT_NEAR(ev.dPos, stall.dAt, dTolerance);
            EXPECT_TRUE(ev.strText.endsWith(QStringLiteral(" s"))) << ev.strText.toStdString();
        } else if (ev.strText == QStringLiteral("beat") || ev.strText == QStringLiteral("beat?")) {
            ++nBeats;
            const auto it = beatRows.lower_bound(ev.dPos - dTolerance);
            ASSERT_NE(it, beatRows.end()) << "a beat at " << ev.dPos << " s";
            EXPECT_NEAR(ev.dPos, it->first, dTolerance) << "beat " << nBeats;
            EXPECT_EQ(ev.strText == QStringLiteral("beat?"), it->second.bFlagged)
                << "beat " << nBeats << " at " << ev.dPos << " s";
            // The sample under the annotation is the one the beat began at.
            const long nUnder =
                pulse.at(static_cast<std::size_t>(std::lround(ev.dPos * got.dRate)));
            EXPECT_LE(std::labs(nUnder - static_cast<long>(it->second.nRow)), nSampleTolerance)
                << "beat " << nBeats << " at " << ev.dPos << " s";
        } else if (ev.strText == QStringLiteral("calibrate 100")) {
            EXPECT_NEAR(ev.dPos, rec.events[0].dTime - sensor[0].dClock, dTolerance);
        }
    }
    EXPECT_EQ(nGaps, lost.size());
    EXPECT_EQ(nBeats, static_cast<int>(beatRows.size()));
    EXPECT_EQ(result.nBeats, nBeats);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EdfTimeAxisTest,
    ::testing::Values(
        AxisCase{"Steady", 250, 20, 1.0 / 60, {}, 250},
        AxisCase{"SixSecondStall", 250, 30, 1.0 / 60, {{12, 6, Stall::LOST}}, 250},
        AxisCase{"TwoStalls", 250, 40, 1.0 / 60, {{8, 2, Stall::LOST}, {20, 6, Stall::LOST}}, 250},
        AxisCase{"HeldBackThenBurst", 250, 30, 1.0 / 60, {{12, 6, Stall::BURST}}, 250},
        AxisCase{"StarvedReaderThenAStall",
                 250,
                 30,
                 1.0 / 60,
                 {{2, 1.2, Stall::STARVED}, {12, 6, Stall::LOST}},
                 250},
        AxisCase{"RateBetweenWholeHertz", 250.4, 60, 1.0 / 60, {{20, 6, Stall::LOST}}, 250.4},
        AxisCase{"LineRate", 2844, 15, 1.0 / 60, {{6, 3, Stall::LOST}}, 2844}),
    [](const ::testing::TestParamInfo<AxisCase>& info) { return info.param.name; });

// The header's 80-character recording field names the measured rate whole, at every rate from
// a slow sensor to an adapter flooding the line; nothing in it is cut short.
TEST(EdfExportTest, TheRecordingFieldHoldsTheRateWhole) {
    QTemporaryDir dir;
    for (const double dRate : {250.0, 2844.4, 367383.0}) {
        SCOPED_TRACE(dRate);
        const QString csv = dir.filePath(QStringLiteral("r%1.csv").arg(dRate));
        ASSERT_NO_FATAL_FAILURE(WriteCsv(csv, MakeRecording(static_cast<int>(dRate * 2), dRate)));
        const QString edf = dir.filePath(QStringLiteral("r%1.edf").arg(dRate));
        const EdfExportResult result = ExportCsvToEdf(csv.toStdString(), edf.toStdString());
        ASSERT_TRUE(result.bOk) << result.strError;
        QFile file(edf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // EDF's fixed header: 8 version, 80 patient, then 80 recording.
        const QByteArray field = file.read(168).mid(88).trimmed();
        ASSERT_TRUE(field.endsWith(" Hz measured")) << field.toStdString();
        const int nRate = field.lastIndexOf("rate ");
        ASSERT_GE(nRate, 0) << field.toStdString();
        bool bNumber = false;
        const double dWritten =
            field.mid(nRate + 5, field.size() - 12 - nRate - 5).toDouble(&bNumber);
        EXPECT_TRUE(bNumber) << field.toStdString();
        EXPECT_NEAR(dWritten, result.dRate, 5e-4) << field.toStdString();
        EXPECT_NEAR(result.dRate, dRate, dRate * 1e-3);
    }
}

// A pulse at up to 4 beats a second is annotated whole, however long the records a rate between
// whole hertz asks for (a record has room for 64 annotations), and the count said is the count
// in the file.
TEST(EdfExportTest, EveryBeatHasItsPlaceInTheFile) {
    QTemporaryDir dir;
    const double dRate = 250 + 1.0 / 59;  // whole samples only in records near a minute long
    const int nSeconds = 600;
    const QString csv = dir.filePath(QStringLiteral("r.csv"));
    ASSERT_NO_FATAL_FAILURE(WriteCsv(csv, MakeRecording(static_cast<int>(dRate * nSeconds), dRate)));
    QByteArray beats = "# program Korvell 1.0.0.1\n" + QByteArray(BEATS_COLUMN_LINE) + "\n";
    const int nBeats = static_cast<int>(3.9 * nSeconds) - 2;
    const int nColumns = QByteArray(BEATS_COLUMN_LINE).count(',');
    for (int i = 0; i < nBeats; ++i) {
        QByteArray row = QByteArray::number(i + 1) + "," + QByteArray::number(0.1 + i / 3.9, 'f', 3);
        row += QByteArray(nColumns - 1, ',') + (i % 7 == 0 ? "irregular" : "") + "\n";
        beats += row;
    }
    WriteText(dir.filePath(QStringLiteral("r-beats.csv")), beats);
    const QString edf = dir.filePath(QStringLiteral("r.edf"));
    const EdfExportResult result = ExportCsvToEdf(csv.toStdString(), edf.toStdString());
    ASSERT_TRUE(result.bOk) << result.strError;
    EXPECT_EQ(result.nBeats, nBeats);
    const BiosigRecording got = ReadWithBiosig(edf);
    ASSERT_TRUE(got.bOk) << got.strError.toStdString();
    const long nInFile = std::count_if(got.events.begin(), got.events.end(), [](const BiosigEvent& e) {
        return e.strText == QStringLiteral("beat") || e.strText == QStringLiteral("beat?");
    });
    EXPECT_EQ(nInFile, nBeats);
}

// A conversion that fails leaves neither an EDF+ nor a part of one, and says why in the
// system's words; a start the file does not state is said to be unknown, not taken from the
// clock of the day it was converted.
TEST(EdfExportTest, AFailureLeavesNothingAndSaysWhy) {
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("r.csv"));
    ASSERT_NO_FATAL_FAILURE(WriteCsv(csv, MakeRecording(60000, 1000)));
    const struct {
        const char* name;
        QString edf;
        rlim_t nFileLimit;  // 0: none
        const char* reason;
    } cases[] = {
        {"folder missing", dir.filePath(QStringLiteral("none/r.edf")), 0,
         "No such file or directory"},
        {"disk full on the way", dir.filePath(QStringLiteral("r.edf")), 65536, "File too large"},
    };
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        if (c.nFileLimit > 0)
            limit.rlim_cur = c.nFileLimit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        const EdfExportResult result = ExportCsvToEdf(csv.toStdString(), c.edf.toStdString());
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_FALSE(result.bOk);
        EXPECT_FALSE(result.bNoData);
        EXPECT_EQ(result.strReason, c.reason) << result.strError;
        EXPECT_NE(result.strError.find(c.edf.toStdString()), std::string::npos) << result.strError;
        EXPECT_FALSE(QFile::exists(c.edf));
        EXPECT_FALSE(QFile::exists(c.edf + QStringLiteral(".part")));
    }
    std::signal(SIGXFSZ, oldHandler);

    Recording noStart = MakeRecording(100, 1000);
    noStart.header.strStart.clear();
    const QString csvNoStart = dir.filePath(QStringLiteral("nostart.csv"));
    ASSERT_NO_FATAL_FAILURE(WriteCsv(csvNoStart, noStart));
    const QString edf = dir.filePath(QStringLiteral("nostart.edf"));
    const EdfExportResult result = ExportCsvToEdf(csvNoStart.toStdString(), edf.toStdString());
    ASSERT_TRUE(result.bOk) << result.strError;
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find("no start time"), std::string::npos) << result.warnings[0];
    QFile file(edf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(184).mid(168), "01.01.8500.00.00") << "EDF+'s start not known";
}

}  // namespace
