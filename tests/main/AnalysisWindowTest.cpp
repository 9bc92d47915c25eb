// The pulse analysis window offscreen: the rate, its greying, the parameter table and what it
// says of the rhythm from a snapshot; and in the main window, the analysis of a live stream
// reaching the window and the onset marks, the menu opening it, where it opens on the screen,
// what is remembered between runs, a fresh analysis for each observation.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTableWidget>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "AnalysisColors.h"
#include "CAnalysisWnd.h"
#include "CKorvellDlg.h"
#include "CCompareWnd.h"
#include "CParamTable.h"
#include "LevelParams.h"
#include "CReviewWnd.h"
#include "DialogBuilder.h"
#include "FakeTick.h"
#include "MessageBox.h"
#include "PseudoTerminal.h"
#include "PulseAnalyzer.h"
#include "ReplyBytes.h"
#include "SerialPortList.h"
#include "SimPulse.h"
#include "Store.h"
#include "TakeRecording.h"
#include "WaitFor.h"
#include "WaveMapping.h"
#include "resource.h"

namespace {

// Settings of a run of their own: nothing is read from or left in the user's.
class IsolatedSettings {
public:
    IsolatedSettings() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    }

private:
    QTemporaryDir m_dir;
};

QLabel* Label(QWidget& wnd, const char* pszName) {
    return wnd.findChild<QLabel*>(QString::fromLatin1(pszName));
}

QString Cell(QWidget& wnd, const QString& strParam, int nColumn) {
    auto* table = wnd.findChild<CParamTable*>(QStringLiteral("parameters"));
    const int nRow = table != nullptr ? table->FindRow(strParam) : -1;
    return nRow >= 0 ? table->Text(nRow, nColumn) : QStringLiteral("no row ") + strParam;
}

QColor TextColor(QLabel* pLabel) {
    return pLabel->palette().color(QPalette::WindowText);
}

