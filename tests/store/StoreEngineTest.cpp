// The store's operations as one table, run on a real SQLite file and on a real PostgreSQL
// server alike, read back by each engine's own client.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "QStringPrinter.h"
#include "Store.h"
#include "StoreFixture.h"
#include "ReviewSession.h"
#include "StoreSchema.h"
#include "StoredTake.h"
#include "TakeRecording.h"

namespace {

// A review as the review window saves one: text with the characters a CSV and SQL care about.
TakeReview SomeReview(long nEdits) {
    TakeReview review;
    review.strReviewedBy = QStringLiteral("o'neil");
    review.strReviewedAt = QStringLiteral("2027-01-03T01:00:00Z");
    review.nEdits = nEdits;
    review.nChanged = nEdits;
    review.summary.nBeats = 20;
    review.summary.nAccepted = 17;
    review.summary.dRate = 71.5;
    review.summary.dSdnnMs = 40.25;
    review.reviewedCsv = QByteArrayLiteral("# reviewed_by o'neil\nnumber,onset_s,review\n1,0.5,\n"
                                           "2,1.3,rejected\n");
    review.editsCsv = QByteArrayLiteral("time,user,onset_s,what,from,to\n"
                                        "2027-01-03T01:00:00Z,o'neil,1.3000,reject,,\n");
    review.editsCsv += QByteArray::number(nEdits);
    return review;
}

class StoreEngineTest : public ::testing::TestWithParam<StoreTarget::Engine> {
public:
    void SetUp() override {
        m_target = std::make_unique<StoreTarget>(GetParam());
        if (!m_target->Ready())
            GTEST_SKIP() << m_target->Why().toStdString();
        QString strError;
        ASSERT_TRUE(ParseDatabaseAddress(m_target->Address(), m_address, strError))
            << strError.toStdString();
        ASSERT_TRUE(m_store.Open(m_address)) << m_store.Error().toStdString();
    }

    // A take of the examination, from a recording of dSeconds made for it.
    Take MakeTake(const Examination& exam, const QString& strCode, int nVariant,
                  double dSeconds = 20) {
        const QString strCsv = m_target->Folder() + QStringLiteral("/take-%1.csv").arg(nVariant);
        WriteRecording(strCsv, dSeconds, nVariant);
        Take take;
        QString strError;
        EXPECT_TRUE(TakeFromRecording(strCsv, take, strError)) << strError.toStdString();
        take.strExaminationUuid = exam.strUuid;
        take.strPatientCode = strCode;
        take.place = {Hand::RIGHT, Position::GUAN, Depth::DEEP};
        return take;
    }

    Examination MakeExamination(const QString& strCode) {
        Patient patient;
        patient.strCode = strCode;
        patient.strName = QStringLiteral("测试 Patient");
        EXPECT_TRUE(m_store.AddPatient(patient)) << m_store.Error().toStdString();
        Examination exam;
        exam.nPatientId = patient.nId;
        EXPECT_TRUE(m_store.AddExamination(exam)) << m_store.Error().toStdString();
        return exam;
    }

