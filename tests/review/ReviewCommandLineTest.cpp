// --review FILE.csv [--compare B.csv] on the command line: their values, and the wrong ways of
// giving them, each refused with the reason.
#include <gtest/gtest.h>

#include "CommandLine.h"
#include "QStringPrinter.h"

namespace {

TEST(ReviewCommandLine, ReviewAndCompareTakeTheirRecordings) {
    const CommandLineResult one = ParseCommandLine({"korvell", "--review", "a.csv"});
    EXPECT_EQ(one.nExitCode, -1) << one.strErr.toStdString();
    EXPECT_EQ(one.options.strReview, QStringLiteral("a.csv"));
    EXPECT_TRUE(one.options.strCompare.isEmpty());
    const CommandLineResult two =
        ParseCommandLine({"korvell", "--review=a.csv", "--compare", "b.csv", "--lang", "en"});
    EXPECT_EQ(two.nExitCode, -1) << two.strErr.toStdString();
    EXPECT_EQ(two.options.strCompare, QStringLiteral("b.csv"));

    const struct {
        const char* pszName;
        QStringList args;
        const char* pszSaid;
    } wrong[] = {
        {"review without a recording", {"--review"}, "--review"},
        {"compare without review", {"--compare", "b.csv"}, "--compare B.csv goes with --review"},
        {"review with another command", {"--review", "a.csv", "--analyse", "a.csv"}, "window of its own"},
    };
    for (const auto& row : wrong) {
        const CommandLineResult r = ParseCommandLine(QStringList("korvell") + row.args);
        EXPECT_EQ(r.nExitCode, 2) << row.pszName;
        EXPECT_TRUE(r.strErr.contains(QLatin1String(row.pszSaid))) << row.pszName << ": "
                                                                   << r.strErr.toStdString();
    }
}

}  // namespace