TEST(AnalysisWindow, RateReadsDashesUntilThreeBeatsAndGreysOnceItsBeatIsOld) {
    FakeTick tick;
    CAnalysisWnd wnd;
    const QColor normal = wnd.palette().color(QPalette::WindowText);
    QLabel* rate = Label(wnd, "rate");
    ASSERT_NE(rate, nullptr);

    const auto snapshot = [](std::optional<double> dRate, std::optional<double> dSince) {
        AnalysisSnapshot snap;
        snap.nRun = 1;
        snap.dRate = dRate;
        snap.dSinceAccepted = dSince;
        return snap;
    };
    const struct {
        const char* name;
        std::function<void()> step;
        const char* text;
        bool bGrey;
    } steps[] = {
        {"nothing yet", [] {}, "--", false},
        {"two beats accepted: no rate yet", [&] { wnd.SetSnapshot(snapshot(std::nullopt, 0.4)); },
         "--", false},
        {"a rate", [&] { wnd.SetSnapshot(snapshot(71.6, 0.5)); }, "72", false},
        {"no data for 2.4 s: its beat is 2.9 s old",
         [&] {
             tick.Advance(2400);
             wnd.Refresh();
         },
         "72", false},
        {"0.2 s more: older than 3 s",
         [&] {
             tick.Advance(200);
             wnd.Refresh();
         },
         "72", true},
        {"a new beat", [&] { wnd.SetSnapshot(snapshot(80.2, 0.1)); }, "80", false},
        {"data goes on without a beat", [&] { wnd.SetSnapshot(snapshot(80.2, 3.2)); }, "80", true},
        {"a new analysis", [&] { wnd.SetSnapshot(AnalysisSnapshot{}); }, "--", false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.step();
        EXPECT_EQ(rate->text(), step.text);
        EXPECT_EQ(TextColor(rate), step.bGrey ? RATE_STALE : normal);
    }
}

TEST(AnalysisWindow, TableShowsTheLastBeatAndTheMinutesMeanWithMissingValuesMarked) {
    FakeTick tick;
    AnalysisSnapshot snap;
    snap.nRun = 1;
    snap.nBeats = 12;
    PulseBeat beat;
    beat.nNumber = 12;
    beat.nFlags = BEAT_IRREGULAR | BEAT_SHAPE;
    beat.params[PARAM_H1] = 1234.56;
    beat.params[PARAM_T1] = 0.1234;
    beat.params[PARAM_H3_H1] = 0.4567;
    snap.lastBeat = beat;
    snap.stats[PARAM_H1] = {30, 1200.04, 35.26};
    snap.stats[PARAM_T] = {1, 0.8333, std::nullopt};
    snap.rhythm.nAll = 40;
    snap.rhythm.dSdnn = 0.0453;
    snap.rhythm.dRmssd = 0.0381;
    snap.rhythm.dIrregularShare = 0.025;
    snap.dSampleRate = 250.04;
    snap.bRateMeasured = true;

    CAnalysisWnd wnd;
    wnd.SetSnapshot(snap);
    const struct {
        const char* param;
        int nColumn;  // 1: the last beat, 2: the last minute's mean ± SD
        const char* text;
    } cells[] = {
        {"h1", 1, "1234.6"},        {"t1 (s)", 1, "0.123"}, {"h3/h1", 1, "0.457"}, {"h3", 1, "--"},
        {"h1", 2, "1200.0 ± 35.3"}, {"t (s)", 2, "0.833"},  {"h4", 2, "--"},       {"As", 1, "--"},
    };
    for (const auto& cell : cells)
        EXPECT_EQ(Cell(wnd, cell.param, cell.nColumn), cell.text)
            << cell.param << ", column " << cell.nColumn;
    EXPECT_EQ(Label(wnd, "rhythm")->text(),
              "规律性：SDNN 45 ms，RMSSD 38 ms，不规则 3%（60 秒内 40 搏）");
    EXPECT_EQ(Label(wnd, "beat")->text(), "最近一搏：第 12 搏，已标记：节律不齐、形态异常");
    EXPECT_EQ(Label(wnd, "clock")->text(), "采样率 250.0 Hz（测得）");

    // The next beat, a third of a second later, waits for the table's next turn: within a
    // second, with no newer snapshot to bring it.
    snap.nBeats = 13;
    snap.lastBeat->params[PARAM_H1] = 1111.1;
    tick.Advance(300);
    wnd.SetSnapshot(snap);
    EXPECT_EQ(Cell(wnd, "h1", 1), "1234.6");
    tick.Advance(700);
    wnd.Refresh();
    EXPECT_EQ(Cell(wnd, "h1", 1), "1111.1");

    // Nothing known: every value is missing, none is 0.
    wnd.SetSnapshot(AnalysisSnapshot{});
    for (const char* param : {"h1", "t1 (s)", "w (s)", "Ad"}) {
        EXPECT_EQ(Cell(wnd, param, 1), "--") << param;
        EXPECT_EQ(Cell(wnd, param, 2), "--") << param;
    }
    EXPECT_EQ(Label(wnd, "rhythm")->text(),
              "规律性：SDNN -- ms，RMSSD -- ms，不规则 --（60 秒内 0 搏）");
}

// What the window says of the last beat and the minute's rhythm: a missing point is "--", a
// beat without a notch says so where its notch's parameters would be, every flag has its word,
// premature beats and pauses are counted, and a recording without a pulse says so and shows no
// rate and no share.
TEST(AnalysisWindow, SaysWhatIsMissingTheFlagsTheRhythmEventsAndNoPulse) {
    FakeTick tick;
    const auto beatOf = [](unsigned nFlags, bool bNoNotch) {
        PulseBeat beat;
        beat.nNumber = 7;
        beat.nFlags = nFlags;
        beat.bNoNotch = bNoNotch;
        beat.params[PARAM_H1] = 1000;
        beat.params[PARAM_T1] = 0.1;
        return beat;
    };
    const auto pulse = [](AnalysisSnapshot snap) {
        snap.rhythm.nAll = snap.rhythm.nBeats = 60;
        snap.rhythm.dMinutes = 1;
        snap.dRate = 71.6;
        snap.dAnalysed = 60;
        return snap;
    };
    AnalysisSnapshot base;
    base.nRun = 1;
    base.nBeats = 7;
    const struct {
        const char* name;
        std::function<void(AnalysisSnapshot&)> make;
        std::vector<std::pair<const char*, const char*>> cells;  // parameter, last beat
        const char* beat;                                        // the last beat's line
        const char* rhythm;  // the rhythm line; empty: not checked
        const char* events;
        const char* rate;
    } rows[] = {
        {"a beat with its notch, some points missing",
         [&](AnalysisSnapshot& s) { s = pulse(s), s.lastBeat = beatOf(0, false); },
         {{"h1", "1000.0"}, {"h3", "--"}, {"h4", "--"}, {"t4 (s)", "--"}, {"h5/h1", "--"}},
         "最近一搏：第 7 搏，已接受",
         "",
         "早搏 0 次（每分钟 -- 次），长间歇 0 次（每分钟 -- 次）",
         "72"},
        {"a beat without a notch",
         [&](AnalysisSnapshot& s) { s = pulse(s), s.lastBeat = beatOf(0, true); },
         {{"h1", "1000.0"},
          {"h3", "--"},
          {"h4", "无降中峡"},
          {"h5", "无降中峡"},
          {"t4 (s)", "无降中峡"},
          {"t5 (s)", "无降中峡"},
          {"h4/h1", "无降中峡"},
          {"t1 (s)", "0.100"}},
         "最近一搏：第 7 搏，已接受",
         "",
         "",
         "72"},
        {"every flag has its word",
         [&](AnalysisSnapshot& s) {
             s = pulse(s);
             unsigned nAll = 0;
             for (const BeatFlag flag : ALL_BEAT_FLAGS) nAll |= flag;
             s.lastBeat = beatOf(nAll, false);
         },
         {},
         "最近一搏：第 7 搏，已标记：节律不齐、削波、幅度异常、形态异常、早搏、伪迹",
         "",
         "",
         "72"},
        {"premature beats and pauses, per minute of accepted pulse",
         [&](AnalysisSnapshot& s) {
             s = pulse(s);
             s.rhythm.nPremature = 3;
             s.rhythm.dPrematurePerMin = 1.5;
             s.rhythm.nPauses = 1;
             s.rhythm.dPausesPerMin = 0.5;
         },
         {},
         "最近一搏：--",
         "",
         "早搏 3 次（每分钟 1.5 次），长间歇 1 次（每分钟 0.5 次）",
         "72"},
        {"irregular throughout is no run of premature beats",
         [&](AnalysisSnapshot& s) {
             s = pulse(s);
             s.rhythm.nPremature = 12;
             s.rhythm.bIrregularThroughout = true;
         },
         {},
         "最近一搏：--",
         "",
         "节律始终不齐，不计为早搏",
         "72"},
        {"beats, none accepted: no pulse, no rate, no share",
         [&](AnalysisSnapshot& s) {
             s.rhythm.nAll = 181;
             s.rhythm.nIrregular = 32;
             s.rhythm.dIrregularShare = 0.177;  // as a core that counts flagged beats gives it
             s.dRate = 70;                      // left from beats older than the minute
             s.dAnalysed = 180;
             s.lastBeat = beatOf(BEAT_SHAPE, false);
         },
         {{"h1", "1000.0"}},
         "最近一搏：第 7 搏，已标记：形态异常",
         "未检测到脉搏（60 秒内 181 搏，均未接受）",
         "",
         "--"},
        {"the first seconds: not yet a pulse, nor none",
         [&](AnalysisSnapshot& s) { s.dAnalysed = 2; },
         {},
         "最近一搏：--",
         "规律性：SDNN -- ms，RMSSD -- ms，不规则 --（60 秒内 0 搏）",
         "早搏 0 次（每分钟 -- 次），长间歇 0 次（每分钟 -- 次）",
         "--"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AnalysisSnapshot snap = base;
        row.make(snap);
        CAnalysisWnd wnd;
        wnd.SetSnapshot(snap);
        for (const auto& [param, text] : row.cells) EXPECT_EQ(Cell(wnd, param, 1), text) << param;
        EXPECT_EQ(Label(wnd, "beat")->text(), row.beat);
        if (*row.rhythm != '\0') {
            EXPECT_EQ(Label(wnd, "rhythm")->text(), row.rhythm);
        }
        if (*row.events != '\0' || snap.NoPulse()) {
            EXPECT_EQ(Label(wnd, "events")->text(), row.events);
        }
        EXPECT_EQ(Label(wnd, "rate")->text(), row.rate);
    }
}

// A main window whose settings and message boxes stay in the test.
class AnalysisWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxInterceptor([](const MessageBoxCall&) {});
        SetPortEnumerator([] { return std::vector<DetectedPort>(); });
    }
    void TearDown() override {
        SetMessageBoxInterceptor({});
        SetPortEnumerator({});
        qunsetenv("KORVELL_COM1");
    }
    static std::unique_ptr<CKorvellDlg> NewWindow(double dSampleRate = 0) {
        auto dlg = std::make_unique<CKorvellDlg>();
        dlg->SetAnalysisSampleRate(dSampleRate);
        dlg->CreateAndInit();
        dlg->show();
        return dlg;
    }

    IsolatedSettings m_settings;
};

