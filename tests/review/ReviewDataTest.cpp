// The review's data without a display: the take read back with its beats, the sample summary
// against every sample, the clock under a backlog, corrections applied by onset time, saved
// whole beside the recording, read back by plain parsers and applied again on reopening.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <sys/stat.h>

#include "BeatsCsv.h"
#include "ReviewFiles.h"
#include "ReviewSession.h"
#include "ReviewedBeats.h"
#include "TakeFixture.h"

namespace {

std::string Slurp(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The rows of a CSV under its column line, each a map from column name to field.
std::vector<std::map<std::string, std::string>> CsvRows(const std::string& strPath) {
    std::vector<std::map<std::string, std::string>> rows;
    std::ifstream in(strPath);
    std::string line;
    std::vector<std::string> columns;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, ',')) f.push_back(field);
        if (line.back() == ',')
            f.emplace_back();
        if (columns.empty()) {
            columns = f;
            continue;
        }
        std::map<std::string, std::string> row;
        for (std::size_t i = 0; i < columns.size() && i < f.size(); ++i) row[columns[i]] = f[i];
        rows.push_back(row);
    }
    return rows;
}

class ReviewDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_tmp.isValid());
        m_strCsv = m_tmp.filePath("take.csv").toStdString();
    }
    std::shared_ptr<ReviewTake> Open(const TakeOptions& options = {}) {
        std::string strError;
        if (!QFile::exists(QString::fromStdString(m_strCsv))) {
            EXPECT_TRUE(WriteTake(m_strCsv, options, strError)) << strError;
        }
        auto take = std::make_shared<ReviewTake>();
        EXPECT_TRUE(OpenTake(m_strCsv, *take, strError)) << strError;
        return take;
    }
    QTemporaryDir m_tmp;
    std::string m_strCsv;
};

TEST_F(ReviewDataTest, SummaryGivesTheRangeOfEverySpanAsTheSamplesDo) {
    std::vector<std::uint16_t> samples(70000);
    std::mt19937 rng(7);
    for (auto& s : samples) s = static_cast<std::uint16_t>(rng() % 65536);
    SampleSummary summary;
    summary.Build(samples);
    std::vector<std::pair<std::size_t, std::size_t>> spans = {
        {0, 1}, {15, 17}, {16, 32}, {255, 4097}, {4095, 8193}, {0, samples.size()},
        {69990, samples.size()}};
    for (int i = 0; i < 300; ++i) {
        const std::size_t a = rng() % samples.size();
        spans.emplace_back(a, a + 1 + rng() % (samples.size() - a));
    }
    for (const auto& [a, b] : spans) {
        const auto mm = std::minmax_element(samples.begin() + static_cast<long>(a),
                                            samples.begin() + static_cast<long>(b));
        const auto r = summary.Range(a, b);
        ASSERT_EQ(r.first, *mm.first) << a << ".." << b;
        ASSERT_EQ(r.second, *mm.second) << a << ".." << b;
    }
}

TEST_F(ReviewDataTest, ClockPutsABacklogsSamplesBackOnTheSensorsPace) {
    // A second of samples handed over at once after it, then on time.
    const double dRate = 250;
    std::vector<double> arrivals;
    for (int i = 0; i < 2500; ++i) arrivals.push_back(i < 250 ? 1.0 : i / dRate);
    TakeClock clock;
    clock.Build(arrivals, dRate);
    for (int i = 0; i < 2500; i += 50) {
        EXPECT_NEAR(clock.Time(i), i / dRate, 0.5 / dRate) << "sample " << i;
        EXPECT_NEAR(clock.Index(clock.Time(i + 0.25)), i + 0.25, 1e-6) << "sample " << i;
    }
}

