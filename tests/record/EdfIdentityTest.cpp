// A take's EDF+ header: the patient and recording fields as printable US-ASCII within what
// each field holds, the name by its Latin form where it has no other, and the rate's own
// statement kept whole in the field or moved to an annotation; a rate the user fixed is the
// file's rate.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <optional>
#include <QTemporaryDir>

#include "BiosigReader.h"
#include "CsvRecordWriter.h"
#include "EdfExport.h"

namespace {

constexpr char TAKE_LINES[] =
    "# take 7d0c2a9e-0000-4000-8000-000000000001\n"
    "# examination e0000000-0000-4000-8000-000000000009\n"
    "# patient P-9\n# hand left\n# position chi\n# depth medium\n";

bool PrintableAscii(const QByteArray& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

// Two seconds at 250 a second, with the take's lines when bTake.
void WriteTakeCsv(const QString& path, bool bTake) {
    CsvRecordWriter writer;
    RecordHeader header{"Korvell 1.0.0.1", "COM1 /dev/ttyS0", "2027-01-02T10:00:00+08:00"};
    if (bTake)
        header.strExtraLines = TAKE_LINES;
    ASSERT_TRUE(writer.Open(path.toStdString(), header)) << writer.Error();
    for (int i = 0; i < 500; ++i)
        writer.WriteRow(0.004 * i, static_cast<std::uint16_t>(1000 + i),
                        static_cast<std::uint16_t>(2000 + i % 50));
    ASSERT_TRUE(writer.Close()) << writer.Error();
}

// EDF's fixed header: 8 version, 80 patient, then 80 recording.
void ReadFields(const QString& edf, QByteArray& patient, QByteArray& recording) {
    QFile file(edf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(168);
    patient = head.mid(8, 80);
    recording = head.mid(88, 80);
}

TEST(EdfIdentity, TheFieldsOfAPatientAndAVisit) {
    const std::string longCode(70, 'C');
    const struct {
        const char* name;
        EdfIdentity identity;
        const char* code;
        const char* patientName;
        const char* examination;
        const char* operatorName;
    } rows[] = {
        {"a name in Latin letters as it is, spaces as _",
         {"P1", "F", 1980, 5, 2, "Anna Maria Li", "", "e0000000-0000-4000-8000-000000000009",
          "dr li"},
         "P1", "Anna_Maria_Li", "e0000000", "dr_li"},
        {"a Chinese name by its pinyin", {"P2", "M", 0, 0, 0, "张三", "Zhang San", "abc", "op"},
         "P2", "Zhang_San", "abc", "op"},
        {"a Chinese name without pinyin is not known",
         {"P3", "", 0, 0, 0, "张三", "", "abc", "op"}, "P3", "X", "abc", "op"},
        {"a name with a control character is not known",
         {"P4", "", 0, 0, 0, "Anna\tLi", "", "abc", "op"}, "P4", "X", "abc", "op"},
        {"an operator's name outside US-ASCII is not known",
         {"P5", "", 0, 0, 0, "Li", "", "abc", "王医生"}, "P5", "Li", "abc", "X"},
        {"nothing known", {"", "", 0, 0, 0, "", "", "", ""}, "X", "X", "X", "X"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const EdfHeaderFields fields = EdfFieldsOf(row.identity);
        EXPECT_EQ(fields.strCode, row.code);
        EXPECT_EQ(fields.strName, row.patientName);
        EXPECT_EQ(fields.strExamination, row.examination);
        EXPECT_EQ(fields.strOperator, row.operatorName);
    }
    // A code and a name too long for the field: both cut, the name still there.
    EdfIdentity longOne{longCode, "M", 1980, 5, 2, std::string(90, 'n'), "", "abc", "op"};
    const EdfHeaderFields fields = EdfFieldsOf(longOne);
    EXPECT_LE(fields.strCode.size() + 1 + 2 + 12 + fields.strName.size(), EDF_PATIENT_ROOM);
    EXPECT_FALSE(fields.strName.empty());
}

TEST(EdfIdentity, ATakesEdfNamesItsPatientAndVisit) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        bool bTake;
        std::optional<EdfIdentity> identity;
        const char* patientField;    // the field's start
        const char* recordingField;  // the field's start
    } rows[] = {
        {"a recording that is no take keeps EDF+'s unknowns", false, std::nullopt, "X X X X",
         "Startdate 02-JAN-2027 X X Korvell rate "},
        {"a take's own lines give its code and visit", true, std::nullopt, "P-9 X X X",
         "Startdate 02-JAN-2027 e0000000 X Korvell"},
        {"the store's patient gives sex, birth date and name", true,
         EdfIdentity{"P-9", "F", 1980, 5, 2, "张三", "Zhang San",
                     "e0000000-0000-4000-8000-000000000009", "a long operator name"},
         "P-9 F 02-MAY-1980 Zhang_San", "Startdate 02-JAN-2027 e0000000 a_long_operator_name Korvell"},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString csv = dir.filePath(QStringLiteral("t%1.csv").arg(++n));
        const QString edf = dir.filePath(QStringLiteral("t%1.edf").arg(n));
        ASSERT_NO_FATAL_FAILURE(WriteTakeCsv(csv, row.bTake));
        const EdfExportResult result = ExportCsvToEdf(
            csv.toStdString(), edf.toStdString(), row.identity ? &*row.identity : nullptr);
        ASSERT_TRUE(result.bOk) << result.strError;
        QByteArray patient, recording;
        ASSERT_NO_FATAL_FAILURE(ReadFields(edf, patient, recording));
        EXPECT_TRUE(patient.startsWith(row.patientField)) << patient.toStdString();
        EXPECT_TRUE(recording.startsWith(row.recordingField)) << recording.toStdString();
        EXPECT_TRUE(PrintableAscii(patient + recording));
        // The rate stands whole in the field, or whole in an annotation; never cut short.
        const BiosigRecording read = ReadWithBiosig(edf);
        ASSERT_TRUE(read.bOk) << read.strError.toStdString();
        const bool bInField = recording.trimmed().endsWith(" Hz measured");
        const bool bAnnotated = std::any_of(read.events.begin(), read.events.end(), [](auto& ev) {
            return ev.strText.startsWith(QStringLiteral("rate ")) &&
                   ev.strText.endsWith(QStringLiteral(" Hz measured"));
        });
        EXPECT_NE(bInField, bAnnotated) << recording.toStdString();
        if (!bInField) {
            EXPECT_FALSE(recording.contains("rate")) << recording.toStdString();
        }
    }
}

TEST(EdfExportFixedRate, TheRateTheUserGaveIsTheFilesRate) {
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("fixed.csv"));
    {
        // Arrivals a little faster than the sensor's 250 a second, as a drifting host clock.
        CsvRecordWriter writer;
        ASSERT_TRUE(writer.Open(csv.toStdString(), {"Korvell 1.0.0.1", "COM1 /dev/ttyS0",
                                                   "2027-01-02T10:00:00+08:00"}));
        for (int i = 0; i < 5000; ++i)
            writer.WriteRow(i / 251.0, 1000, static_cast<std::uint16_t>(2000 + i % 50));
        ASSERT_TRUE(writer.Close());
    }
    const struct {
        const char* name;
        double dFixed;
        double dFileRate;
        const char* rateText;
    } rows[] = {
        {"measured", 0, 251, " Hz measured"},
        {"fixed by --sample-rate", 250, 250, "rate 250 Hz fixed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString edf = dir.filePath(QStringLiteral("%1.edf").arg(row.dFixed));
        const EdfExportResult result =
            ExportCsvToEdf(csv.toStdString(), edf.toStdString(), nullptr, row.dFixed);
        ASSERT_TRUE(result.bOk) << result.strError;
        EXPECT_NEAR(result.dEdfRate, row.dFileRate, 0.01);
        const BiosigRecording read = ReadWithBiosig(edf);
        ASSERT_TRUE(read.bOk) << read.strError.toStdString();
        EXPECT_NEAR(read.dRate, row.dFileRate, 0.01);
        QByteArray patient, recording;
        ASSERT_NO_FATAL_FAILURE(ReadFields(edf, patient, recording));
        EXPECT_TRUE(recording.contains(row.rateText)) << recording.toStdString();
    }
}

}  // namespace