void Measure(CKorvellDlg& dlg, const SimSample& sample) {
    const unsigned char payload[4] = {static_cast<unsigned char>(sample.wPressure),
                                      static_cast<unsigned char>(sample.wPressure >> 8),
                                      static_cast<unsigned char>(sample.wSample),
                                      static_cast<unsigned char>(sample.wSample >> 8)};
    dlg.OnMeasurement(payload, 4);
}

TEST_F(AnalysisWiringTest, WindowAndOnsetMarksShowTheAnalysisOfTheStream) {
    constexpr double RATE = 250;
    auto dlg = NewWindow(RATE);
    SimPulseSettings settings;
    settings.dSampleRate = RATE;
    SimPulse pulse(settings);
    std::vector<double> onsets;
    constexpr int N = 25 * static_cast<int>(RATE);
    for (int n = 0; n < N; ++n) {
        Measure(*dlg, pulse.Next());
        while (const std::optional<SimBeatTruth> truth = pulse.TakeTruth())
            onsets.push_back(truth->dOnset);
    }
    const PulseAnalyzer* analyzer = dlg->GetAnalyzer();
    ASSERT_NE(analyzer, nullptr);
    EXPECT_EQ(analyzer->SampleCount(), N);
    ASSERT_TRUE(analyzer->Rate());
    ASSERT_TRUE(analyzer->LastBeat());

    dlg->OpenAnalysisWindow();
    CAnalysisWnd* wnd = dlg->GetAnalysisWindow();
    ASSERT_NE(wnd, nullptr);
    EXPECT_TRUE(wnd->isVisible());
    const QString strRate = Label(*wnd, "rate")->text();
    EXPECT_EQ(strRate, QString::number(std::lround(*analyzer->Rate())));
    EXPECT_NEAR(strRate.toDouble(), 72, 1);
    EXPECT_EQ(Cell(*wnd, "h1", 1),
              QString::number(*analyzer->LastBeat()->params[PARAM_H1], 'f', 1));

    // Each tick on the page shown lies on an onset: the page holds the samples from the last
    // multiple of its capacity on, one column per 100 / 60 samples.
    CWaveView& wave = dlg->GetWaveView();
    wave.SetOnsetMarks(true);
    QImage image(wave.size(), QImage::Format_RGB32);
    wave.render(&image);
    std::set<int> ticks;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(255, 200, 0))
                ticks.insert(x);
    const int nPageStart = (N - 1) / wave.GetCapacity() * wave.GetCapacity();
    const auto column = [&](double dSample) {
        return static_cast<int>(std::lround((dSample - nPageStart) * 60 / 100));
    };
    // 20 ms either way, and the column's own rounding.
    const auto near = [](int a, int b) { return std::abs(a - b) <= 4; };
    std::vector<int> onsetColumns;
    for (const double dOnset : onsets) {
        if (dOnset < nPageStart)
            continue;
        onsetColumns.push_back(column(dOnset));
        // Known 0.3 s after it happened at the latest.
        if (dOnset < N - 0.3 * RATE) {
            EXPECT_TRUE(std::any_of(ticks.begin(), ticks.end(),
                                    [&](int x) { return near(x, onsetColumns.back()); }))
                << "no tick for the onset at sample " << dOnset;
        }
    }
    ASSERT_GE(onsetColumns.size(), 3u);
    // The newest beat's onset has no truth yet: it is still running.
    for (const int x : ticks)
        EXPECT_TRUE(x > onsetColumns.back() + 4 ||
                    std::any_of(onsetColumns.begin(), onsetColumns.end(),
                                [&](int nOnset) { return near(x, nOnset); }))
            << "a tick at column " << x << " where no beat began";
}