TEST_F(ReviewDataTest, BeatsFileIsReadByItsColumnsNamesAndAnOlderOneIsAnalysedAgain) {
    const std::shared_ptr<ReviewTake> fresh = Open(TakeOptions{30, {}, false});
    ASSERT_FALSE(fresh->bFromBeatsFile);
    ASSERT_GT(fresh->beats.beats.size(), 25u);
    // The beats file with today's columns in another order and one this program does not know.
    std::vector<std::string> columns = CurrentBeatColumns();
    std::reverse(columns.begin(), columns.end());
    columns.push_back("remark");
    std::string text = "# sample_rate 250.000 Hz fixed\n";
    for (std::size_t c = 0; c < columns.size(); ++c) text += (c ? "," : "") + columns[c];
    text += '\n';
    for (const PulseBeat& b : fresh->beats.beats) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            bool bKnown = false;
            const std::string f = BeatField(b, columns[c], bKnown);
            text += (c ? "," : "") + (bKnown ? f : std::string("note"));
        }
        text += '\n';
    }
    std::ofstream(BeatsPathFor(m_strCsv)) << text;
    const std::shared_ptr<ReviewTake> read = Open();
    ASSERT_TRUE(read->bFromBeatsFile);
    ASSERT_EQ(read->beats.beats.size(), fresh->beats.beats.size());
    for (std::size_t i = 0; i < read->beats.beats.size(); ++i) {
        EXPECT_NEAR(read->beats.beats[i].dOnset, fresh->beats.beats[i].dOnset, 0.0005) << i;
        EXPECT_EQ(read->beats.beats[i].nFlags, fresh->beats.beats[i].nFlags) << i;
        EXPECT_NEAR(*read->beats.beats[i].params[PARAM_H1],
                    *fresh->beats.beats[i].params[PARAM_H1], 0.05) << i;
    }
    // Without one of today's columns it is an older analysis's, and the recording is analysed.
    std::ofstream(BeatsPathFor(m_strCsv)) << "beat,onset_s,end_s,flags\n1,1.000,1.800,\n";
    const std::shared_ptr<ReviewTake> older = Open();
    EXPECT_FALSE(older->bFromBeatsFile);
    EXPECT_EQ(older->beats.beats.size(), fresh->beats.beats.size());
    EXPECT_NE(older->strWarning.find("older analysis"), std::string::npos);
}

// A busy machine stalls: the take's own beats file still belongs to it, and its beats stand on
// the samples the analysis found them at.
TEST_F(ReviewDataTest, AStalledTakesOwnBeatsFileBelongsToIt) {
    // The same samples arriving on time: each beat's onset sample.
    const std::shared_ptr<ReviewTake> clean = Open(TakeOptions{60, {}, true});
    std::vector<double> onsets;
    for (const PulseBeat& b : clean->beats.beats) onsets.push_back(clean->clock.Index(b.dOnset));
    const struct {
        const char* pszName;
        double dStallAt, dStallS;
    } rows[] = {{"6 s stall", 20, 6}, {"1 s stall near the end", 50, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pszName);
        QFile::remove(QString::fromStdString(m_strCsv));
        QFile::remove(QString::fromStdString(BeatsPathFor(m_strCsv)));
        TakeOptions options{60, {}, true};
        options.dStallAt = row.dStallAt;
        options.dStallS = row.dStallS;
        const std::shared_ptr<ReviewTake> take = Open(options);
        EXPECT_TRUE(take->bFromBeatsFile) << take->strWarning;
        ASSERT_GT(take->beats.beats.size(), 50u);
        // Each beat stands on the sample it stands on in the take that arrived on time.
        int nOff = 0;
        for (const PulseBeat& b : take->beats.beats) {
            const double k = take->clock.Index(b.dOnset);
            const auto it = std::lower_bound(onsets.begin(), onsets.end(), k);
            double dNearest = 1e9;
            if (it != onsets.end())
                dNearest = *it - k;
            if (it != onsets.begin())
                dNearest = std::min(dNearest, k - *(it - 1));
            nOff += dNearest > 2 ? 1 : 0;
        }
        EXPECT_LE(nOff, 2) << "of " << take->beats.beats.size() << " beats";
    }
}

