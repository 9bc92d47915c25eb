// The examination window over a real SQLite file, and the session that makes each observation
// a take: its private files, its identity in the header, its guided levels.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "CExaminationWnd.h"
#include "CSession.h"
#include "SimPulse.h"
#include "Store.h"
#include "TakeFolder.h"
#include "WaitFor.h"

namespace {

int ModeOf(const QString& strPath) {
    struct stat st {};
    return ::stat(QFile::encodeName(strPath).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

class ExaminationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        DatabaseAddress address;
        address.strPath = m_dir.filePath(QStringLiteral("korvell.sqlite"));
        ASSERT_TRUE(m_store.Open(address)) << m_store.Error().toStdString();
    }
    template <typename T>
    T* Child(QWidget& parent, const char* pszName) {
        T* p = parent.findChild<T*>(QLatin1String(pszName));
        EXPECT_NE(p, nullptr) << pszName;
        return p;
    }
    // A patient added and an examination begun through the window's own controls.
    void BeginExamination(CExaminationWnd& wnd, const QString& strCode, const QString& strName) {
        // Set, not typed: what a paste brings, quotes and line ends among it.
        Child<QLineEdit>(wnd, "code")->setText(strCode);
        Child<QLineEdit>(wnd, "name")->setText(strName);
        QTest::mouseClick(Child<QPushButton>(wnd, "addPatient"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(wnd, "startExamination"), Qt::LeftButton);
    }

    QTemporaryDir m_dir;
    Store m_store;
};

TEST_F(ExaminationTest, APatientWithHostileTextIsStoredAsTypedAndTheVisitBegins) {
    CExaminationWnd wnd(m_store);
    QSignalSpy changed(&wnd, &CExaminationWnd::ContextChanged);
    const QString strName = QStringLiteral("O'Brien\"; DROP TABLE patient; --");
    BeginExamination(wnd, QStringLiteral("P-1;'x"), strName);
    ASSERT_TRUE(wnd.Context()) << wnd.StatusText().toStdString();
    EXPECT_GE(changed.count(), 1);
    const std::optional<Patient> patient = m_store.FindPatient(QStringLiteral("P-1;'x"));
    ASSERT_TRUE(patient);
    EXPECT_EQ(patient->strName, strName);
    EXPECT_FALSE(wnd.Context()->examination.strUuid.isEmpty());
    EXPECT_FALSE(wnd.Context()->examination.strOperator.isEmpty()) << "the system user";

    // A name that is two lines is refused in one line, and nothing is added.
    CExaminationWnd other(m_store);
    BeginExamination(other, QStringLiteral("P-2"), QStringLiteral("two\nlines"));
    EXPECT_FALSE(other.Context());
    EXPECT_FALSE(m_store.FindPatient(QStringLiteral("P-2")));
}

TEST_F(ExaminationTest, TheGridShowsEachTakeAtItsPlaceAndARemovalIsAskedFirst) {
    CExaminationWnd wnd(m_store);
    BeginExamination(wnd, QStringLiteral("P-7"), QStringLiteral("Li Hua"));
    ASSERT_TRUE(wnd.Context());
    Take take;
    take.strUuid = QStringLiteral("7b0c4a2e-0000-4000-8000-000000000001");
    take.strExaminationUuid = wnd.Context()->examination.strUuid;
    take.strPatientCode = QStringLiteral("P-7");
    take.place = {Hand::RIGHT, Position::GUAN, Depth::DEEP};
    take.strStarted = QStringLiteral("2027-01-03T09:00:00+08:00");
    take.summary.dRate = 72.4;
    ASSERT_EQ(m_store.AddTake(take), Store::ADDED) << m_store.Error().toStdString();
    wnd.RefreshTakes();
    EXPECT_TRUE(wnd.CellText(Hand::RIGHT, Position::GUAN).contains(QStringLiteral("沉")));
    EXPECT_TRUE(wnd.CellText(Hand::RIGHT, Position::GUAN).contains(QStringLiteral("72")));
    EXPECT_TRUE(wnd.CellText(Hand::LEFT, Position::GUAN).isEmpty());
    EXPECT_TRUE(wnd.CellText(Hand::RIGHT, Position::GUAN).contains(QStringLiteral("--")))
        << "a take at a steady pressure has no best pressure";

    auto* pGrid = Child<QTableWidget>(wnd, "takes");
    pGrid->setCurrentCell(1, 1);
    bool bAnswer = false;
    int nAsked = 0;
    wnd.SetConfirm([&](QWidget*, const QString&) {
        ++nAsked;
        return bAnswer;
    });
    QTest::mouseClick(Child<QPushButton>(wnd, "removeTake"), Qt::LeftButton);
    EXPECT_EQ(nAsked, 1);
    EXPECT_TRUE(m_store.LoadTake(take.strUuid, false)) << "answered no: kept";
    bAnswer = true;
    QTest::mouseClick(Child<QPushButton>(wnd, "removeTake"), Qt::LeftButton);
    EXPECT_FALSE(m_store.LoadTake(take.strUuid, false));
    EXPECT_TRUE(wnd.CellText(Hand::RIGHT, Position::GUAN).isEmpty());
}

// The grid's take is reviewed, or compared with a take of another of the patient's visits
// picked from a list the test answers.
TEST_F(ExaminationTest, ReviewAndCompareAskForTheChosenTakeAndTheOnePicked) {
    CExaminationWnd wnd(m_store);
    BeginExamination(wnd, QStringLiteral("P-8"), QStringLiteral("Zhao Lei"));
    ASSERT_TRUE(wnd.Context());
    Examination earlier;
    earlier.nPatientId = wnd.Context()->patient.nId;
    earlier.strStarted = QStringLiteral("2026-12-01T09:00:00+08:00");
    ASSERT_TRUE(m_store.AddExamination(earlier));
    const auto addTake = [&](const QString& strUuid, const Examination& exam, Hand hand) {
        Take take;
        take.strUuid = strUuid;
        take.strExaminationUuid = exam.strUuid;
        take.strPatientCode = QStringLiteral("P-8");
        take.place = {hand, Position::CUN, Depth::LIGHT};
        take.strStarted = exam.strStarted;
        ASSERT_EQ(m_store.AddTake(take), Store::ADDED) << m_store.Error().toStdString();
    };
    const QString strToday = QStringLiteral("7b0c4a2e-0000-4000-8000-000000000011");
    const QString strBefore = QStringLiteral("7b0c4a2e-0000-4000-8000-000000000012");
    addTake(strToday, wnd.Context()->examination, Hand::LEFT);
    addTake(strBefore, earlier, Hand::RIGHT);
    wnd.RefreshTakes();

    QSignalSpy reviewed(&wnd, &CExaminationWnd::ReviewRequested);
    QSignalSpy compared(&wnd, &CExaminationWnd::CompareRequested);
    QStringList offered;
    int nAnswer = -1;
    wnd.SetChooseItem([&](QWidget*, const QString&, const QStringList& items) {
        offered = items;
        return nAnswer;
    });
    // Nothing chosen in the grid: nothing asked for.
    auto* pReview = Child<QPushButton>(wnd, "reviewTake");
    auto* pCompare = Child<QPushButton>(wnd, "compareTakes");
    QTest::mouseClick(pReview, Qt::LeftButton);
    EXPECT_EQ(reviewed.count(), 0);
    EXPECT_FALSE(wnd.StatusText().isEmpty());

    Child<QTableWidget>(wnd, "takes")->setCurrentCell(0, 0);
    QTest::mouseClick(pReview, Qt::LeftButton);
    ASSERT_EQ(reviewed.count(), 1);
    EXPECT_EQ(reviewed[0][0].toString(), strToday);

    // The list holds the other visit's take, not the chosen one; cancelled, nothing happens.
    QTest::mouseClick(pCompare, Qt::LeftButton);
    ASSERT_EQ(offered.size(), 1);
    EXPECT_TRUE(offered[0].contains(QStringLiteral("2026-12-01"))) << offered[0].toStdString();
    EXPECT_TRUE(offered[0].contains(QStringLiteral("右手"))) << offered[0].toStdString();
    EXPECT_EQ(compared.count(), 0);
    nAnswer = 0;
    QTest::mouseClick(pCompare, Qt::LeftButton);
    ASSERT_EQ(compared.count(), 1);
    EXPECT_EQ(compared[0][0].toString(), strToday);
    EXPECT_EQ(compared[0][1].toString(), strBefore);
}

// A session fed a simulated pulse as the main window feeds it.
class SessionTakeTest : public ExaminationTest {
protected:
    void Feed(CSession& session, SimPulse& pulse, double dSeconds, double dRate,
              const std::function<std::uint16_t(double)>& pressure = {}) {
        const int n = static_cast<int>(dSeconds * dRate);
        for (int i = 0; i < n; ++i) {
            const SimSample s = pulse.Next();
            const double t = m_dTime + i / dRate;
            session.Measure(t, pressure ? pressure(t) : s.wPressure, s.wSample);
        }
        m_dTime += n / dRate;
    }
    TakeContext ContextAt(Depth depth) {
        TakeContext context;
        context.patient.strCode = QStringLiteral("P-9");
        context.patient.strName = QStringLiteral("张三");
        context.examination.strUuid = QStringLiteral("e0000000-0000-4000-8000-000000000009");
        context.place = {Hand::LEFT, Position::CHI, depth};
        return context;
    }
    double m_dTime = 0;
};

TEST_F(SessionTakeTest, ATakeRecordsPrivatelyWithItsIdentityAndNoName) {
    CSession session;
    session.SetTakeFolder(m_dir.filePath(QStringLiteral("takes")));
    session.SetTakeDatabase(m_store.Address().Describe());
    session.SetTakeContext(ContextAt(Depth::MEDIUM));
    QSignalSpy recorded(&session, &CSession::TakeRecorded);
    session.BeginRecording(QStringLiteral("COM1 /dev/pts/9"));
    ASSERT_TRUE(session.GetRecorder().IsRecording()) << "a take records with recording off";
    const QString strUuid = session.TakeUuid();
    ASSERT_FALSE(strUuid.isEmpty());
    SimPulseSettings settings;
    SimPulse pulse(settings);
    Feed(session, pulse, 10, settings.dSampleRate);
    const QString strCsv = session.GetRecorder().CsvPath();
    session.EndRecording();
    ASSERT_EVENTUALLY(recorded.count() == 1, 20000);
    EXPECT_EQ(recorded[0][0].toString(), strUuid);
    EXPECT_EQ(recorded[0][1].toString(), strCsv);

    QFile file(strCsv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (const char* pszLine : {"# take ", "# examination e0000000-0000-4000-8000-000000000009",
                                "# patient P-9", "# hand left", "# position chi",
                                "# depth medium"})
        EXPECT_TRUE(text.contains(pszLine)) << pszLine;
    EXPECT_TRUE(text.contains(strUuid.toLatin1()));
    EXPECT_FALSE(text.contains(QStringLiteral("张三").toUtf8())) << "no name in the file";
    EXPECT_FALSE(strCsv.contains(QStringLiteral("张三")));
    EXPECT_EQ(ModeOf(strCsv), 0600);
    EXPECT_EQ(ModeOf(session.TakeFolderPath()), 0700);
    for (int i = 2; i <= 3; ++i) {
        const QString strFile = recorded[0][i].toString();  // the EDF+ and the beats file
        if (!strFile.isEmpty()) {
            EXPECT_EQ(ModeOf(strFile), 0600) << strFile.toStdString();
        }
    }
    // The report names the patient and place; the EDF+ the patient too, the CSV only the code.
    const std::optional<ReportIdentity> identity = session.ReportData().identity;
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->strPatientName, QStringLiteral("张三"));
    EXPECT_EQ(identity->strHand + u' ' + identity->strPosition + u' ' + identity->strDepth,
              QStringLiteral("left chi medium"));
    // Marked until it is stored: a run killed now would store it at its next start.
    TakeFolder folder(session.TakeFolderPath());
    ASSERT_EQ(folder.Pending().size(), 1u);
    EXPECT_EQ(folder.Pending()[0].strUuid, strUuid);

    // The examination closed: the next observation is no take, and recording is as it was.
    session.SetTakeContext(std::nullopt);
    EXPECT_FALSE(session.GetRecorder().IsEnabled());
    session.Start(QStringLiteral("COM1 /dev/pts/9"));
    EXPECT_FALSE(session.ReportData().identity.has_value()) << "an observation that is no take";
}

TEST_F(SessionTakeTest, AGuidedTakeMarksEachLevelInTheRecordingAndOnItsBeats) {
    CSession session;
    session.SetTakeFolder(m_dir.filePath(QStringLiteral("takes")));
    session.SetTakeContext(ContextAt(Depth::GUIDED));
    ASSERT_TRUE(session.IsGuided());
    session.OnZeroed();
    session.BeginRecording(QStringLiteral("COM1 /dev/pts/9"));
    SimPulseSettings settings;
    SimPulse pulse(settings);
    std::vector<PulseBeat> beats;
    // Pressed to 2000 and back over 4 s, then held light, medium and deep for 15 s each.
    const auto pressure = [](double t) -> std::uint16_t {
        if (t < 2)
            return static_cast<std::uint16_t>(1000 * t);
        if (t < 4)
            return static_cast<std::uint16_t>(2000 - 600 * (t - 2));
        return t < 19 ? 400 : t < 34 ? 1000 : 1600;
    };
    const double dRate = settings.dSampleRate;
    for (int i = 0; i < static_cast<int>(49 * dRate); ++i) {
        const SimSample s = pulse.Next();
        const double t = i / dRate;
        const PulseEvents events = session.Measure(t, pressure(t), s.wSample);
        if (events.beat)
            beats.push_back(*events.beat);
    }
    EXPECT_DOUBLE_EQ(session.Guided().Full(), 2000);
    for (int i = 0; i < GuidedTake::LEVEL_COUNT; ++i) {
        const auto level = static_cast<GuidedTake::Level>(i);
        EXPECT_TRUE(session.Guided().IsDone(level)) << GuidedTake::LevelWord(level);
    }
    int nLight = 0, nDeep = 0;
    for (const PulseBeat& b : beats) {
        if (b.dOnset > 5 && b.dEnd < 18) {
            EXPECT_EQ(b.strLevel, "light") << b.dOnset;
        }
        nLight += b.strLevel == "light";
        nDeep += b.strLevel == "deep";
    }
    EXPECT_GE(nLight, 10);
    EXPECT_GE(nDeep, 10);
    const QString strCsv = session.GetRecorder().CsvPath();
    session.EndRecording();
    QFile file(strCsv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (const char* pszEvent : {"level deep", "level light", "level medium"})
        EXPECT_TRUE(text.contains(pszEvent)) << pszEvent;
}

}  // namespace