TEST_F(AnalysisWiringTest, MenuOpensTheWindowAndItsStateIsRemembered) {
    QRect rcShown;
    {
        auto dlg = NewWindow();
        EXPECT_EQ(dlg->GetAnalysisWindow(), nullptr);
        EXPECT_FALSE(dlg->GetWaveView().IsOnsetMarks()) << "off until asked for";
        ASSERT_TRUE(dlg->GetWaveView().OnCommand(ID_ANALYSIS));
        CAnalysisWnd* wnd = dlg->GetAnalysisWindow();
        ASSERT_NE(wnd, nullptr);
        EXPECT_TRUE(wnd->isVisible());
        EXPECT_TRUE(wnd->isWindow());
        EXPECT_EQ(wnd->windowModality(), Qt::NonModal);
        EXPECT_EQ(wnd->windowTitle(), "脉图分析");
        EXPECT_EQ(Label(*wnd, "rate")->text(), "--");

        // Moved and resized as far as its contents let it.
        wnd->setGeometry(40, 30, 720, 520);
        rcShown = wnd->geometry();
        ASSERT_TRUE(dlg->GetWaveView().OnCommand(ID_ONSET_MARKS));
        wnd->close();
        EXPECT_FALSE(wnd->isVisible());
    }
    {
        auto dlg = NewWindow();
        EXPECT_TRUE(dlg->GetWaveView().IsOnsetMarks());
        dlg->OpenAnalysisWindow();
        EXPECT_EQ(dlg->GetAnalysisWindow()->geometry(), rcShown);
        ASSERT_TRUE(dlg->GetWaveView().OnCommand(ID_ONSET_MARKS));
    }
    EXPECT_FALSE(NewWindow()->GetWaveView().IsOnsetMarks());
}