// Corrections keyed by onset time: they find their beats in a result numbered differently.
TEST_F(ReviewDataTest, CorrectionsFollowTheirBeatsAndTheFiguresFollowThem) {
    const std::shared_ptr<ReviewTake> take = Open();
    ReviewSession session(take);
    const std::vector<ReviewedBeat> before = session.Beats();
    ASSERT_GT(before.size(), 20u);
    const int nCounted = static_cast<int>(
        std::count_if(before.begin(), before.end(), [](auto& b) { return b.IsCounted(); }));
    ASSERT_EQ(session.Figures().rhythm.nBeats, nCounted);

    const PulseBeat& victim = before[10].beat;
    BeatEdit reject;
    reject.kind = EditKind::REJECT;
    reject.dOnset = victim.dOnset + 0.004;  // within the match: a later analysis's onset
    session.Apply(reject);
    EXPECT_TRUE(session.Beats()[10].IsRejected());
    EXPECT_EQ(session.Figures().rhythm.nBeats, nCounted - (before[10].IsCounted() ? 1 : 0));

    // Moving the peak: h1 is the beat's height where it was put, t1 follows.
    const PulseBeat& b = before[12].beat;
    ASSERT_TRUE(b.dPeak);
    BeatEdit move;
    move.kind = EditKind::MOVE;
    move.point = POINT_PEAK;
    move.dOnset = b.dOnset;
    move.dFrom = b.dPeak;
    move.dTo = *b.dPeak + 0.06;
    session.Apply(move);
    const PulseBeat& moved = session.Beats()[12].beat;
    EXPECT_EQ(session.Beats()[12].nMarks, REVIEW_MOVED);
    EXPECT_NEAR(*moved.dPeak, *b.dPeak + 0.06, 1e-9);
    EXPECT_NEAR(*moved.params[PARAM_T1], *b.params[PARAM_T1] + 0.06, 0.005);
    EXPECT_LT(*moved.params[PARAM_H1], *b.params[PARAM_H1]) << "60 ms past the top is lower";

    // A beat rejected and added back at its foot is measured by the core as it was.
    const PulseBeat& c = before[15].beat;
    BeatEdit drop;
    drop.kind = EditKind::REJECT;
    drop.dOnset = c.dOnset;
    session.Apply(drop);
    std::vector<BeatEdit> edits = session.Edits();
    edits.pop_back();
    // Removed from the result altogether, then added: the edits of a later analysis that missed it.
    ReviewTake& t = const_cast<ReviewTake&>(session.Take());
    const PulseBeat missing = t.beats.beats[15];
    t.beats.beats.erase(t.beats.beats.begin() + 15);
    t.beats.fields.erase(t.beats.fields.begin() + 15);
    BeatEdit add;
    add.kind = EditKind::ADD;
    add.dOnset = add.dTo.emplace(missing.dOnset);
    edits.push_back(add);
    int nUnmatched = 0;
    const std::vector<ReviewedBeat> redone = CorrectBeats(t, edits, nUnmatched);
    EXPECT_EQ(nUnmatched, 0);
    const int n = FindBeat(redone, missing.dOnset);
    ASSERT_GE(n, 0);
    EXPECT_EQ(redone[static_cast<std::size_t>(n)].nMarks, REVIEW_ADDED);
    EXPECT_NEAR(*redone[static_cast<std::size_t>(n)].beat.params[PARAM_H1],
                *missing.params[PARAM_H1], 0.05 * *missing.params[PARAM_H1]);
    EXPECT_NEAR(redone[static_cast<std::size_t>(n)].beat.dEnd, missing.dEnd, 0.005);
    EXPECT_TRUE(redone[10].IsRejected()) << "the other beats keep their edits";
    EXPECT_EQ(redone[12].nMarks, REVIEW_MOVED);
}

// The foot is where the beat and the one before it meet: moved, both are measured again.
TEST_F(ReviewDataTest, AMovedFootMovesTheBeatBeforesEndToo) {
    const std::shared_ptr<ReviewTake> take = Open();
    ReviewSession session(take);
    const PulseBeat before = session.Beats()[11].beat;
    const PulseBeat beat = session.Beats()[12].beat;
    BeatEdit e;
    e.kind = EditKind::MOVE;
    e.point = POINT_FOOT;
    e.dOnset = beat.dOnset;
    e.dFrom = beat.dOnset;
    e.dTo = beat.dOnset + 0.02;
    session.Apply(e);
    const ReviewedBeat& moved = session.Beats()[12];
    EXPECT_EQ(moved.nMarks, REVIEW_MOVED);
    EXPECT_NEAR(moved.beat.dOnset, beat.dOnset + 0.02, 1e-9);
    EXPECT_NEAR(*moved.beat.params[PARAM_T], *beat.params[PARAM_T] - 0.02, 0.005);
    EXPECT_NEAR(moved.beat.dEnd, beat.dEnd, 1e-9);
    const ReviewedBeat& prior = session.Beats()[11];
    EXPECT_EQ(prior.nMarks, REVIEW_MOVED);
    EXPECT_NEAR(prior.beat.dEnd, beat.dOnset + 0.02, 1e-9);
    EXPECT_NEAR(prior.beat.dIbi, before.dIbi + 0.02, 0.005);
    EXPECT_NEAR(*prior.beat.params[PARAM_T], *before.params[PARAM_T] + 0.02, 0.005);
}

