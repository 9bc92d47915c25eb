// The recording's CSV: what the writer puts in the file, byte for byte, and what the reader
// makes of good, cut and foreign files.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "CsvRecordReader.h"
#include "CsvRecordWriter.h"

namespace {

constexpr char HEADER[] =
    "# program Korvell 1.0.0.1\n"
    "# port COM1 /dev/ttyS0\n"
    "# start 2026-12-14T09:45:12+01:00\n"
    "time_s,pressure,sample\n";

std::string TempPath(const char* name) {
    // The process number keeps test processes running at the same time off each other's files.
    return ::testing::TempDir() + "/" + name + std::to_string(getpid());
}

std::string ReadAll(const std::string& path) {
    // Binary mode, so that the comparison sees the very bytes on disk. A file that cannot be
    // opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CsvRecordWriterTest, WritesHeaderRowsAndEventsAsTheyCome) {
    const std::string path = TempPath("writer");
    // Open refuses a path that exists, so a file left by an earlier run has to go first.
    std::remove(path.c_str());
    CsvRecordWriter writer;
    ASSERT_TRUE(
        writer.Open(path, {"Korvell 1.0.0.1", "COM1 /dev/ttyS0", "2026-12-14T09:45:12+01:00"}))
        << writer.Error();
    EXPECT_EQ(ReadAll(path), HEADER) << "the header is on disk before the first row";
    writer.WriteRow(0.0004, 0, 65535);
    writer.WriteRow(1.2344, 1234, 1);
    EXPECT_EQ(ReadAll(path), HEADER) << "rows wait for a flush";
    // The line break inside the text must come out as a space, or the rest of the event would
    // stand on a line without its # and be read as a row. The time is rounded to milliseconds:
    // 12.3451 becomes 12.345.
    ASSERT_TRUE(writer.WriteEvent(12.3451, "calibrate\n200"));
    EXPECT_EQ(ReadAll(path),
              std::string(HEADER) + "0.000,0,65535\n1.234,1234,1\n# 12.345 calibrate 200\n")
        << "an event flushes the rows before it, on one line of its own";
    // No event or flush follows this row, so only Close can bring it to disk. RowCount then gives
    // 3: the event is not counted as a row.
    writer.WriteRow(13, 7, 8);
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(writer.RowCount(), 3);
    EXPECT_TRUE(ReadAll(path).size() > 0 && ReadAll(path).back() == '\n');

    CsvRecordWriter again;
    EXPECT_FALSE(again.Open(path, {})) << "an existing recording is never overwritten";
    EXPECT_NE(again.Error().find("File exists"), std::string::npos) << again.Error();
    std::remove(path.c_str());
}

// A file-size limit fails writes the way a full disk does, without needing one.
TEST(CsvRecordWriterTest, AFailedWriteIsReportedAndTheRowsBeforeItStayWhole) {
    const std::string path = TempPath("full");
    std::remove(path.c_str());
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit return an
    // error, which the writer can then report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered; the hard one stays, so the old value can be put back without
    // privileges.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    CsvRecordWriter writer;
    bool ok = writer.Open(path, {"Korvell", "COM1 /dev/ttyS0", "2026-12-14T09:45:12+00:00"});
    int nFlushes = 0;
    // 10000 rows of at least 10 bytes go far beyond 4096, so some flush must fail, and ok then
    // ends the loop. A flush of 50 rows is well under the limit, so the first ones succeed and
    // leave rows to check.
    for (int i = 0; ok && i < 10000; ++i) {
        writer.WriteRow(i / 1000.0, static_cast<std::uint16_t>(i), 1);
        if (i % 50 == 49) {
            ok = writer.Flush();
            ++nFlushes;
        }
    }
    writer.Abandon();
    // Limit and handler are restored before the checks, since an ASSERT that returned early would
    // leave both in force for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok) << "the write past the limit must fail";
    EXPECT_NE(writer.Error().find("cannot write"), std::string::npos) << writer.Error();
    Recording rec;
    // The limit may cut the file in the middle of a row. The reader skips such a last row with a
    // warning, so the read still has to succeed.
    const CsvReadResult read = ReadCsvRecording(path, rec);
    ASSERT_TRUE(read.bOk) << read.strError;
    ASSERT_FALSE(rec.rows.empty());
    // Each row carried its own number as pressure, so a row lost, doubled or out of order shows at
    // once.
    for (std::size_t i = 0; i < rec.rows.size(); ++i)
        ASSERT_EQ(rec.rows[i].wPressure, i) << "rows before the failure are the ones written";
    std::remove(path.c_str());
}

struct ReadCase {
    const char* name;
    std::string text;
    bool bOk;
    std::size_t nRows;
    std::size_t nEvents;
    const char* errorOrWarning;  // a piece of the one-line message, or empty
};

// GoogleTest calls this to name the parameter in its output; without it the struct would be
// printed as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class CsvRecordReaderTest : public ::testing::TestWithParam<ReadCase> {};

// The text in memory and the file read as a stream are two entrances to one reading.
TEST_P(CsvRecordReaderTest, Reads) {
    const ReadCase& c = GetParam();
    const std::string path = TempPath("read");
    {
        // The inner block closes the file, so all the text is on disk before the reader opens it.
        std::ofstream out(path, std::ios::binary);
        out << c.text;
    }
    for (const bool bFile : {false, true}) {
        SCOPED_TRACE(bFile ? "from the file" : "from the text");
        Recording rec;
        const CsvReadResult r =
            bFile ? ReadCsvRecording(path, rec) : ParseCsvRecording(c.text, rec);
        EXPECT_EQ(r.bOk, c.bOk) << r.strError;
        // A read that succeeds can still carry a warning, so the text to check depends on the
        // outcome.
        const std::string& message = r.bOk ? r.strWarning : r.strError;
        EXPECT_NE(message.find(c.errorOrWarning), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << "one line";
        // After a failed read the counts in rec are not part of what is tested.
        if (!c.bOk)
            continue;
        EXPECT_EQ(rec.rows.size(), c.nRows);
        EXPECT_EQ(rec.events.size(), c.nEvents);
    }
    std::remove(path.c_str());
}

const std::string H = HEADER;

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvRecordReaderTest,
    ::testing::Values(
        ReadCase{"HeaderOnly", H, true, 0, 0, ""},
        ReadCase{"RowsAndEvents",
                 H + "0.000,1,2\n# 0.001 start\n0.002,65535,0\n# 0.003 stop reply\n", true, 2, 2,
                 ""},
        ReadCase{"WindowsLineEnds", "time_s,pressure,sample\r\n0.000,1,2\r\n", true, 1, 0, ""},
        ReadCase{"HalfLastRowSkipped", H + "0.000,1,2\n0.001,3,4", true, 1, 0,
                 "line 6: half last row skipped"},
        ReadCase{"HalfRowThatParsesStillSkipped", H + "0.000,1,2\n0.001,3,45", true, 1, 0,
                 "half last row"},
        ReadCase{"UnknownColumnLine", "# program Korvell\ntime,p,s\n0,1,2\n", false, 0, 0,
                 "line 2: not a Korvell recording"},
        ReadCase{"NoColumnLine", "# program Korvell\n# port COM1\n", false, 0, 0, "no column line"},
        ReadCase{"Empty", "", false, 0, 0, "empty file"},
        ReadCase{"Binary", std::string("\xF0\x1F\x04\x32\x00\x01", 6), false, 0, 0,
                 "not a Korvell recording"},
        ReadCase{"BadRowInTheMiddle", H + "0.000,1,2\n0.001,x,4\n0.002,5,6\n", false, 0, 0,
                 "line 6: not a row"},
        ReadCase{"ValueOutOfRange", H + "0.000,65536,2\n", false, 0, 0, "line 5"},
        ReadCase{"NegativeValue", H + "0.000,-1,2\n", false, 0, 0, "line 5"},
        ReadCase{"TimeGoesBackwards", H + "1.000,1,2\n0.500,1,2\n", false, 0, 0,
                 "time goes backwards"},
        ReadCase{"NoEndOfLineAnywhere", std::string(3u << 20, 'x'), false, 0, 0,
                 "not a Korvell recording"},
        ReadCase{"BlankLinesInTheHeader", "# program Korvell\n\r\n\ntime_s,pressure,sample\n0.000,1,2\n",
                 true, 1, 0, ""},
        ReadCase{"AJumpOfADayIsAStall", H + "0.000,1,2\n86400.000,1,2\n", true, 2, 0, ""},
        ReadCase{"AJumpOfMoreThanADay", H + "0.000,1,2\n0.004,1,2\n86400.005,1,2\n", false, 0, 0,
                 "line 7: row 3: time jumps by 86400.001 s"},
        ReadCase{"AJumpTooLargeForAnyFormatter", H + "4.000,1,2\n10000000000000004.0,1,2\n", false,
                 0, 0, "row 2: time jumps by 10000000000000000 s"},
        ReadCase{"AFirstTimeBeyondTheMillisecond", H + "9000000000000.000,1,2\n", false, 0, 0,
                 "line 5: row 1: time 9000000000000 s cannot be represented"},
        ReadCase{"AnEventTimeBeyondTheMillisecond", H + "0.000,1,2\n# 99999999999999999999 stop\n",
                 false, 0, 0, "line 6: event time"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// A day at the line rate is gigabytes: the file is read a piece at a time, twice over for the
// EDF+, and what is not a recording is said so, whatever it is.
TEST(CsvRecordStreamTest, ReadsAgainFromTheStartAndNamesWhatItCannotRead) {
    const std::string path = TempPath("stream");
    {
        std::ofstream out(path, std::ios::binary);
        out << HEADER;
        // Rows across many reads of the stream's buffer.
        for (int i = 0; i < 200000; ++i)
            out << FormatRecordTime(i / 1000.0) << ",1," << i % 65536 << "\n";
        out << "# 200.000 stop reply\n";
    }
    CsvRecordStream stream;
    ASSERT_TRUE(stream.Open(path)) << stream.Error();
    EXPECT_EQ(stream.Header().strPort, "COM1 /dev/ttyS0");
    // The second pass must give the same counts as the first, which shows that Rewind goes back to
    // the first row and starts the parsing afresh after END.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first pass" : "second pass");
        long nRows = 0;
        long nEvents = 0;
        RecordRow row{};
        RecordEvent ev;
        for (CsvLineParser::Item item; (item = stream.Next(row, ev)) != CsvLineParser::END;) {
            ASSERT_NE(item, CsvLineParser::FAILED) << stream.Error();
            // The sample is the row number modulo 65536, to fit 16 bits: row 65535 holds 65535 and
            // row 65536 holds 0. A piece lost or read twice where two reads of the buffer meet
            // would break the sequence.
            if (item == CsvLineParser::ROW)
                ASSERT_EQ(row.wSample, nRows++ % 65536);
            else
                ++nEvents;
        }
        EXPECT_EQ(nRows, 200000);
        EXPECT_EQ(nEvents, 1);
        ASSERT_TRUE(stream.Rewind()) << stream.Error();
    }
    std::remove(path.c_str());

    const struct {
        const char* name;
        std::string path;
        const char* error;
    } cases[] = {
        {"directory", ::testing::TempDir(), "a directory, not a recording"},
        {"missing", TempPath("missing"), "cannot open: No such file or directory"},
    };
    // Messages are compared whole here. The directory has its own wording because Linux lets one
    // be opened for reading and fails only at the read.
    for (const auto& c : cases) {
        CsvRecordStream bad;
        EXPECT_FALSE(bad.Open(c.path)) << c.name;
        EXPECT_EQ(bad.Error(), c.error) << c.name;
    }
}

}  // namespace