// The window opened from the main window on the screen this run has, the main window where it
// opened and in the screen's middle, then with a place saved on a far larger screen: wholly on
// the screen, and clear of every control of the main window's right-hand column while the
// screen has room. The test after it runs this one on laptop screens.
TEST_F(AnalysisWiringTest, WindowOpensOnTheScreenClearOfTheControls) {
    const QRect rcScreen = QGuiApplication::primaryScreen()->availableGeometry();
    const QByteArray screenAsked = qgetenv("KORVELL_TEST_SCREEN");
    if (!screenAsked.isEmpty()) {
        ASSERT_EQ(QStringLiteral("%1x%2").arg(rcScreen.width()).arg(rcScreen.height()),
                  QString::fromLatin1(screenAsked));
    }
    QByteArray farAway;
    {
        QWidget big;
        big.setGeometry(rcScreen.right() + 500, rcScreen.bottom() + 300, 1800, 1300);
        farAway = big.saveGeometry();
    }
    const struct {
        const char* name;
        bool bCentred;
        QByteArray saved;
    } rows[] = {{"the main window where it opened", false, {}},
                {"the main window in the middle", true, {}},
                {"saved on a larger screen", true, farAway}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const IsolatedSettings settings;
        if (!row.saved.isEmpty())
            QSettings(QStringLiteral("Korvell"), QStringLiteral("Korvell"))
                .setValue(QStringLiteral("analysis/geometry"), row.saved);
        auto dlg = NewWindow();
        if (row.bCentred) {
            QRect rcMain = dlg->frameGeometry();
            rcMain.moveCenter(rcScreen.center());
            dlg->move(rcMain.topLeft());
        }
        dlg->OpenAnalysisWindow();
        const CAnalysisWnd* wnd = dlg->GetAnalysisWindow();
        const QRect rc = wnd->frameGeometry();
        EXPECT_TRUE(rcScreen.contains(rc)) << "off the screen: " << rc.x() << ", " << rc.y() << ", "
                                           << rc.width() << " x " << rc.height();
        if (!row.saved.isEmpty())
            continue;
        std::vector<QRect> controls;
        int nLeft = rcScreen.right();
        for (const int nID : {IDC_OPEN_PORT, IDC_START, IDC_STOP, IDC_PORT_LIST, IDC_EXIT,
                              IDC_PRESSURE, IDC_COEFF, IDC_CALIBRATE, IDC_ZERO, IDC_STATUS}) {
            const QWidget* control = GetDlgItem(dlg.get(), nID);
            ASSERT_NE(control, nullptr) << nID;
            controls.emplace_back(control->mapToGlobal(QPoint(0, 0)), control->size());
            nLeft = std::min(nLeft, controls.back().left());
        }
        // The default offscreen screen is narrower than the main window: no room there.
        const int nLeast = wnd->minimumSizeHint().width() + rc.width() - wnd->width();
        if (nLeft - rcScreen.left() < nLeast)
            continue;
        for (const QRect& rcControl : controls)
            EXPECT_FALSE(rc.intersects(rcControl))
                << "over the control at " << rcControl.x() << ", " << rcControl.y();
    }
}

// The test before, on the screens of common laptops: each run in a process of its own, whose
// offscreen screen is that size.
TEST(AnalysisLaptopScreens, WindowOpensOnTheScreenClearOfTheControls) {
    const struct {
        const char* name;
        int nWidth;
        int nHeight;
    } rows[] = {{"1280 x 800", 1280, 800}, {"1366 x 768", 1366, 768}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QFile config(dir.filePath(QStringLiteral("screen.json")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("{\"screens\": [{\"name\": \"laptop\", \"x\": 0, \"y\": 0, "
                                    "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                                    "\"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                         .arg(row.nWidth)
                         .arg(row.nHeight)
                         .toUtf8());
        config.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   QStringLiteral("offscreen:configfile=") + config.fileName());
        env.insert(QStringLiteral("KORVELL_TEST_SCREEN"),
                   QStringLiteral("%1x%2").arg(row.nWidth).arg(row.nHeight));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=AnalysisWiringTest."
                                    "WindowOpensOnTheScreenClearOfTheControls")});
        ASSERT_TRUE(child.waitForFinished(60000)) << "did not end";
        const QString out = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
    }
}