TEST_F(ReviewDataTest, RestoreTakesBackARejectionOrCountsAFlaggedBeat) {
    const std::shared_ptr<ReviewTake> take = Open();
    take->beats.beats[7].nFlags = BEAT_SHAPE;
    ReviewSession session(take);
    const int nCounted = session.Figures().rhythm.nBeats;
    for (int n : {6, 7}) {
        BeatEdit e;
        e.kind = EditKind::RESTORE;
        e.dOnset = session.Beats()[static_cast<std::size_t>(n)].beat.dOnset;
        if (n == 6) {
            BeatEdit reject = e;
            reject.kind = EditKind::REJECT;
            session.Apply(reject);
        }
        session.Apply(e);
    }
    EXPECT_EQ(session.Beats()[6].nMarks, 0u) << "rejected, then restored: as analysed";
    EXPECT_EQ(session.Beats()[7].nMarks, REVIEW_ACCEPTED);
    EXPECT_EQ(session.Figures().rhythm.nBeats, nCounted + 1);
}

TEST_F(ReviewDataTest, UndoAndRedoWalkTheEditsAndSavedOnesStay) {
    const std::shared_ptr<ReviewTake> take = Open();
    ReviewSession session(take);
    BeatEdit e;
    e.kind = EditKind::REJECT;
    e.dOnset = session.Beats()[3].beat.dOnset;
    session.Apply(e);
    EXPECT_TRUE(session.IsModified());
    session.Undo();
    EXPECT_FALSE(session.Beats()[3].IsRejected());
    EXPECT_FALSE(session.IsModified());
    session.Redo();
    EXPECT_TRUE(session.Beats()[3].IsRejected());
    std::string strError;
    ASSERT_TRUE(session.Save(strError)) << strError;
    EXPECT_FALSE(session.IsModified());

    ReviewSession again(take);
    ASSERT_TRUE(again.LoadSaved(strError)) << strError;
    EXPECT_TRUE(again.Beats()[3].IsRejected());
    EXPECT_FALSE(again.CanUndo()) << "a saved change is undone by another change, not erased";
}

TEST_F(ReviewDataTest, SavedFilesNameTheReviewAndLeaveTheAnalysisAlone) {
    const std::shared_ptr<ReviewTake> take = Open();
    const std::string strRecording = Slurp(m_strCsv);
    const std::string strBeats = Slurp(BeatsPathFor(m_strCsv));
    ReviewSession session(take);
    session.SetUser("clinician");
    BeatEdit e;
    e.kind = EditKind::REJECT;
    e.dOnset = session.Beats()[5].beat.dOnset;
    session.Apply(e);
    std::string strError;
    ASSERT_TRUE(session.Save(strError)) << strError;

    EXPECT_EQ(Slurp(m_strCsv), strRecording);
    EXPECT_EQ(Slurp(BeatsPathFor(m_strCsv)), strBeats);
    const std::string strReviewed = ReviewedPathFor(m_strCsv);
    const std::string strEdits = EditsPathFor(m_strCsv);
    for (const std::string& p : {strReviewed, strEdits}) {
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << p;
    }
    // The header's hash is the beats file's, as sha256sum reads it.
    QProcess sha;
    sha.start("sha256sum", {QString::fromStdString(BeatsPathFor(m_strCsv))});
    ASSERT_TRUE(sha.waitForFinished(10000));
    const std::string strHash = sha.readAllStandardOutput().left(64).toStdString();
    const std::string reviewed = Slurp(strReviewed);
    EXPECT_NE(reviewed.find("# corrects take-beats.csv sha256 " + strHash), std::string::npos);
    EXPECT_NE(reviewed.find("# reviewed_by clinician\n"), std::string::npos);
    EXPECT_NE(reviewed.find("# reviewed_at 20"), std::string::npos);

    const auto rows = CsvRows(strReviewed);
    const auto original = CsvRows(BeatsPathFor(m_strCsv));
    ASSERT_EQ(rows.size(), original.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].at("review"), i == 5 ? "rejected" : "") << "row " << i;
        EXPECT_EQ(rows[i].at("onset_s"), original[i].at("onset_s")) << "row " << i;
        EXPECT_EQ(rows[i].at("h1"), original[i].at("h1")) << "row " << i;
    }
    const auto edits = CsvRows(strEdits);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].at("user"), "clinician");
    EXPECT_EQ(edits[0].at("what"), "reject");
    EXPECT_NEAR(std::stod(edits[0].at("onset_s")), e.dOnset, 0.0001);
}

