// korvell --import and --takes as a script runs them: what a person types is stored as it is or
// refused in one line that never repeats the name, and the list reads back in CSV and JSON.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "QStringPrinter.h"
#include "StoreFixture.h"

namespace {

const QStringList PLACE = {"--hand", "right", "--position", "guan", "--depth", "medium"};

TEST(StoreCommands, ImportStoresWhatIsTypedOrRefusesItInOneLine) {
    StoreTarget target(StoreTarget::SQLITE);
    {
        QFile notes(target.Folder() + "/notes.csv");
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("patient notes, not a recording\n");
    }
    const QString strLong(200, u'名');
    const struct {
        const char* name;
        QStringList args;
        QByteArray input;
        int nExitCode;
        QString stored;  // the patient's name as sqlite3 reads it back; empty: no such patient
        QString error;   // in the one line on standard error
    } rows[] = {
        {"quotes and semicolons are stored as typed",
         {"--patient", "Q-1", "--patient-name", "O'Brien\"; DROP TABLE patient;--"}, {}, 0,
         "O'Brien\"; DROP TABLE patient;--", ""},
        {"a code with quotes and a semicolon", {"--patient", "Q'2;", "--patient-name", "Two"}, {},
         0, "Two", ""},
        {"the name read from standard input", {"--patient", "Q-3", "--patient-name", "-"},
         "李四\n", 0, "李四", ""},
        {"a name of 200 characters", {"--patient", "Q-4", "--patient-name", strLong}, {}, 0,
         strLong, ""},
        {"a name of 201 characters", {"--patient", "Q-5", "--patient-name", strLong + "x"}, {}, 1,
         "", "at most 200"},
        {"a name with a line end, from standard input",
         {"--patient", "Q-6", "--patient-name", "-"}, "Secret\nName\n", 1, "", "line end"},
        {"a code of 200 characters", {"--patient", QString(200, u'c'), "--patient-name", "Secret"},
         {}, 1, "", "at most 64"},
        {"a birth date in the future",
         {"--patient", "Q-7", "--patient-name", "Secret", "--birth", "2999-01-01"}, {}, 1, "",
         "future"},
        {"a new patient without a name", {"--patient", "Q-8"}, {}, 1, "", "--patient-name"},
    };
    int nVariant = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A recording of its own for each row: one recording is one take, whoever it is given for.
        const QString strCsv = WriteRecording(
            target.Folder() + QStringLiteral("/rec-%1.csv").arg(nVariant), 20, nVariant);
        ++nVariant;
        const ProgramRun run = RunKorvell(
            QStringList{"--database", target.Address(), "--import", strCsv} + PLACE + row.args,
            row.input);
        EXPECT_EQ(run.nExitCode, row.nExitCode) << run.strErr.toStdString();
        const QString strCode = row.args[1];
        QString strSql = "SELECT name FROM patient WHERE code = '" + strCode + "'";
        strSql.replace("'Q'2;'", "'Q''2;'");
        EXPECT_EQ(target.Query(strSql), row.stored);
        if (row.nExitCode == 0)
            continue;
        EXPECT_EQ(run.strErr.trimmed().count('\n'), 0) << run.strErr.toStdString();
        EXPECT_TRUE(run.strErr.contains(row.error)) << run.strErr.toStdString();
        EXPECT_FALSE(run.strErr.contains("Secret")) << run.strErr.toStdString();
    }
    EXPECT_EQ(target.Query("SELECT count(*) FROM take"), "4");
    // The same recording again is the same take, whoever it is given for.
    const ProgramRun again = RunKorvell(
        QStringList{"--database", target.Address(), "--import", target.Folder() + "/rec-0.csv",
                    "--patient", "Q-2"} + PLACE);
    EXPECT_EQ(again.nExitCode, 0);
    EXPECT_TRUE(again.strOut.contains("already stored")) << again.strOut.toStdString();

    const ProgramRun notes = RunKorvell(QStringList{"--database", target.Address(), "--import",
                                                    target.Folder() + "/notes.csv", "--patient",
                                                    "Q-1"} + PLACE);
    EXPECT_EQ(notes.nExitCode, 1);
    EXPECT_TRUE(notes.strErr.contains("not a recording")) << notes.strErr.toStdString();
    EXPECT_EQ(target.Query("SELECT count(*) FROM take"), "4");
}

TEST(StoreCommands, TakesListsEveryTakeAsCsvAndJson) {
    StoreTarget target(StoreTarget::SQLITE);
    for (int i = 0; i < 2; ++i) {
        const QString strCsv =
            WriteRecording(target.Folder() + QStringLiteral("/rec-%1.csv").arg(i), 30, i);
        const ProgramRun run = RunKorvell(
            QStringList{"--database", target.Address(), "--import", strCsv, "--patient",
                        i ? "R,2" : "R-1", "--patient-name", "Name"} + PLACE);
        ASSERT_EQ(run.nExitCode, 0) << run.strErr.toStdString();
    }
    const ProgramRun csv = RunKorvell({"--database", target.Address(), "--takes"});
    ASSERT_EQ(csv.nExitCode, 0) << csv.strErr.toStdString();
    const QStringList lines = csv.strOut.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "take,examination,patient,started,hand,position,depth,duration_s,beats,"
                        "accepted,rate_bpm,sdnn_ms,rmssd_ms,premature_per_min,best_pressure,state");
    // A code with a comma is quoted, as a CSV reader expects.
    EXPECT_TRUE(csv.strOut.contains(",\"R,2\",")) << csv.strOut.toStdString();

    const ProgramRun json = RunKorvell(
        {"--database", target.Address(), "--takes", "--patient", "R-1", "--format", "json"});
    ASSERT_EQ(json.nExitCode, 0) << json.strErr.toStdString();
    const QJsonArray takes = QJsonDocument::fromJson(json.strOut.toUtf8()).array();
    ASSERT_EQ(takes.size(), 1);
    const QJsonObject take = takes[0].toObject();
    EXPECT_EQ(take["patient"].toString(), "R-1");
    EXPECT_EQ(take["position"].toString(), "guan");
    EXPECT_EQ(take["state"].toString(), "complete");
    EXPECT_GT(take["accepted"].toInt(), 20);
    EXPECT_NEAR(take["rate_bpm"].toDouble(), 60, 10);
    EXPECT_NEAR(take["duration_s"].toDouble(), 30, 0.1);
    EXPECT_TRUE(take["best_pressure"].isNull());

    const ProgramRun away = RunKorvell({"--database", "sqlite:/proc/no/such/korvell.sqlite", "--takes"});
    EXPECT_EQ(away.nExitCode, 1);
    EXPECT_EQ(away.strErr.trimmed().count('\n'), 0) << away.strErr.toStdString();
}

}  // namespace