// The report button: disabled while there is nothing to report, then the observation's PDF
// goes where the user chose, as a reader we did not write reads it; a place it cannot go is
// said in a box.
TEST_F(AnalysisWiringTest, SaveReportWritesTheObservationWhereTheUserChose) {
    std::vector<MessageBoxCall> boxes;
    SetMessageBoxInterceptor([&](const MessageBoxCall& call) { boxes.push_back(call); });
    auto dlg = NewWindow(250);
    dlg->OpenAnalysisWindow();
    CAnalysisWnd* wnd = dlg->GetAnalysisWindow();
    auto* button = wnd->findChild<QPushButton*>(QStringLiteral("saveReport"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());

    SimPulseSettings settings;
    settings.dSampleRate = 250;
    SimPulse pulse(settings);
    for (int n = 0; n < 20 * 250; ++n) Measure(*dlg, pulse.Next());
    dlg->OnAnalysisTimer();
    ASSERT_TRUE(button->isEnabled());

    QTemporaryDir dir;
    QString suggested;
    QString target = dir.filePath(QStringLiteral("report.pdf"));
    dlg->SetReportPathChooser([&](QWidget*, const QString& strSuggested) {
        suggested = strSuggested;
        return target;
    });
    button->click();
    EXPECT_TRUE(QFileInfo(suggested).fileName().startsWith(QStringLiteral("korvell-")));
    EXPECT_TRUE(suggested.endsWith(QStringLiteral(".pdf")));
    ASSERT_TRUE(QFile::exists(target));
    EXPECT_TRUE(boxes.empty());
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {target, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString pdf = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(pdf.contains(QStringLiteral("Korvell 脉图报告"))) << pdf.left(200).toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("h3/h1"))) << pdf.left(200).toStdString();

    target = dir.filePath(QStringLiteral("no-such-folder/report.pdf"));
    button->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("报告未能保存"))) << boxes[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(target));
}

// A pulse over the line, as data replies. The analysis runs at a fixed rate, since a test's
// writes arrive in bursts.
class AnalysisLineTest : public AnalysisWiringTest {
protected:
    void SetUp() override {
        AnalysisWiringTest::SetUp();
        qputenv("KORVELL_COM1", QByteArray::fromStdString(m_pty.SlavePath()));
        m_dlg = NewWindow(250);
    }
    void OpenCom1() {
        static_cast<QPushButton*>(GetDlgItem(m_dlg.get(), IDC_OPEN_PORT))->click();
        ASSERT_TRUE(m_dlg->GetComm().GetPortOpen());
    }
    // In pieces the line holds, each read before the next is written: this thread reads too.
    // nSent counts the samples of the observation under way.
    bool Send(int nSamples, long& nSent) {
        constexpr int CHUNK = 200;
        for (int nDone = 0; nDone < nSamples; nDone += CHUNK) {
            Bytes bytes;
            for (int i = 0; i < std::min(CHUNK, nSamples - nDone); ++i, ++nSent) {
                const SimSample sample = m_pulse.Next();
                const Bytes reply = DataReply(sample.wPressure, sample.wSample);
                bytes.insert(bytes.end(), reply.begin(), reply.end());
            }
            const auto analysed = [&] {
                return m_dlg->GetAnalyzer() != nullptr &&
                       m_dlg->GetAnalyzer()->SampleCount() == nSent;
            };
            if (!m_pty.Write(bytes) || !QTest::qWaitFor(analysed, 5000))
                return false;
        }
        return true;
    }
    void Stop() {
        ASSERT_TRUE(m_pty.Write(ShortReply(CMD_STOP)));
        ASSERT_EVENTUALLY(!m_dlg->IsObserving(), 3000);
    }

    PseudoTerminal m_pty;
    std::unique_ptr<CKorvellDlg> m_dlg;
    SimPulse m_pulse{SimPulseSettings{}};
};

TEST_F(AnalysisLineTest, EachObservationStartsAFreshAnalysisAndTheLastStaysShown) {
    OpenCom1();
    m_dlg->OpenAnalysisWindow();
    QLabel* rate = Label(*m_dlg->GetAnalysisWindow(), "rate");
    long nSent = 0;
    ASSERT_TRUE(Send(3000, nSent));
    const long nBeats = m_dlg->GetAnalyzer()->BeatCount();
    EXPECT_GE(nBeats, 8);

    // The observation ends: its analysis stays, and so does the window's rate.
    Stop();
    m_dlg->OnAnalysisTimer();
    EXPECT_EQ(m_dlg->GetAnalyzer()->BeatCount(), nBeats);
    EXPECT_NE(rate->text(), "--");

    // The next begins from nothing.
    nSent = 0;
    ASSERT_TRUE(Send(1, nSent));
    EXPECT_TRUE(m_dlg->IsObserving());
    m_dlg->OnAnalysisTimer();
    EXPECT_EQ(rate->text(), "--");
}