// Edits as a file edited by hand or a later analysis may hold them: anywhere, in any order,
// past either end. None may break the result: every beat keeps an end after its onset.
TEST_F(ReviewDataTest, EditsAnywhereLeaveAWellFormedResult) {
    const std::shared_ptr<ReviewTake> take = Open();
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> at(-5.0, 40.0);
    std::vector<BeatEdit> edits;
    for (int i = 0; i < 300; ++i) {
        BeatEdit e;
        e.kind = static_cast<EditKind>(rng() % 4);
        e.point = static_cast<BeatPoint>(rng() % POINT_COUNT);
        const int n = static_cast<int>(rng() % take->beats.beats.size());
        e.dOnset = rng() % 2 ? take->beats.beats[static_cast<std::size_t>(n)].dOnset : at(rng);
        e.dTo = rng() % 3 ? std::optional<double>(e.dOnset + at(rng) / 20) : std::nullopt;
        edits.push_back(e);
    }
    int nUnmatched = 0;
    const std::vector<ReviewedBeat> beats = CorrectBeats(*take, edits, nUnmatched);
    ASSERT_FALSE(beats.empty());
    EXPECT_GT(nUnmatched, 0) << "edits that fit no beat are counted, not forced";
    for (std::size_t i = 0; i < beats.size(); ++i) {
        const ReviewedBeat& b = beats[i];
        EXPECT_LT(b.beat.dOnset, b.beat.dEnd) << "beat " << i;
        if (i > 0) {
            EXPECT_LT(beats[i - 1].beat.dOnset, b.beat.dOnset) << "beat " << i;
        }
        for (const auto& v : b.beat.params)
            EXPECT_TRUE(!v || std::isfinite(*v));
    }
}

// What a report reads: the saved corrections applied, and how many beats they changed.
TEST_F(ReviewDataTest, ReviewedBeatsAreTheAnalysisWithTheSavedCorrections) {
    const std::shared_ptr<ReviewTake> take = Open();
    ReviewedBeats unreviewed;
    std::string strError;
    ASSERT_TRUE(ReadReviewedBeats(m_strCsv, unreviewed, strError)) << strError;
    EXPECT_FALSE(unreviewed.bReviewed);
    EXPECT_EQ(unreviewed.beats.size(), take->beats.beats.size());

    ReviewSession session(take);
    // The rejected beat had its peak moved first: one beat changed, counted once.
    const PulseBeat& fourth = session.Beats()[4].beat;
    ASSERT_TRUE(fourth.dPeak);
    BeatEdit move;
    move.kind = EditKind::MOVE;
    move.point = POINT_PEAK;
    move.dOnset = fourth.dOnset;
    move.dFrom = fourth.dPeak;
    move.dTo = *fourth.dPeak + 0.5 * (fourth.dEnd - *fourth.dPeak);
    session.Apply(move);
    BeatEdit reject;
    reject.dOnset = session.Beats()[4].beat.dOnset;
    session.Apply(reject);
    BeatEdit add;
    add.kind = EditKind::ADD;
    add.dOnset = add.dTo.emplace((session.Beats()[8].beat.dOnset + session.Beats()[8].beat.dEnd) / 2);
    session.Apply(add);
    ASSERT_TRUE(session.Save(strError)) << strError;

    ReviewedBeats reviewed;
    ASSERT_TRUE(ReadReviewedBeats(m_strCsv, reviewed, strError)) << strError;
    EXPECT_TRUE(reviewed.bReviewed);
    EXPECT_EQ(reviewed.nRejected, 1);
    EXPECT_EQ(reviewed.nAdded, 1);
    EXPECT_EQ(reviewed.nMoved, 2) << "the beat before the added one ends at its foot";
    EXPECT_EQ(reviewed.Changed(), 3) << "beats changed, not changes";
    EXPECT_EQ(reviewed.beats.size(), take->beats.beats.size());
    for (const PulseBeat& b : reviewed.beats)
        EXPECT_GT(std::fabs(b.dOnset - take->beats.beats[4].dOnset), EDIT_MATCH_S);
}