    std::unique_ptr<StoreTarget> m_target;
    DatabaseAddress m_address;
    Store m_store;
};

TEST_P(StoreEngineTest, Operations) {
    const struct {
        const char* name;
        std::function<void(StoreEngineTest&)> run;
    } rows[] = {
        {"a patient is found by its code with every field",
         [](StoreEngineTest& t) {
             Patient patient{0, "A-1", "王小明", "Wang Xiaoming", "M", QDate(1960, 5, 4), "notes"};
             ASSERT_TRUE(t.m_store.AddPatient(patient)) << t.m_store.Error().toStdString();
             const std::optional<Patient> found = t.m_store.FindPatient("A-1");
             ASSERT_TRUE(found);
             EXPECT_EQ(found->strName, "王小明");
             EXPECT_EQ(found->strLatinName, "Wang Xiaoming");
             EXPECT_EQ(found->birth, QDate(1960, 5, 4));
             EXPECT_EQ(found->strSex, "M");
             EXPECT_FALSE(t.m_store.FindPatient("A-2"));
             EXPECT_TRUE(t.m_store.Error().isEmpty());
         }},
        {"a code already taken is refused and the first patient kept",
         [](StoreEngineTest& t) {
             Patient first{0, "B-1", "First", {}, {}, {}, {}};
             Patient second{0, "B-1", "Second", {}, {}, {}, {}};
             ASSERT_TRUE(t.m_store.AddPatient(first));
             EXPECT_FALSE(t.m_store.AddPatient(second));
             EXPECT_EQ(t.m_store.LastFault(), StoreConnection::REFUSED);
             EXPECT_EQ(t.m_store.FindPatient("B-1")->strName, "First");
         }},
        {"quotes, semicolons and a search's own % are only text",
         [](StoreEngineTest& t) {
             Patient patient{0, "C'1; DROP TABLE patient;--", "O'Brien\"; DELETE FROM take; 100%",
                             {}, {}, {}, {}};
             ASSERT_TRUE(t.m_store.AddPatient(patient)) << t.m_store.Error().toStdString();
             EXPECT_EQ(t.m_target->Query("SELECT name FROM patient WHERE code LIKE 'C''1%'"),
                       "O'Brien\"; DELETE FROM take; 100%");
             EXPECT_EQ(t.m_store.FindPatients("100%").size(), 1u);
             EXPECT_EQ(t.m_store.FindPatients("_%").size(), 0u);
         }},
        {"an examination's operator is the system user unless given",
         [](StoreEngineTest& t) {
             const Examination exam = t.MakeExamination("D-1");
             EXPECT_EQ(t.m_store.FindExamination(exam.strUuid)->strOperator, SystemUser());
         }},
        {"a take reads back whole: summary, beats, samples and files",
         [](StoreEngineTest& t) {
             const Examination exam = t.MakeExamination("E-1");
             Take take = t.MakeTake(exam, "E-1", 1);
             ASSERT_GT(take.beats.size(), 10u);
             ASSERT_EQ(t.m_store.AddTake(take), Store::ADDED) << t.m_store.Error().toStdString();
             const std::optional<Take> back = t.m_store.LoadTake(take.strUuid);
             ASSERT_TRUE(back) << t.m_store.Error().toStdString();
             EXPECT_EQ(back->csv, take.csv);
             EXPECT_EQ(back->beats.size(), take.beats.size());
             EXPECT_EQ(back->beats.back().strLine, take.beats.back().strLine);
             EXPECT_EQ(back->summary.nAccepted, take.summary.nAccepted);
             EXPECT_EQ(back->summary.dRate, take.summary.dRate);
             EXPECT_EQ(back->place.position, Position::GUAN);
             EXPECT_EQ(back->state, TakeState::COMPLETE);
             ASSERT_EQ(back->files.size(), 1u);
             EXPECT_EQ(back->files[0].strSha256, take.files[0].strSha256);
             // Its client sees the same: the beats, and the samples far smaller than their CSV.
             EXPECT_EQ(t.m_target->Query("SELECT count(*) FROM beat b JOIN take t ON t.id = "
                                         "b.take_id WHERE t.uuid = '" + take.strUuid + "'"),
                       QString::number(take.beats.size()));
             EXPECT_LT(t.m_target->Query("SELECT length(csv) FROM take WHERE uuid = '" +
                                         take.strUuid + "'").toLongLong(),
                       take.csv.size() / 3);
         }},
        {"a take added twice is stored once",
         [](StoreEngineTest& t) {
             const Examination exam = t.MakeExamination("F-1");
             Take take = t.MakeTake(exam, "F-1", 2);
             ASSERT_EQ(t.m_store.AddTake(take), Store::ADDED);
             EXPECT_EQ(t.m_store.AddTake(take), Store::ALREADY);
             EXPECT_EQ(t.m_store.ListTakes("F-1").size(), 1u);
         }},
        {"a take begun and then completed keeps its one row",
         [](StoreEngineTest& t) {
             const Examination exam = t.MakeExamination("G-1");
             Take take = t.MakeTake(exam, "G-1", 3);
             ASSERT_TRUE(t.m_store.BeginTake(take)) << t.m_store.Error().toStdString();
             ASSERT_EQ(t.m_store.TakesInState(TakeState::RECORDING),
                       std::vector<QString>{take.strUuid});
             ASSERT_EQ(t.m_store.AddTake(take), Store::ADDED);
             const std::vector<TakeListRow> rows = t.m_store.ListTakes("G-1");
             ASSERT_EQ(rows.size(), 1u);
             EXPECT_EQ(rows[0].state, TakeState::COMPLETE);
             EXPECT_EQ(rows[0].summary.nBeats, long(take.beats.size()));
             EXPECT_TRUE(t.m_store.TakesInState(TakeState::RECORDING).empty());
         }},
        {"a take moved to another place, then removed with its beats",
         [](StoreEngineTest& t) {
             const Examination exam = t.MakeExamination("H-1");
             Take take = t.MakeTake(exam, "H-1", 4);
             ASSERT_EQ(t.m_store.AddTake(take), Store::ADDED);
             ASSERT_TRUE(t.m_store.MoveTake(take.strUuid, {Hand::LEFT, Position::CHI, Depth::LIGHT}));
             EXPECT_EQ(t.m_store.ListTakes("H-1")[0].place.position, Position::CHI);
             ASSERT_TRUE(t.m_store.RemoveTake(take.strUuid));
             EXPECT_TRUE(t.m_store.ListTakes("H-1").empty());
             EXPECT_EQ(t.m_target->Query("SELECT count(*) FROM beat WHERE take_id = " +
                                         QString::number(take.nId)),
                       "0");
             EXPECT_FALSE(t.m_store.RemoveTake(take.strUuid));
         }},
        {"a take whose examination never reached the store finds its patient by code",
         [](StoreEngineTest& t) {
             Examination known = t.MakeExamination("I-1");
             Examination lost;
             lost.strUuid = "0b8d7c1e-8f5e-4c1a-9d7b-2a6c3e4f5a6b";
             Take take = t.MakeTake(lost, "I-1", 5);
             ASSERT_EQ(t.m_store.AddTake(take), Store::ADDED) << t.m_store.Error().toStdString();
             const std::optional<Examination> made = t.m_store.FindExamination(lost.strUuid);
             ASSERT_TRUE(made);
             EXPECT_EQ(made->nPatientId, known.nPatientId);
         }},
        {"a take's review is kept with it byte for byte; the list shows its figures, the take "
         "keeps the analysis's",
         [](StoreEngineTest& t) {
             const Examination exam = t.MakeExamination("M-1");
             Take take = t.MakeTake(exam, "M-1", 8);
             ASSERT_EQ(t.m_store.AddTake(take), Store::ADDED);
             EXPECT_FALSE(t.m_store.LoadReview(take.strUuid));
             EXPECT_TRUE(t.m_store.Error().isEmpty());
             EXPECT_FALSE(t.m_store.ListTakes("M-1")[0].bReviewed);
             const TakeReview review = SomeReview(1);
             ASSERT_TRUE(t.m_store.SaveReview(take.strUuid, review))
                 << t.m_store.Error().toStdString();
             const std::optional<TakeReview> back = t.m_store.LoadReview(take.strUuid);
             ASSERT_TRUE(back) << t.m_store.Error().toStdString();
             EXPECT_EQ(back->reviewedCsv, review.reviewedCsv);
             EXPECT_EQ(back->editsCsv, review.editsCsv);
             EXPECT_EQ(back->strReviewedBy, review.strReviewedBy);
             EXPECT_EQ(back->summary.dRate, review.summary.dRate);
             EXPECT_FALSE(back->summary.dRmssdMs);
             const TakeListRow row = t.m_store.ListTakes("M-1")[0];
             EXPECT_TRUE(row.bReviewed);
             EXPECT_EQ(row.summary.nAccepted, 17);
             EXPECT_EQ(row.summary.dRate, 71.5);
             EXPECT_FALSE(row.summary.dRmssdMs) << "a figure the review lacks is missing";
             EXPECT_EQ(t.m_store.LoadTake(take.strUuid, false)->summary.nAccepted,
                       take.summary.nAccepted);
             // A second save replaces it; its client sees one row.
             ASSERT_TRUE(t.m_store.SaveReview(take.strUuid, SomeReview(2)));
             EXPECT_EQ(t.m_target->Query("SELECT count(*) || ' ' || max(edits) FROM take_review "
                                         "WHERE take_id = " + QString::number(take.nId)),
                       "1 2");
             ASSERT_TRUE(t.m_store.RemoveTake(take.strUuid));
             EXPECT_EQ(t.m_target->Query("SELECT count(*) FROM take_review WHERE take_id = " +
                                         QString::number(take.nId)),
                       "0");
         }},
        {"a review holding fewer changes than the stored one is refused, the stored one kept; "
         "a review of no take is refused",
         [](StoreEngineTest& t) {
             const Examination exam = t.MakeExamination("N-1");
             Take take = t.MakeTake(exam, "N-1", 9);
             ASSERT_EQ(t.m_store.AddTake(take), Store::ADDED);
             ASSERT_TRUE(t.m_store.SaveReview(take.strUuid, SomeReview(3)));
             EXPECT_FALSE(t.m_store.SaveReview(take.strUuid, SomeReview(2)));
             EXPECT_EQ(t.m_store.LastFault(), StoreConnection::REFUSED);
             EXPECT_EQ(t.m_store.LoadReview(take.strUuid)->nEdits, 3);
             EXPECT_FALSE(t.m_store.SaveReview("0b8d7c1e-0000-4c1a-9d7b-2a6c3e4f5a6b",
                                               SomeReview(1)));
         }},
        {"a take whose files are gone is reviewed from the database alone, its review too",
         [](StoreEngineTest& t) {
             const Examination exam = t.MakeExamination("P-1");
             Take take = t.MakeTake(exam, "P-1", 10, 30);
             ASSERT_EQ(t.m_store.AddTake(take), Store::ADDED);
             ASSERT_TRUE(QFile::remove(take.files[0].strPath));
             QString strCsv, strError;
             auto folder = std::make_unique<QTemporaryDir>();
             ASSERT_TRUE(PrepareStoredTake(t.m_store, take.strUuid, folder->path(), strCsv,
                                           strError))
                 << strError.toStdString();
             EXPECT_TRUE(strCsv.startsWith(folder->path()));
             EXPECT_FALSE(strCsv.contains(QStringLiteral("P-1"))) << "no patient in a file name";
             auto opened = std::make_shared<ReviewTake>();
             std::string strWhy;
             ASSERT_TRUE(OpenTake(QFile::encodeName(strCsv).toStdString(), *opened, strWhy))
                 << strWhy;
             EXPECT_TRUE(opened->bFromBeatsFile) << "the stored beats, not a new analysis";
             EXPECT_EQ(opened->beats.beats.size(), take.beats.size());
             ReviewSession session(opened);
             std::size_t nAccepted = 0;
             while (!session.Beats()[nAccepted].IsCounted()) ++nAccepted;
             BeatEdit edit;
             edit.kind = EditKind::REJECT;
             edit.dOnset = session.Beats()[nAccepted].beat.dOnset;
             session.Apply(edit);
             ASSERT_TRUE(session.Save(strWhy)) << strWhy;
             ASSERT_TRUE(SaveStoredReview(t.m_store, take.strUuid, session, strError))
                 << strError.toStdString();
             EXPECT_EQ(t.m_store.ListTakes("P-1")[0].summary.nAccepted, take.summary.nAccepted - 1);
             // Every copy gone: the next review finds the correction in the database.
             folder = std::make_unique<QTemporaryDir>();
             ASSERT_TRUE(PrepareStoredTake(t.m_store, take.strUuid, folder->path(), strCsv,
                                           strError))
                 << strError.toStdString();
             auto again = std::make_shared<ReviewTake>();
             ASSERT_TRUE(OpenTake(QFile::encodeName(strCsv).toStdString(), *again, strWhy));
             ReviewSession reopened(again);
             ASSERT_TRUE(reopened.LoadSaved(strWhy)) << strWhy;
             ASSERT_EQ(reopened.Edits().size(), 1u);
             EXPECT_TRUE(reopened.Beats()[nAccepted].IsRejected());
         }},
        {"the take list names patient and examination, one patient's or all",
         [](StoreEngineTest& t) {
             const size_t nAll = t.m_store.ListTakes().size();
             const Examination exam = t.MakeExamination("J-1");
             Take take = t.MakeTake(exam, "J-1", 6);
             ASSERT_EQ(t.m_store.AddTake(take), Store::ADDED);
             const std::vector<TakeListRow> rows = t.m_store.ListTakes("J-1");
             ASSERT_EQ(rows.size(), 1u);
             EXPECT_EQ(rows[0].strPatient, "J-1");
             EXPECT_EQ(rows[0].nExamination, exam.nId);
             EXPECT_EQ(t.m_store.ListTakes().size(), nAll + 1);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.run(*this);
    }
}

// A database made by a newer program is read, never written.
TEST_P(StoreEngineTest, NewerSchemaOpensReadOnly) {
    const Examination exam = MakeExamination("K-1");
    Take take = MakeTake(exam, "K-1", 7);
    ASSERT_EQ(m_store.AddTake(take), Store::ADDED);
    m_store.Close();
    bool bOk = false;
    m_target->Query(QStringLiteral("UPDATE korvell_schema SET version = %1").arg(SCHEMA_VERSION + 1),
                    &bOk);
    ASSERT_TRUE(bOk);
    Store newer;
    ASSERT_TRUE(newer.Open(m_address)) << newer.Error().toStdString();
    EXPECT_TRUE(newer.IsReadOnly());
    EXPECT_TRUE(newer.Notice().contains("newer Korvell")) << newer.Notice().toStdString();
    EXPECT_EQ(newer.ListTakes("K-1").size(), 1u);
    Patient patient{0, "K-2", "Name", {}, {}, {}, {}};
    EXPECT_FALSE(newer.AddPatient(patient));
    EXPECT_EQ(newer.Error(), newer.Notice());
    EXPECT_EQ(m_target->Query("SELECT count(*) FROM patient WHERE code = 'K-2'"), "0");
}

// A database of the first schema, with a take in it, is brought to this one in place.
TEST_P(StoreEngineTest, OlderSchemaIsMigratedKeepingItsTakes) {
    const Examination exam = MakeExamination("Q-1");
    Take take = MakeTake(exam, "Q-1", 11);
    ASSERT_EQ(m_store.AddTake(take), Store::ADDED);
    m_store.Close();
    bool bOk = false;
    m_target->Query(QStringLiteral("DROP TABLE take_review"), &bOk);
    ASSERT_TRUE(bOk);
    m_target->Query(QStringLiteral("UPDATE korvell_schema SET version = 1"), &bOk);
    ASSERT_TRUE(bOk);
    Store migrated;
    ASSERT_TRUE(migrated.Open(m_address)) << migrated.Error().toStdString();
    EXPECT_FALSE(migrated.IsReadOnly());
    EXPECT_EQ(migrated.SchemaVersion(), SCHEMA_VERSION);
    EXPECT_EQ(m_target->Query("SELECT version FROM korvell_schema"), QString::number(SCHEMA_VERSION));
    EXPECT_TRUE(migrated.SaveReview(take.strUuid, SomeReview(1))) << migrated.Error().toStdString();
    EXPECT_EQ(migrated.ListTakes("Q-1").size(), 1u);
}

// Two programs adding the same takes at once, starting on an empty database: it is migrated
// once and every take is stored once.
TEST_P(StoreEngineTest, TwoProgramsAddingTakesStoreEachOnce) {
    m_store.Close();
    StoreTarget fresh(GetParam());
    ASSERT_TRUE(fresh.Ready());
    constexpr int TAKES = 6;
    QStringList files;
    for (int i = 0; i < TAKES; ++i)
        files << WriteRecording(fresh.Folder() + QStringLiteral("/rec-%1.csv").arg(i), 10, 20 + i);
    QString strScript = QStringLiteral("for f in \"$@\"; do \"%1\" --database \"%2\" --import "
                                       "\"$f\" --patient L-1 --patient-name Name --hand left "
                                       "--position chi --depth medium || exit 1; done")
                            .arg(QStringLiteral(KORVELL_PROGRAM), fresh.Address());
    QProcess first, second;
    for (QProcess* p : {&first, &second}) {
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral("sh"), QStringList{"-c", strScript, "sh"} + files);
    }
    for (QProcess* p : {&first, &second}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().toStdString();
    }
    EXPECT_EQ(fresh.Query("SELECT count(*) FROM take"), QString::number(TAKES));
    EXPECT_EQ(fresh.Query("SELECT count(DISTINCT uuid) FROM take"), QString::number(TAKES));
    EXPECT_EQ(fresh.Query("SELECT count(*) FROM patient"), "1");
    EXPECT_EQ(fresh.Query("SELECT count(*) FROM korvell_schema"), "1");
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreEngineTest,
                         ::testing::Values(StoreTarget::SQLITE, StoreTarget::POSTGRESQL),
                         [](const auto& info) {
                             return info.param == StoreTarget::SQLITE ? "SQLite" : "PostgreSQL";
                         });

}  // namespace