// The first recording of a window, too, gets the beats of its own rows.
TEST_F(AnalysisLineTest, RecordingLeavesTheBeatsOfItsObservationBesideItsCsv) {
    QTemporaryDir folder;
    m_dlg->GetRecorder().SetFolder(folder.path());
    m_dlg->GetRecorder().SetEnabled(true);
    OpenCom1();
    long nSent = 0;
    ASSERT_TRUE(Send(3000, nSent));
    const long nBeats = m_dlg->GetAnalyzer()->BeatCount();
    Stop();
    m_dlg->GetRecorder().FinishExports();

    const QString strCsv = m_dlg->GetRecorder().CsvPath();
    QFile beats(strCsv.left(strCsv.size() - 4) + "-beats.csv");
    ASSERT_TRUE(beats.open(QIODevice::ReadOnly)) << beats.fileName().toStdString();
    QStringList rows;
    for (const QByteArray& line : beats.readAll().split('\n'))
        if (!line.isEmpty() && !line.startsWith('#') && !line.startsWith("beat,"))
            rows << QString::fromUtf8(line);
    EXPECT_EQ(rows.size(), nBeats);
    // On the recording's own axis: 3000 rows at 250 a second span 12 s at most.
    for (const QString& row : rows) {
        const double dOnset = row.section(',', 1, 1).toDouble();
        EXPECT_GE(dOnset, 0) << row.toStdString();
        EXPECT_LE(dOnset, 12) << row.toStdString();
    }
}

// A guided take's table, a column a level, shows only while the take has levels; a level no
// beat was pressed at reads "--".
TEST(AnalysisWindow, LevelTableShowsEachLevelsMeansWhileThereAreLevels) {
    CAnalysisWnd wnd;
    wnd.show();
    auto* table = wnd.findChild<CParamTable*>(QStringLiteral("levelParameters"));
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(table->isVisible());
    std::vector<PulseBeat> beats(4);
    const char* const levels[] = {"light", "light", "deep", "deep"};
    const double h1[] = {800, 900, 400, 600};
    for (std::size_t i = 0; i < beats.size(); ++i) {
        beats[i].strLevel = levels[i];
        beats[i].params[PARAM_H1] = h1[i];
    }
    wnd.SetLevels(ParamsByLevel(beats));
    EXPECT_TRUE(table->isVisible());
    const int nH1 = table->FindRow(QStringLiteral("h1"));
    ASSERT_GE(nH1, 0);
    const int nDecimals = ParamInfo(PARAM_H1).nDecimals;
    EXPECT_EQ(table->Text(nH1, 1), QString::number(850.0, 'f', nDecimals));  // light
    EXPECT_EQ(table->Text(nH1, 2), QStringLiteral("--"));                    // medium: none
    EXPECT_EQ(table->Text(nH1, 3), QString::number(500.0, 'f', nDecimals));  // deep
    wnd.SetLevels({});
    EXPECT_FALSE(table->isVisible());
}

