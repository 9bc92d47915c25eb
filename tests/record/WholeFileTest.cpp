// How Korvell puts files on disk and reads them back: a file written whole or not at all over
// whatever stands at its name, files created fresh and private for data as it arrives, the
// beats file read within bounds, and numbers that have their text however large.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "BeatsCsv.h"
#include "BeatsFileReader.h"
#include "EdfTimeAxis.h"
#include "PrivateFile.h"
#include "WholeFileWriter.h"

namespace fs = std::filesystem;

namespace {

class Folder {
public:
    Folder() {
        std::string pattern = ::testing::TempDir() + "/korvell-files-XXXXXX";
        m_path = ::mkdtemp(pattern.data());
    }
    ~Folder() { fs::remove_all(m_path); }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool AnyTemporaryIn(const Folder& folder) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.Path()))
        if (entry.path().filename().string().find(".part") != std::string::npos)
            return true;
    return false;
}

struct NameCase {
    const char* name;
    // Puts something at the name "out" (and "victim.txt" beside it, holding "victim").
    std::function<void(const Folder&)> setUp;
    bool bWritten;
    const char* error;           // a piece of the one-line refusal
    std::string strOut = "out";  // the name written, under the folder unless absolute
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class WholeFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(WholeFileNameTest, WritesOverAFileOrALinkAndRefusesTheRest) {
    const NameCase& c = GetParam();
    Folder folder;
    WriteText(folder / "victim.txt", "victim");
    WriteText(folder / "input.csv", "the recording");
    c.setUp(folder);
    const std::string out = c.strOut[0] == '/' ? c.strOut : folder / c.strOut;
    WholeFileWriter file;
    const bool bWritten =
        file.Open(out, {folder / "input.csv"}) && file.Write("new") && file.Commit();
    EXPECT_EQ(bWritten, c.bWritten) << file.Error();
    EXPECT_EQ(ReadText(folder / "victim.txt"), "victim");
    EXPECT_EQ(ReadText(folder / "input.csv"), "the recording");
    EXPECT_FALSE(AnyTemporaryIn(folder));
    if (c.bWritten) {
        EXPECT_EQ(ReadText(out), "new");
        EXPECT_EQ(ModeOf(out), 0600u);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out)));
    } else {
        EXPECT_NE(file.Error().find(c.error), std::string::npos) << file.Error();
        EXPECT_NE(file.Error().find(out), std::string::npos) << "names the file";
        EXPECT_EQ(file.Error().find('\n'), std::string::npos) << "one line";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, WholeFileNameTest,
    ::testing::Values(
        NameCase{"NothingThere", [](const Folder&) {}, true, ""},
        NameCase{"AnOlderFile", [](const Folder& f) { WriteText(f / "out", "old"); }, true, ""},
        NameCase{"ALinkToAnotherFile",
                 [](const Folder& f) { fs::create_symlink("victim.txt", f / "out"); }, true, ""},
        NameCase{"ALinkToNothing",
                 [](const Folder& f) { fs::create_symlink("nowhere", f / "out"); }, true, ""},
        NameCase{"AFifo", [](const Folder& f) { ::mkfifo((f / "out").c_str(), 0600); }, false,
                 "a FIFO, not a file"},
        NameCase{"ADirectory", [](const Folder& f) { fs::create_directory(f / "out"); }, false,
                 "Is a directory"},
        NameCase{"ADevice", [](const Folder&) {}, false, "a device, not a file", "/dev/full"},
        NameCase{"TheInputUnderAnotherName",
                 [](const Folder& f) { fs::create_hard_link(f / "input.csv", f / "out"); }, false,
                 "the file being read"},
        NameCase{"TheInputItself", [](const Folder&) {}, false, "the file being read",
                 "input.csv"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

TEST(WholeFileWriterTest, WhatAKilledRunLeftGoesAndAWriterAtWorkKeepsItsOwn) {
    Folder folder;
    WriteText(folder / "out.part", "half of a killed run's file");
    WriteText(folder / "out.part-2", "another");
    WholeFileWriter first;
    ASSERT_TRUE(first.Open(folder / "out")) << first.Error();
    EXPECT_FALSE(fs::exists(folder / "out.part-2")) << "left over, so removed";
    // A second writer of the same name meanwhile: the first's file is locked, so it stays.
    WholeFileWriter second;
    ASSERT_TRUE(second.Open(folder / "out")) << second.Error();
    ASSERT_TRUE(first.Write("first") && first.Commit()) << first.Error();
    ASSERT_TRUE(second.Write("second") && second.Commit()) << second.Error();
    EXPECT_EQ(ReadText(folder / "out"), "second");
    EXPECT_FALSE(AnyTemporaryIn(folder));
}

TEST(WholeFileWriterTest, AFailedWriteLeavesTheOlderFileAndNoTemporary) {
    Folder folder;
    WriteText(folder / "out", "the file before");
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4096;  // a disk that takes 4 KB, then no more
    WholeFileWriter file;
    ASSERT_TRUE(file.Open(folder / "out"));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool bWritten = file.Write(std::string(10000, 'x'));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(bWritten);
    EXPECT_FALSE(file.Commit()) << "nothing to commit after a failure";
    EXPECT_NE(file.Error().find("cannot write " + (folder / "out")), std::string::npos)
        << file.Error();
    EXPECT_EQ(ReadText(folder / "out"), "the file before");
    EXPECT_FALSE(AnyTemporaryIn(folder));
}

TEST(WholeFileWriterTest, AFileNeverCommittedLeavesNothing) {
    Folder folder;
    {
        WholeFileWriter file;
        ASSERT_TRUE(file.Open(folder / "out"));
        ASSERT_TRUE(file.Write("half"));
    }
    EXPECT_FALSE(fs::exists(folder / "out"));
    EXPECT_FALSE(AnyTemporaryIn(folder));
}

TEST(PrivateFileTest, AFreshFileNeverOpensWhatStandsThereAndOnlyItsOwnerReadsIt) {
    Folder folder;
    const int fd = CreateFreshFile(folder / "new.csv");
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(ModeOf(folder / "new.csv"), 0600u);
    EXPECT_LT(CreateFreshFile(folder / "new.csv"), 0);
    EXPECT_EQ(errno, EEXIST);
    fs::create_symlink("nowhere", folder / "link.csv");
    EXPECT_LT(CreateFreshFile(folder / "link.csv"), 0) << "never through a link";
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
}

TEST(PrivateFileTest, FoldersMadeAreTheOwnersAloneAndThoseThereStayAsTheyAre) {
    Folder folder;
    ::chmod(folder.Path().c_str(), 0755);
    ASSERT_TRUE(MakePrivateFolders(folder / "a/b/c"));
    EXPECT_EQ(ModeOf(folder / "a"), 0700u);
    EXPECT_EQ(ModeOf(folder / "a/b/c"), 0700u);
    EXPECT_EQ(ModeOf(folder.Path()), 0755u);
    EXPECT_TRUE(MakePrivateFolders(folder / "a/b/c")) << "there already";
    WriteText(folder / "file", "");
    EXPECT_FALSE(MakePrivateFolders(folder / "file/d"));
    EXPECT_EQ(errno, ENOTDIR);
}

struct BeatsCase {
    const char* name;
    std::string text;
    long nBeats;
    const char* message;  // a piece of the error or the warning, or empty
};

void PrintTo(const BeatsCase& c, std::ostream* os) {
    *os << c.name;
}

class BeatsFileReaderTest : public ::testing::TestWithParam<BeatsCase> {};

TEST_P(BeatsFileReaderTest, ReadsEveryWholeRowWithinItsLineCap) {
    const BeatsCase& c = GetParam();
    Folder folder;
    WriteText(folder / "c-beats.csv", c.text);
    BeatsFileReader reader;
    long n = 0;
    BeatOnset beat{};
    if (reader.Open(folder / "c-beats.csv"))
        for (; reader.Next(beat); ++n) {
        }
    EXPECT_EQ(n, c.nBeats);
    const std::string message = reader.Error() + reader.Warning();
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_EQ(*c.message == '\0', message.empty()) << message;
}

const std::string COLUMNS = "# program Korvell 1.0.0.1\nbeat,onset_s,peak_s,flags\n";

INSTANTIATE_TEST_SUITE_P(
    Files, BeatsFileReaderTest,
    ::testing::Values(
        BeatsCase{"Rows", COLUMNS + "1,0.5,0.6,\n2,1.3,1.4,irregular\n", 2, ""},
        BeatsCase{"WindowsLineEnds",
                  "# program Korvell 1.0.0.1\r\nbeat,onset_s,peak_s,flags\r\n1,0.5,0.6,\r\n"
                  "2,1.3,1.4,irregular\r\n",
                  2, ""},
        BeatsCase{"AWholeLastRowWithoutItsEnd", COLUMNS + "1,0.5,0.6,\n2,1.3,1.4,", 2, ""},
        BeatsCase{"AHalfLastRow", COLUMNS + "1,0.5,0.6,\n2,1.3", 1,
                  "line 4: half last row skipped"},
        BeatsCase{"ALineLongerThanABeatsFileHas", COLUMNS + std::string(100000, '1') + "\n", 0,
                  "a line longer than 65536 bytes"},
        BeatsCase{"NoColumnLine", "# program Korvell\n1,0.5,0.6,\n", 0, "not a beats file"},
        BeatsCase{"NoLineEndAtAll", std::string(1 << 20, '\0'), 0, "a line longer than"},
        BeatsCase{"NotABeat", COLUMNS + "1,soon,0.6,\n", 0, "line 3: not a beat"}),
    [](const ::testing::TestParamInfo<BeatsCase>& info) { return info.param.name; });

TEST(BeatsFileReaderTest, AFifoOrADeviceIsRefusedWithoutWaitingOnIt) {
    Folder folder;
    ASSERT_EQ(::mkfifo((folder / "fifo-beats.csv").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", folder / "zero-beats.csv");
    for (const char* name : {"fifo-beats.csv", "zero-beats.csv"}) {
        SCOPED_TRACE(name);
        BeatsFileReader reader;
        EXPECT_FALSE(reader.Open(folder / name));
        EXPECT_NE(reader.Error().find("not a file"), std::string::npos) << reader.Error();
    }
}

// The onset field of a beats row, read back as a plain parser would.
double OnsetOf(const std::string& row) {
    const std::size_t a = row.find(',');
    const std::size_t b = row.find(',', a + 1);
    double d = 0;
    std::from_chars(row.data() + a + 1, row.data() + b, d);
    return d;
}

TEST(FixedDecimalTest, EveryFiniteValueHasItsTextWithoutOverflow) {
    for (const double d :
         {0.0, 1.0005, -2.5, 9.2e15, -9.3e15, 1e16, 4.6e15, 1.7e308, -1.7e308, 123456789012.3456}) {
        SCOPED_TRACE(d);
        PulseBeat beat;
        beat.dOnset = d;
        const std::string row = BeatsCsvRow(beat);
        EXPECT_NEAR(OnsetOf(row), d, std::fabs(d) * 1e-15 + 0.0005) << row;
        const std::string onset =
            row.substr(row.find(',') + 1, row.find(',', row.find(',') + 1) - row.find(',') - 1);
        EXPECT_EQ(onset.size() - onset.find('.'), 4u) << "three decimals: " << onset;
        const std::string text = FormatDecimal(d, 3);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_NEAR(back, d, std::fabs(d) * 1e-15 + 0.0005) << text;
    }
}

}  // namespace
