// Reading the command line and choosing the language, without a display.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "CommandLine.h"
#include "KorvellVersion.h"
#include "QStringPrinter.h"
#include "UiLanguage.h"

namespace {

TEST(CommandLine, OptionsAndWrongCommandLines) {
    const struct {
        const char* name;
        QStringList args;
        int nExitCode;
        QString port;
        QString lang;
        QString error;  // in the first line of standard error
    } rows[] = {
        {"no options: the window with COM1", {}, -1, "", "", ""},
        {"--port DEVICE", {"--port", "/dev/ttyUSB0"}, -1, "/dev/ttyUSB0", "", ""},
        {"--port=DEVICE", {"--port=COM3"}, -1, "COM3", "", ""},
        {"--lang en with --port",
         {"--lang", "en", "--port", "/dev/pts/3"},
         -1,
         "/dev/pts/3",
         "en",
         ""},
        {"--lang zh", {"--lang=zh"}, -1, "", "zh", ""},
        {"--lang in a language Korvell does not have", {"--lang", "fr"}, 2, "", "", "--lang"},
        {"--port without its device", {"--port"}, 2, "", "", "Missing value after '--port'"},
        {"--port with an empty device", {"--port="}, 2, "", "", "--port"},
        {"an unknown option", {"--bogus"}, 2, "", "", "Unknown option 'bogus'"},
        {"an unknown short option", {"-x"}, 2, "", "", "Unknown option 'x'"},
        {"a plain argument", {"COM3"}, 2, "", "", "unexpected argument 'COM3'"},
        {"--sample-rate that is no number", {"--sample-rate", "fast"}, 2, "", "", "--sample-rate"},
        {"--sample-rate of zero", {"--sample-rate=0"}, 2, "", "", "--sample-rate"},
        {"--sample-rate beyond the line", {"--sample-rate", "1e6"}, 2, "", "", "--sample-rate"},
        {"-o without --report", {"-o", "a.pdf"}, 2, "", "", "--report"},
        {"--analyse with an empty file", {"--analyse="}, 2, "", "", "--analyse"},
        {"two commands at once",
         {"--analyse", "a.csv", "--report", "a.csv"},
         2,
         "",
         "",
         "one of them"},
        {"--takes with --import", {"--takes", "--import", "a.csv"}, 2, "", "", "one of them"},
        {"--import without its place",
         {"--import", "a.csv", "--patient", "P1", "--hand", "left"},
         2,
         "",
         "",
         "--position"},
        {"--hand that is no hand",
         {"--import", "a.csv", "--patient", "P1", "--hand", "middle", "--position", "cun",
          "--depth", "light"},
         2,
         "",
         "",
         "--hand must be left, right"},
        {"--birth that is no date",
         {"--import", "a.csv", "--patient", "P1", "--hand", "left", "--position", "cun",
          "--depth", "light", "--birth", "1970-13-01"},
         2,
         "",
         "",
         "--birth"},
        {"--format other than csv or json", {"--takes", "--format", "xml"}, 2, "", "", "--format"},
        {"--patient-name without --import", {"--patient-name", "Name"}, 2, "", "", "--import"},
        {"--database of another kind", {"--takes", "--database", "mysql://db/k"}, 2, "", "",
         "--database must be"},
        {"--export-examination without its folder", {"--export-examination", "e1"}, 2, "", "",
         "-o DIR"},
        {"--anonymise without --export-examination",
         {"--examination-report", "e1", "--anonymise"}, 2, "", "", "--anonymise"},
        {"--examination-report beside --report",
         {"--examination-report", "e1", "--report", "a.csv"}, 2, "", "", "one of them"},
        {"--patient-latin without --patient", {"--patient-latin", "Zhang San"}, 2, "", "",
         "--patient-latin"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CommandLineResult result = ParseCommandLine(QStringList("korvell") + row.args);
        EXPECT_EQ(result.nExitCode, row.nExitCode);
        EXPECT_TRUE(result.strOut.isEmpty());
        if (row.nExitCode < 0) {
            EXPECT_EQ(result.options.strPort, row.port);
            EXPECT_EQ(result.options.strLang, row.lang);
            EXPECT_TRUE(result.strErr.isEmpty());
            continue;
        }
        // One line saying what is wrong, then the usage.
        const QString firstLine = result.strErr.section(QLatin1Char('\n'), 0, 0);
        EXPECT_TRUE(firstLine.contains(row.error)) << firstLine.toStdString();
        EXPECT_TRUE(result.strErr.section(QLatin1Char('\n'), 1).startsWith("Usage:"))
            << result.strErr.toStdString();
    }
}

TEST(CommandLine, AnalysisOptionsCarryTheirValues) {
    // --analysis is a bare switch beside --analyse, which takes a file. Giving both in one line
    // shows that the parser does not take one for a shortened form of the other.
    const CommandLineResult analyse = ParseCommandLine(
        {"korvell", "--analyse", "rec.csv", "--sample-rate", "250.5", "--analysis"});
    // Stops the test here and prints the parser's own message, as the option values mean little
    // after a refusal.
    ASSERT_EQ(analyse.nExitCode, -1) << analyse.strErr.toStdString();
    EXPECT_EQ(analyse.options.strAnalyse, "rec.csv");
    EXPECT_DOUBLE_EQ(analyse.options.dSampleRate, 250.5);
    EXPECT_TRUE(analyse.options.bAnalysis);

    const CommandLineResult report =
        ParseCommandLine({"korvell", "--report", "rec.csv", "-o", "out.pdf", "--lang", "en"});
    ASSERT_EQ(report.nExitCode, -1) << report.strErr.toStdString();
    EXPECT_EQ(report.options.strReport, "rec.csv");
    EXPECT_EQ(report.options.strReportOut, "out.pdf");
    // 0.0 stands for a rate that was not given. It cannot be mistaken for a user's choice, because
    // --sample-rate=0 is refused in the table above.
    EXPECT_EQ(ParseCommandLine({"korvell"}).options.dSampleRate, 0.0);
}

TEST(CommandLine, StoreOptionsCarryTheirValues) {
    const CommandLineResult import = ParseCommandLine(
        {"korvell", "--import", "rec.csv", "--patient", "P 1", "--patient-name", "-", "--sex",
         "F", "--birth", "1970-02-03", "--hand", "right", "--position", "chi", "--depth", "sweep",
         "--database", "postgresql://u@h/k"});
    ASSERT_EQ(import.nExitCode, -1) << import.strErr.toStdString();
    EXPECT_EQ(import.options.strImport, "rec.csv");
    EXPECT_EQ(import.options.strPatient, "P 1");
    EXPECT_TRUE(import.options.bPatientName);
    EXPECT_EQ(import.options.strPatientName, "-");
    EXPECT_EQ(import.options.strBirth, "1970-02-03");
    EXPECT_EQ(import.options.strPosition, "chi");
    EXPECT_EQ(import.options.strDatabase, "postgresql://u@h/k");
    const CommandLineResult takes = ParseCommandLine({"korvell", "--takes", "--format", "json"});
    ASSERT_EQ(takes.nExitCode, -1) << takes.strErr.toStdString();
    EXPECT_TRUE(takes.options.bTakes);
    EXPECT_EQ(takes.options.strFormat, "json");
}

TEST(CommandLine, HelpAndVersionPrintAndEnd) {
    // --help follows a valid --port on purpose: the result must still be exit code 0, which ends
    // the program, and not -1, which would open the window.
    const CommandLineResult help = ParseCommandLine({"korvell", "--port", "COM2", "--help"});
    EXPECT_EQ(help.nExitCode, 0);
    // Substrings are checked and not the whole text, so the help may be reworded as long as these
    // spellings stay.
    for (const char* option : {"--help", "--version", "--port <DEVICE>", "--lang <zh|en>"})
        EXPECT_TRUE(help.strOut.contains(option)) << option;

    const CommandLineResult version = ParseCommandLine({"korvell", "--version"});
    EXPECT_EQ(version.nExitCode, 0);
    // Compared in full, so the output is exactly the name, a space, the version and one line
    // break.
    EXPECT_EQ(version.strOut, QCoreApplication::applicationName() + " " KORVELL_VERSION "\n");
    EXPECT_TRUE(version.strErr.isEmpty());
}

TEST(CommandLine, ExaminationCommandsCarryTheirValues) {
    const CommandLineResult report =
        ParseCommandLine({"korvell", "--examination-report", "e1", "-o", "visit.pdf"});
    ASSERT_EQ(report.nExitCode, -1) << report.strErr.toStdString();
    EXPECT_EQ(report.options.strExaminationReport, "e1");
    EXPECT_EQ(report.options.strReportOut, "visit.pdf");
    const CommandLineResult exported = ParseCommandLine(
        {"korvell", "--export-examination", "e1", "-o", "/tmp/out", "--anonymise"});
    ASSERT_EQ(exported.nExitCode, -1) << exported.strErr.toStdString();
    EXPECT_EQ(exported.options.strExportExamination, "e1");
    EXPECT_TRUE(exported.options.bAnonymise);
    const CommandLineResult latin = ParseCommandLine(
        {"korvell", "--patient", "P1", "--patient-name", "-", "--patient-latin", "Zhang San"});
    ASSERT_EQ(latin.nExitCode, -1) << latin.strErr.toStdString();
    EXPECT_EQ(latin.options.strPatientLatin, "Zhang San");
}

// An option whose value may be left out is rewritten to the form with "=", so that the parser
// always sees a value, if only an empty one. The next argument is taken as the value unless it is
// another option: --record /tmp/r becomes --record=/tmp/r, while --record --lang becomes --record=
// and leaves --lang alone.
TEST(CommandLine, OptionalValuesAreJoinedToTheirOption) {
    const struct {
        const char* name;
        QStringList args;
        QStringList joined;
    } rows[] = {
        {"bare at the end", {"k", "--record"}, {"k", "--record="}},
        {"with its value",
         {"k", "--record", "/tmp/r", "--lang", "en"},
         {"k", "--record=/tmp/r", "--lang", "en"}},
        {"followed by another option",
         {"k", "--record", "--lang", "en"},
         {"k", "--record=", "--lang", "en"}},
        {"already joined", {"k", "--record=/tmp/r"}, {"k", "--record=/tmp/r"}},
        {"other options untouched", {"k", "--port", "x"}, {"k", "--port", "x"}},
    };
    // The second argument lists the affected option names without their dashes.
    for (const auto& row : rows)
        EXPECT_EQ(JoinOptionalValues(row.args, {"record"}), row.joined) << row.name;
}

// The toolkit's own options keep reaching it; Korvell's options, and their values, stay.
TEST(CommandLine, ToolkitOptionsGoToTheToolkit) {
    const struct {
        const char* name;
        QStringList args;
        // What must remain for Korvell's own parser, in the original order.
        QStringList kept;
        // What must be handed to the toolkit. An option that takes a value brings it along, so
        // -platform offscreen gives two entries, while -reverse gives one.
        QStringList toolkit;
    } rows[] = {
        {"none", {"--port", "COM2"}, {"--port", "COM2"}, {}},
        {"-platform with its value", {"-platform", "offscreen", "--lang", "en"},
         {"--lang", "en"}, {"-platform", "offscreen"}},
        {"two dashes and =", {"--style=fusion", "-reverse"}, {}, {"--style=fusion", "-reverse"}},
        {"a value of --port that looks like a toolkit option", {"--port", "-style"},
         {"--port", "-style"}, {}},
        {"an unknown option stays for the parser to refuse", {"-bogus", "x"}, {"-bogus", "x"}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Built as a separate list because the call changes it: the options taken are returned and
        // the rest stay behind, with the program name still in front.
        QStringList args = QStringList("korvell") + row.args;
        EXPECT_EQ(TakeToolkitOptions(args), row.toolkit);
        EXPECT_EQ(args, QStringList("korvell") + row.kept);
    }
}

// Two inputs decide the language. The first entry of uiLanguages has to be English, so "de"
// followed by "en-US" gives Chinese. An empty, C or POSIX messages locale also gives Chinese,
// whatever the list says.
TEST(UiLanguage, EnglishOnlyForAnEnglishUserLanguage) {
    const struct {
        const char* name;
        QStringList uiLanguages;
        // The locale's name as the environment spells it, including a suffix: "C.UTF-8" has to be
        // treated like plain "C".
        QByteArray messagesLocale;
        UiLanguage expected;
    } rows[] = {
        {"en_US.UTF-8", {"en-US", "en-Latn-US", "en"}, "en_US.UTF-8", UiLanguage::English},
        {"en_GB", {"en-GB", "en-Latn-GB"}, "en_GB", UiLanguage::English},
        {"zh_CN.UTF-8", {"zh-CN", "zh-Hans-CN", "zh"}, "zh_CN.UTF-8", UiLanguage::Chinese},
        {"de_DE.UTF-8", {"de-DE", "de-Latn-DE", "de"}, "de_DE.UTF-8", UiLanguage::Chinese},
        {"LANGUAGE=en_US:de with de_DE", {"en-US", "en", "de"}, "de_DE.UTF-8", UiLanguage::English},
        {"LANGUAGE=de:en with en_US", {"de", "en-US"}, "en_US.UTF-8", UiLanguage::Chinese},
        {"LANG unset", {"C"}, "", UiLanguage::Chinese},
        {"LANG=C", {"C"}, "C", UiLanguage::Chinese},
        {"LANG=C.UTF-8", {"C"}, "C.UTF-8", UiLanguage::Chinese},
        {"LANG=POSIX", {"C"}, "POSIX", UiLanguage::Chinese},
        // Qt follows LANGUAGE even in the C locale; gettext programs do not, nor do we.
        {"LANG=C.UTF-8 with LANGUAGE=en_US", {"en-US", "en"}, "C.UTF-8", UiLanguage::Chinese},
    };
    for (const auto& row : rows)
        EXPECT_EQ(UiLanguageFor(row.uiLanguages, row.messagesLocale), row.expected) << row.name;

    // --lang wins over the user's language.
    EXPECT_EQ(ChooseUiLanguage("en"), UiLanguage::English);
    // Together with the line before, this asks for both languages, so at least one of the two
    // differs from what the environment would choose.
    EXPECT_EQ(ChooseUiLanguage("zh"), UiLanguage::Chinese);
}

}  // namespace

int main(int argc, char** argv) {
    // A core application is enough as no window is opened. It has to exist before the tests run,
    // because the version test reads applicationName(), which falls back to the executable's name.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