// The observation just ended is reviewed from the analysis window once its recording is
// closed; stored as a take, it is reviewed from the database after its files are gone, and the
// correction saved there.
TEST_F(AnalysisLineTest, ReviewOpensOnTheEndedObservationAndOnAStoredTakeWithoutItsFiles) {
    QStringList messages;
    SetMessageBoxInterceptor([&](const MessageBoxCall& call) { messages << call.text; });
    QTemporaryDir folder;
    m_dlg->GetRecorder().SetFolder(folder.path());
    m_dlg->GetRecorder().SetEnabled(true);
    OpenCom1();
    m_dlg->OpenAnalysisWindow();
    auto* pButton = m_dlg->GetAnalysisWindow()->findChild<QPushButton*>(QStringLiteral("review"));
    ASSERT_NE(pButton, nullptr);
    // At the sensor's own pace, so the recording's times are a sensor's: the review tells a
    // beats file made at another rate by them.
    constexpr int SECONDS = 5, PER_SECOND = 250, PIECE = 25;
    QElapsedTimer clock;
    clock.start();
    long nSent = 0;
    for (int nPiece = 0; nPiece < SECONDS * PER_SECOND / PIECE; ++nPiece) {
        const qint64 nDueMs = qint64(nPiece) * PIECE * 1000 / PER_SECOND;
        ASSERT_TRUE(QTest::qWaitFor([&] { return clock.elapsed() >= nDueMs; }, 2000));
        ASSERT_TRUE(Send(PIECE, nSent));
    }
    m_dlg->OnAnalysisTimer();
    EXPECT_FALSE(pButton->isEnabled()) << "the recording is still being written";
    Stop();
    m_dlg->GetRecorder().FinishExports();
    m_dlg->OnAnalysisTimer();
    ASSERT_TRUE(pButton->isEnabled());
    const QString strCsv = m_dlg->GetRecorder().CsvPath();
    const auto reviewWindows = [&] { return m_dlg->findChildren<CReviewWnd*>(); };
    QTest::mouseClick(pButton, Qt::LeftButton);
    ASSERT_EQ(reviewWindows().size(), 1) << messages.join(QLatin1Char(10)).toStdString();
    CReviewWnd* pWnd = reviewWindows()[0];
    EXPECT_TRUE(pWnd->isWindow() && pWnd->isVisible());
    EXPECT_TRUE(pWnd->windowTitle().contains(QFileInfo(strCsv).fileName()));
    ASSERT_NE(pWnd->Session(), nullptr);
    EXPECT_GE(pWnd->Session()->Beats().size(), 3u);
    ASSERT_TRUE(pWnd->close());
    ASSERT_EVENTUALLY(reviewWindows().isEmpty(), 3000);

    // The recording stored as a take, then its files removed.
    const QString strDatabase = folder.filePath(QStringLiteral("korvell.sqlite"));
    m_dlg->SetDatabaseOption(QStringLiteral("sqlite:") + strDatabase);
    Store store;
    DatabaseAddress address;
    address.strPath = strDatabase;
    ASSERT_TRUE(store.Open(address)) << store.Error().toStdString();
    Take take;
    QString strError;
    ASSERT_TRUE(TakeFromRecording(strCsv, take, strError)) << strError.toStdString();
    take.strExaminationUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    take.strPatientCode = QStringLiteral("R-1");
    ASSERT_EQ(store.AddTake(take), Store::ADDED) << store.Error().toStdString();
    for (const QString& strFile : QDir(folder.path()).entryList({QStringLiteral("*.csv"),
                                                                 QStringLiteral("*.edf")}))
        ASSERT_TRUE(QFile::remove(folder.filePath(strFile)));
    m_dlg->OpenTakeReview(take.strUuid);
    ASSERT_EQ(reviewWindows().size(), 1) << messages.join('\n').toStdString();
    pWnd = reviewWindows()[0];
    ASSERT_NE(pWnd->Session(), nullptr);
    EXPECT_EQ(pWnd->Session()->Beats().size(), take.beats.size()) << "the stored beats";
    QTest::keyClick(pWnd, Qt::Key_Delete);
    QTest::keyClick(pWnd, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    const std::optional<TakeReview> review = store.LoadReview(take.strUuid);
    ASSERT_TRUE(review) << store.Error().toStdString();
    EXPECT_EQ(review->nEdits, 1);
    EXPECT_TRUE(review->editsCsv.contains(",reject,"));
    EXPECT_TRUE(store.ListTakes(QStringLiteral("R-1"))[0].bReviewed);

    // Side by side from the database too, each with its saved corrections.
    m_dlg->OpenTakeComparison(take.strUuid, take.strUuid);
    const QList<CCompareWnd*> compares = m_dlg->findChildren<CCompareWnd*>();
    ASSERT_EQ(compares.size(), 1) << messages.join(QLatin1Char(10)).toStdString();
    EXPECT_TRUE(compares[0]->isWindow() && compares[0]->isVisible());
    EXPECT_GT(compares[0]->Table()->rowCount(), 0);
    ASSERT_TRUE(compares[0]->close());

    // Closing the main window with a correction unsaved asks first; kept, both stay open.
    QTest::keyClick(pWnd, Qt::Key_Right);
    QTest::keyClick(pWnd, Qt::Key_Delete);
    MsgAnswer answer = MsgAnswer::Cancel;
    int nAsked = 0;
    SetQuestionInterceptor([&](const MessageBoxCall&) {
        ++nAsked;
        return answer;
    });
    m_dlg->reject();
    EXPECT_EQ(nAsked, 1);
    EXPECT_TRUE(m_dlg->isVisible());
    EXPECT_EQ(reviewWindows().size(), 1);
    answer = MsgAnswer::Discard;
    m_dlg->reject();
    SetQuestionInterceptor({});
    EXPECT_EQ(nAsked, 2);
    EXPECT_FALSE(m_dlg->isVisible());
    EXPECT_EQ(store.LoadReview(take.strUuid)->nEdits, 1) << "discarded, not saved";
}

}  // namespace