// Bad input: one clear message, and nothing already saved is overwritten with less.
TEST_F(ReviewDataTest, BadInputGivesOneMessageAndKeepsWhatIsSaved) {
    struct Row {
        const char* pszName;
        std::function<void(const std::string& strCsv)> spoil;
        const char* pszMessage;  // in the open's or the save's message
        bool bOpens;             // the take opens; the save is what fails
    };
    const Row rows[] = {
        {"recording cut short in its header",
         [](const std::string& p) {
             const std::string s = Slurp(p);
             std::ofstream(p, std::ios::trunc) << s.substr(0, 20);
         },
         "", false},
        {"recording whose times never advance",
         [](const std::string& p) {
             std::ofstream(p, std::ios::trunc)
                 << "# program Korvell test\ntime_s,pressure,sample\n1.000,10,100\n1.000,10,200\n";
         },
         "do not advance", false},
        {"recording cut short, its beats file whole",
         [](const std::string& p) {
             const std::string s = Slurp(p);
             std::ofstream(p, std::ios::trunc) << s.substr(0, s.size() / 2);
         },
         "past its end", false},
        {"beats file of another sample rate",
         [](const std::string& p) {
             // Its rate, where the header and the footer state it.
             std::string s = Slurp(BeatsPathFor(p));
             for (const char* key : {"# sample_rate ", "# sample_rate_at_end "})
                 for (std::size_t n = s.find(key); n != std::string::npos; n = s.find(key, n + 1))
                     s.replace(n, s.find('\n', n) - n, std::string(key) + "500.000 Hz fixed");
             std::ofstream(BeatsPathFor(p), std::ios::trunc) << s;
         },
         "sample rate", false},
        {"reviewed file written by a newer version",
         [](const std::string& p) {
             std::ofstream(ReviewedPathFor(p)) << "# review_format 9\nbeat,review\n";
         },
         "newer version", true},
        {"edits file written by a newer version",
         [](const std::string& p) {
             std::ofstream(EditsPathFor(p)) << "# review_format 2\ntime,user,onset_s,what,from,"
                                               "to\n2030-01-01T00:00:00Z,a,1.0,split,,\n";
         },
         "newer version", true},
        {"folder gone since the take was opened", nullptr, "cannot create", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pszName);
        QTemporaryDir dir;
        const std::string strCsv = dir.filePath("take.csv").toStdString();
        std::string strError;
        ASSERT_TRUE(WriteTake(strCsv, TakeOptions{20, {}, true}, strError)) << strError;
        if (row.spoil)
            row.spoil(strCsv);
        const std::string strReviewed = Slurp(ReviewedPathFor(strCsv));
        const std::string strEdits = Slurp(EditsPathFor(strCsv));
        auto take = std::make_shared<ReviewTake>();
        const bool bOpened = OpenTake(strCsv, *take, strError);
        ASSERT_EQ(bOpened, row.bOpens) << strError;
        if (!bOpened) {
            EXPECT_NE(strError.find(row.pszMessage), std::string::npos) << strError;
            EXPECT_EQ(strError.find('\n'), std::string::npos) << "one line: " << strError;
            continue;
        }
        ReviewSession session(take);
        std::string strLoad;
        const bool bLoaded = session.LoadSaved(strLoad);
        BeatEdit e;
        e.dOnset = session.Beats().at(2).beat.dOnset;
        session.Apply(e);
        if (!row.spoil) {
            ASSERT_TRUE(dir.remove());
        }
        strError.clear();
        EXPECT_FALSE(session.Save(strError));
        const std::string strSaid = bLoaded ? strError : strLoad;
        EXPECT_NE(strSaid.find(row.pszMessage), std::string::npos) << strSaid;
        EXPECT_EQ(strSaid.find('\n'), std::string::npos) << "one line: " << strSaid;
        if (row.spoil) {
            EXPECT_EQ(Slurp(ReviewedPathFor(strCsv)), strReviewed);
            EXPECT_EQ(Slurp(EditsPathFor(strCsv)), strEdits);
            EXPECT_EQ(QDir(dir.path()).entryList({"*tmp*"}, QDir::Files).size(), 0);
        }
    }
}

}  // namespace
