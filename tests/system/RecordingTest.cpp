// Recording against the sensor simulator: every valid reply it sent is in the CSV once and in
// order, the EDF+ holds the same as biosig reads it, a stall in the data leaves the EDF+ on the
// sensor's clock with the beats where they were, the CSV names the device opened and why it
// ended, a killed program leaves a CSV that still converts, a failing folder or disk costs the
// recording but never the live view, and a recording replayed by the simulator comes back as
// it was.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <functional>
#include <memory>

#include "BeatsCsv.h"
#include "BiosigReader.h"
#include "CKorvellDlg.h"
#include "CsvRecordReader.h"
#include "CsvRecordWriter.h"
#include "DialogBuilder.h"
#include "MessageBox.h"
#include "SimProcess.h"
#include "SimPulse.h"
#include "Tick.h"
#include "WaitFor.h"
#include "resource.h"

namespace {

constexpr int WAIT_MS = 15000;
constexpr DWORD COMMAND_SPACING_MS = 100;

struct Measurement {
    long nPressure;
    long nSample;
    bool operator==(const Measurement& o) const {
        return nPressure == o.nPressure && nSample == o.nSample;
    }
};

// The CSV as a spreadsheet reads it: comment lines skipped, the column line, then rows.
std::vector<Measurement> PlainCsvRows(const QString& path, QStringList* events = nullptr) {
    std::vector<Measurement> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    bool bColumns = false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith('#')) {
            if (bColumns && events)
                *events << QString::fromUtf8(line.mid(2));
            continue;
        }
        if (!bColumns) {
            bColumns = line == "time_s,pressure,sample";
            continue;
        }
        const QList<QByteArray> cells = line.split(',');
        if (cells.size() == 3)
            rows.push_back({cells[1].toLong(), cells[2].toLong()});
    }
    return rows;
}

// The simulator's --timestamps-file: "<ns> <pressure> <sample>" per valid data reply sent.
std::vector<Measurement> SentRows(const QString& path) {
    std::vector<Measurement> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> cells = line.split(' ');
        if (cells.size() == 3)
            rows.push_back({cells[1].toLong(), cells[2].toLong()});
    }
    return rows;
}

// The recordings' own files; a CSV's beats file beside it is not one of them.
QStringList Recordings(const QString& dir, const char* ext) {
    QStringList files = QDir(dir).entryList({QStringLiteral("korvell-*.") + QLatin1String(ext)},
                                            QDir::Files, QDir::Name);
    files.removeIf([](const QString& name) { return name.endsWith(QStringLiteral("-beats.csv")); });
    return files;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxInterceptor([this](const MessageBoxCall& call) { m_boxes.push_back(call); });
        ASSERT_TRUE(m_tmp.isValid());
        m_strFolder = m_tmp.filePath(QStringLiteral("recordings"));
    }
    void TearDown() override {
        m_dlg.reset();
        m_sim.Stop();
        SetMessageBoxInterceptor({});
        qunsetenv("KORVELL_COM1");
    }
    void StartSim(const std::vector<std::string>& args) {
        ASSERT_TRUE(m_sim.Start(args)) << m_sim.Stderr();
        qputenv("KORVELL_COM1", QByteArray::fromStdString(m_sim.Path()));
    }
    // startPort: a device to open by its path, as --port gives it; else COM1.
    void CreateWindow(const QString& folder, const QString& startPort = QString()) {
        m_dlg = std::make_unique<CKorvellDlg>();
        if (!startPort.isEmpty())
            m_dlg->SetStartPort(startPort);
        m_dlg->CreateAndInit();
        m_dlg->GetRecorder().SetFolder(folder);
        m_dlg->GetRecorder().SetEnabled(true);
        m_dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    }
    // Clicks a command button once the previous frame is far enough behind to be sent.
    void Command(int nID) {
        ASSERT_EVENTUALLY(GetTickCount() - m_dlg->GetPending().dwSentTick > COMMAND_SPACING_MS,
                          WAIT_MS);
        qobject_cast<QPushButton*>(GetDlgItem(m_dlg.get(), nID))->click();
    }
    void OpenAndStart() {
        qobject_cast<QPushButton*>(GetDlgItem(m_dlg.get(), IDC_OPEN_PORT))->click();
        ASSERT_TRUE(m_dlg->GetComm().GetPortOpen());
        ASSERT_NO_FATAL_FAILURE(Command(IDC_START));
        ASSERT_EVENTUALLY(m_dlg->IsObserving(), WAIT_MS);
    }
    // Stops the observation; the stop reply ends the recording.
    void Stop() {
        ASSERT_NO_FATAL_FAILURE(Command(IDC_STOP));
        ASSERT_EVENTUALLY(!m_dlg->GetRecorder().IsRecording(), WAIT_MS);
    }
    // Stops the observation and the sensor, lets the EDF+ step finish and gives the one CSV the
    // observation wrote; no message box on the way.
    void StopAndTakeTheCsv(QString& csv) {
        ASSERT_NO_FATAL_FAILURE(Stop());
        m_sim.Stop();
        m_dlg->GetRecorder().FinishExports();
        EXPECT_TRUE(m_boxes.empty());
        const QStringList csvs = Recordings(m_strFolder, "csv");
        ASSERT_EQ(csvs.size(), 1);
        csv = QDir(m_strFolder).filePath(csvs[0]);
    }
    // The waveform keeps moving: measurements still arrive.
    void ExpectStreaming() {
        const CWaveView& view = m_dlg->GetWaveView();
        const auto before = std::make_pair(view.GetStart(), view.GetCount());
        EXPECT_EVENTUALLY(std::make_pair(view.GetStart(), view.GetCount()) != before, WAIT_MS);
        EXPECT_TRUE(m_dlg->IsObserving());
    }

    QTemporaryDir m_tmp;
    QString m_strFolder;
    SimProcess m_sim;
    std::unique_ptr<CKorvellDlg> m_dlg;
    std::vector<MessageBoxCall> m_boxes;
};

// The line rate cut into 1,400 writes a second, as a USB adapter hands it over: many reads to a
// frame, so the reads between frames are held in the line and come as one. Nothing is lost,
// repeated or reordered on the way.
TEST_F(RecordingTest, ReadsHeldBetweenFramesLoseNothing) {
    ASSERT_NO_FATAL_FAILURE(StartSim({"--rate", "2844", "--writes-per-second", "1400", "--noise",
                                      "0.02", "--bad-checksum", "0.02", "--split"}));
    const QString ts = QString::fromStdString(m_sim.TimestampsPath());
    ASSERT_NO_FATAL_FAILURE(CreateWindow(m_strFolder));
    ASSERT_NO_FATAL_FAILURE(OpenAndStart());
    // An event loop of its own, as the program runs: a waiting helper's sleeps between checks
    // would let the writes pile up into few reads.
    QSignalSpy events(&m_dlg->GetComm(), &CMSComm::OnComm);
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (m_dlg->GetRecorder().RowCount() >= 6000)
            loop.quit();
    });
    check.start(20);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_GE(m_dlg->GetRecorder().RowCount(), 6000);
    const int nEvents = events.count();
    QString csv;
    ASSERT_NO_FATAL_FAILURE(StopAndTakeTheCsv(csv));
    const std::vector<Measurement> rows = PlainCsvRows(csv);
    const std::vector<Measurement> sent = SentRows(ts);
    ASSERT_GE(sent.size(), 6000u);
    ASSERT_EQ(rows.size(), sent.size());
    EXPECT_TRUE(rows == sent) << "the same measurements in the same order";
    // A write carries two replies: a read for each write would be one event per two rows.
    EXPECT_LT(nEvents, static_cast<int>(rows.size()) / 4) << "the reads were not held";
}

// About ten seconds of the line rate with noise, bad checksums and split frames.
TEST_F(RecordingTest, EveryValidReplyOnceInOrderInTheCsvAndTheEdf) {
    ASSERT_NO_FATAL_FAILURE(
        StartSim({"--rate", "2844", "--noise", "0.02", "--bad-checksum", "0.02", "--split"}));
    const QString ts = QString::fromStdString(m_sim.TimestampsPath());
    ASSERT_NO_FATAL_FAILURE(CreateWindow(m_strFolder));
    ASSERT_NO_FATAL_FAILURE(OpenAndStart());
    ASSERT_NO_FATAL_FAILURE(Command(IDC_CALIBRATE));
    ASSERT_EVENTUALLY(m_dlg->GetRecorder().RowCount() >= 25000, 40000);
    QString csv;
    ASSERT_NO_FATAL_FAILURE(StopAndTakeTheCsv(csv));
    QStringList events;
    const std::vector<Measurement> rows = PlainCsvRows(csv, &events);
    const std::vector<Measurement> sent = SentRows(ts);
    ASSERT_GE(sent.size(), 25000u);
    ASSERT_EQ(rows.size(), sent.size());
    EXPECT_TRUE(rows == sent) << "the same measurements in the same order";
    ASSERT_GE(events.size(), 3);
    EXPECT_TRUE(events[0].endsWith(QStringLiteral(" calibrate 100"))) << events[0].toStdString();
    EXPECT_TRUE(events[events.size() - 2].endsWith(QStringLiteral(" stop")));
    EXPECT_TRUE(events.back().endsWith(QStringLiteral(" stop reply")));

    Recording rec;
    ASSERT_TRUE(ReadCsvRecording(csv.toStdString(), rec).bOk);
    const BiosigRecording edf =
        ReadWithBiosig(QDir(m_strFolder).filePath(Recordings(m_strFolder, "edf").value(0)));
    ASSERT_TRUE(edf.bOk) << edf.strError.toStdString();
    ASSERT_EQ(edf.channels.size(), 2u);
    EXPECT_GT(edf.dRate, 2500);
    // A machine too busy to keep the line's pace holds the data back, and at the line rate it
    // never catches up: that looks like a gap, and is filled like one, with the measurement
    // before it repeated. Past the fills the EDF+ holds the CSV's measurements, all of them, in
    // order, and no other sample.
    double dFilled = 0;
    double dPadding = 0;
    std::vector<BiosigEvent> annotations;
    for (const BiosigEvent& ev : edf.events) {
        if (ev.strText == QStringLiteral("padding, not measured"))
            dPadding = ev.dDuration;
        if (ev.strText == QStringLiteral("padding, not measured") ||
            ev.strText.startsWith(QStringLiteral("gap, not measured: ")))
            dFilled += ev.dDuration;
        else if (!ev.strText.startsWith(QStringLiteral("beat")))
            annotations.push_back(ev);
    }
    std::size_t nRow = 0;
    long nRepeated = 0;
    for (std::size_t k = 0; k < edf.channels[0].size(); ++k) {
        const Measurement sample{edf.channels[0][k], edf.channels[1][k]};
        if (nRow < rows.size() && sample == rows[nRow]) {
            ++nRow;
            continue;
        }
        ASSERT_GT(nRow, 0u) << "sample " << k;
        ASSERT_TRUE(sample == rows[nRow - 1]) << "sample " << k << " is no measurement's";
        ++nRepeated;
    }
    EXPECT_EQ(nRow, rows.size());
    EXPECT_NEAR(nRepeated / edf.dRate, dFilled, 0.002) << "repeated only where marked";
    // The EDF+'s time axis ends where the CSV's does, but for how late the ends came in.
    const double dSpan = rec.rows.back().dTime - rec.rows.front().dTime;
    EXPECT_NEAR((edf.channels[0].size() - 1) / edf.dRate - dPadding, dSpan, 0.05);
    // The marks aside, the annotations are the CSV's events, on its time axis: counted from the
    // first measurement on the sensor's steady clock, which the first row may have reached
    // late, by the same time for every event. The exact placing is the record tests'.
    ASSERT_EQ(annotations.size(), rec.events.size());
    const double dFirstLate = annotations[0].dPos - (rec.events[0].dTime - rec.rows.front().dTime);
    EXPECT_GE(dFirstLate, -0.001);
    for (std::size_t i = 0; i < rec.events.size(); ++i) {
        EXPECT_EQ(annotations[i].strText.toStdString(), rec.events[i].strWhat);
        EXPECT_NEAR(annotations[i].dPos - (rec.events[i].dTime - rec.rows.front().dTime),
                    dFirstLate, 0.05)
            << annotations[i].strText.toStdString();
    }
}

// A port opened by its path is named by that path, not by COM1's device; a line that goes away
// ends the recording with a line that says so, and the EDF+ is made all the same.
TEST_F(RecordingTest, TheCsvNamesTheDeviceOpenedAndWhyItEnded) {
    ASSERT_TRUE(m_sim.Start({"--rate", "1000"})) << m_sim.Stderr();
    const QString device = QString::fromStdString(m_sim.Path());
    ASSERT_NO_FATAL_FAILURE(CreateWindow(m_strFolder, device));
    ASSERT_NO_FATAL_FAILURE(OpenAndStart());
    ASSERT_EVENTUALLY(m_dlg->GetRecorder().RowCount() >= 500, WAIT_MS);
    m_sim.Kill();
    ASSERT_EVENTUALLY(!m_dlg->GetRecorder().IsRecording(), WAIT_MS);
    m_dlg->GetRecorder().FinishExports();
    EXPECT_TRUE(m_boxes.empty());

    const QString csv = QDir(m_strFolder).filePath(Recordings(m_strFolder, "csv").value(0));
    QByteArray port;
    for (const QByteArray& line : ReadAll(csv).split('\n'))
        if (line.startsWith("# port "))
            port = line;
    EXPECT_TRUE(port.endsWith(' ' + device.toUtf8())) << port.toStdString();
    QStringList events;
    ASSERT_FALSE(PlainCsvRows(csv, &events).empty());
    ASSERT_FALSE(events.isEmpty());
    EXPECT_TRUE(events.back().endsWith(QStringLiteral(" line lost")))
        << events.back().toStdString();
    EXPECT_EQ(Recordings(m_strFolder, "edf").size(), 1);
}

// A sensor at 250 a second whose data stops for 6 s and then goes on, as the simulator replays
// a recording with a hole in it. The EDF+ stays at 250 Hz with the hole filled and marked,
// every measurement at its own time on the sensor's clock, and each beat the analysis found
// over the very sample it began at. The pressure of each measurement is its number, so the
// EDF+ itself says where each one went.
TEST_F(RecordingTest, ASixSecondStallLeavesTheEdfOnTheSensorsClock) {
    constexpr double RATE = 250;
    constexpr int BEFORE = 12 * 250;
    constexpr int STALL = 6 * 250;
    constexpr int AFTER = 12 * 250;
    const QString fixture = m_tmp.filePath(QStringLiteral("stall.csv"));
    std::vector<double> sensorTime;  // of each measurement sent, when the sensor measured it
    {
        SimPulseSettings settings;
        settings.dSampleRate = RATE;
        SimPulse pulse(settings);
        CsvRecordWriter writer;
        ASSERT_TRUE(writer.Open(fixture.toStdString(), {"Korvell 1.0.0.1", "COM1 /dev/ttyS0",
                                                        "2026-12-14T09:45:12+00:00"}));
        for (int n = 0; n < BEFORE + STALL + AFTER; ++n) {
            const SimSample sample = pulse.Next();
            if (n >= BEFORE && n < BEFORE + STALL)
                continue;  // measured, never sent
            writer.WriteRow(n / RATE, static_cast<std::uint16_t>(sensorTime.size()),
                            sample.wSample);
            sensorTime.push_back(n / RATE);
        }
        ASSERT_TRUE(writer.Close());
    }
    ASSERT_NO_FATAL_FAILURE(StartSim({"--replay", fixture.toStdString()}));
    ASSERT_NO_FATAL_FAILURE(CreateWindow(m_strFolder));
    ASSERT_NO_FATAL_FAILURE(OpenAndStart());
    ASSERT_EVENTUALLY(m_dlg->GetRecorder().RowCount() >= static_cast<long>(sensorTime.size()),
                      60000);
    QString csv;
    ASSERT_NO_FATAL_FAILURE(StopAndTakeTheCsv(csv));
    const BiosigRecording edf =
        ReadWithBiosig(QDir(m_strFolder).filePath(Recordings(m_strFolder, "edf").value(0)));
    ASSERT_TRUE(edf.bOk) << edf.strError.toStdString();
    // The sensor's rate, as near as its arrivals tell it, not the rows over the whole time.
    EXPECT_NEAR(edf.dRate, RATE, 0.1);

    // Where each measurement went: fills repeat the measurement before them, so the first place
    // a number is found is its own.
    const double dTolerance = 1 / RATE + 0.001;  // a sample, and the CSV's millisecond
    const std::vector<long>& number = edf.channels.at(0);
    const std::vector<long> position = FirstPositions(number, sensorTime.size());
    for (std::size_t j = 0; j < sensorTime.size(); ++j) {
        ASSERT_GE(position[j], 0) << "measurement " << j << " is missing";
        ASSERT_NEAR(position[j] / RATE, sensorTime[j] - sensorTime[0], dTolerance)
            << "measurement " << j;
    }

    // How late the data reached the CSV at best: the analysis's clock is about that much behind
    // the sensor's.
    double dLate = 1e9;
    {
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> cells = line.split(',');
            if (line.startsWith('#') || cells.size() != 3 || cells[0] == "time_s")
                continue;
            dLate = std::min(dLate, cells[0].toDouble() - sensorTime.at(cells[1].toULong()));
        }
    }
    struct Beat {
        double dOnset;
        bool bFlagged;
    };
    std::vector<Beat> beats;  // as a spreadsheet reads the beats file
    qsizetype nFlags = -1;
    for (const QByteArray& line :
         ReadAll(QString::fromStdString(BeatsPathFor(csv.toStdString()))).split('\n')) {
        const QList<QByteArray> cells = line.split(',');
        if (!line.startsWith('#') && cells.value(0) == "beat")
            nFlags = cells.indexOf("flags");
        if (line.startsWith('#') || cells.size() < 3 || cells[0] == "beat" || nFlags < 0)
            continue;
        beats.push_back({cells[1].toDouble(), !cells.value(nFlags).isEmpty()});
    }
    EXPECT_GE(beats.size(), 20u) << "beats over 24 s of a pulse at 72 a minute";
    std::vector<BiosigEvent> gaps;
    std::vector<double> shifts;  // of each beat, from the beats file's time to the EDF+'s
    std::size_t nBeat = 0;
    for (const BiosigEvent& ev : edf.events) {
        if (ev.strText.startsWith(QStringLiteral("gap, not measured: "))) {
            gaps.push_back(ev);
            continue;
        }
        if (ev.strText != QStringLiteral("beat") && ev.strText != QStringLiteral("beat?"))
            continue;
        ASSERT_LT(nBeat, beats.size()) << "more beats in the EDF+ than in the beats file";
        const Beat& beat = beats[nBeat++];
        EXPECT_EQ(ev.strText == QStringLiteral("beat?"), beat.bFlagged) << "beat " << nBeat;
        shifts.push_back(ev.dPos - beat.dOnset);
        // The sample under the annotation is the one the beat began at, as near as the
        // analysis's own clock, a few milliseconds off the sensor's on a busy machine, knows.
        const long nUnder = number.at(static_cast<std::size_t>(std::lround(ev.dPos * RATE)));
        EXPECT_NEAR(sensorTime.at(static_cast<std::size_t>(nUnder)), beat.dOnset - dLate,
                    2 * dTolerance)
            << "beat " << nBeat << " at " << ev.dPos << " s";
    }
    EXPECT_EQ(nBeat, beats.size());
    // The beats file's times and the EDF+'s differ by the one origin, before the stall and
    // after it, within a sample.
    ASSERT_FALSE(shifts.empty());
    const auto [least, most] = std::minmax_element(shifts.begin(), shifts.end());
    EXPECT_LE(*most - *least, 1 / RATE + 1e-4) << "from " << *least << " to " << *most;
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_NEAR(gaps[0].dDuration, STALL / RATE, dTolerance);
    EXPECT_NEAR(gaps[0].dPos, BEFORE / RATE, dTolerance);
}

TEST_F(RecordingTest, AKilledProgramLeavesACsvThatStillConverts) {
    ASSERT_NO_FATAL_FAILURE(StartSim({"--rate", "1000"}));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(KORVELL_RECORD_CHILD), {m_strFolder});
    ASSERT_TRUE(child.waitForStarted(WAIT_MS));
    // Rows reach the disk within a second of their arrival.
    const auto csvSize = [this] {
        const QStringList csvs = Recordings(m_strFolder, "csv");
        return csvs.isEmpty() ? 0 : QFileInfo(QDir(m_strFolder).filePath(csvs[0])).size();
    };
    ASSERT_EVENTUALLY(csvSize() > 20000, WAIT_MS);
    child.kill();
    ASSERT_TRUE(child.waitForFinished(WAIT_MS));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    const QString csv = QDir(m_strFolder).filePath(Recordings(m_strFolder, "csv")[0]);
    EXPECT_TRUE(Recordings(m_strFolder, "edf").isEmpty());
    Recording rec;
    const CsvReadResult read = ReadCsvRecording(csv.toStdString(), rec);
    ASSERT_TRUE(read.bOk) << read.strError;
    ASSERT_GT(rec.rows.size(), 1000u);

    QProcess exporter;
    exporter.start(QStringLiteral(KORVELL_PROGRAM), {QStringLiteral("--export-edf"), csv});
    ASSERT_TRUE(exporter.waitForFinished(WAIT_MS));
    EXPECT_EQ(exporter.exitCode(), 0) << exporter.readAllStandardError().toStdString();
    const BiosigRecording edf =
        ReadWithBiosig(QDir(m_strFolder).filePath(Recordings(m_strFolder, "edf").value(0)));
    ASSERT_TRUE(edf.bOk) << edf.strError.toStdString();
    ASSERT_GE(edf.channels.at(1).size(), rec.rows.size());
    for (std::size_t i = 0; i < rec.rows.size(); ++i)
        ASSERT_EQ(edf.channels[1][i], rec.rows[i].wSample) << i;
}

// The recording stops with a message that does not wait for the user, the item unchecks, the
// rows written so far stay whole and the observation goes on.
TEST_F(RecordingTest, AFailingFolderOrDiskCostsTheRecordingNotTheView) {
    const QString notAFolder = m_tmp.filePath(QStringLiteral("file"));
    QFile plain(notAFolder);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Row {
        const char* name;
        QString folder;
        rlim_t nFileLimit;  // a file-size limit fails writes as a full disk does; 0: none
        const char* message;
    } rows[] = {
        {"folder cannot be created", notAFolder + QStringLiteral("/sub"), 0, "无法创建记录文件夹"},
        {"disk fills during the recording", m_strFolder, 16384, "记录文件写入失败"},
    };
    ASSERT_NO_FATAL_FAILURE(StartSim({"--rate", "1000"}));
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_dlg.reset();
        m_boxes.clear();
        if (row.nFileLimit > 0) {
            rlimit small = old;
            small.rlim_cur = row.nFileLimit;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        ASSERT_NO_FATAL_FAILURE(CreateWindow(row.folder));
        ASSERT_NO_FATAL_FAILURE(OpenAndStart());
        ASSERT_EVENTUALLY(!m_boxes.empty(), WAIT_MS);
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_TRUE(m_boxes[0].text.contains(QString::fromUtf8(row.message)))
            << m_boxes[0].text.toStdString();
        EXPECT_EQ(m_boxes[0].icon, MsgIcon::Stop);
        EXPECT_FALSE(m_dlg->GetRecorder().IsEnabled()) << "the menu item shows it unchecked";
        EXPECT_FALSE(m_dlg->GetRecorder().IsRecording());
        ExpectStreaming();
        if (row.nFileLimit > 0) {
            Recording rec;
            const CsvReadResult read =
                ReadCsvRecording(m_dlg->GetRecorder().CsvPath().toStdString(), rec);
            ASSERT_TRUE(read.bOk) << read.strError;
            EXPECT_GT(rec.rows.size(), 100u);
        }
    }
    std::signal(SIGXFSZ, oldHandler);
}

TEST_F(RecordingTest, AReplayedRecordingComesBackAsItWas) {
    const QString fixture = m_tmp.filePath(QStringLiteral("fixture.csv"));
    std::vector<Measurement> recorded;
    {
        CsvRecordWriter writer;
        ASSERT_TRUE(writer.Open(fixture.toStdString(), {"Korvell 1.0.0.1", "COM1 /dev/ttyS0",
                                                        "2026-12-14T09:45:12+00:00"}));
        for (int i = 0; i < 1500; ++i) {
            const auto p = static_cast<std::uint16_t>(i * 37 % 65536);
            const auto s = static_cast<std::uint16_t>(65535 - i * 101 % 65536);
            writer.WriteRow(i / 1000.0, p, s);
            recorded.push_back({p, s});
        }
        ASSERT_TRUE(writer.Close());
    }
    ASSERT_NO_FATAL_FAILURE(StartSim({"--replay", fixture.toStdString()}));
    ASSERT_NO_FATAL_FAILURE(CreateWindow(m_strFolder));
    ASSERT_NO_FATAL_FAILURE(OpenAndStart());
    ASSERT_EVENTUALLY(m_dlg->GetRecorder().RowCount() >= 1500, WAIT_MS);
    ASSERT_NO_FATAL_FAILURE(Stop());
    const std::vector<Measurement> received =
        PlainCsvRows(QDir(m_strFolder).filePath(Recordings(m_strFolder, "csv").value(0)));
    ASSERT_EQ(received.size(), recorded.size());
    EXPECT_TRUE(received == recorded);
}

// The beats a live observation records are the ones korvell --analyse finds in its CSV: one
// analysis, fed the same measurements at the times the CSV carries, whatever the rhythm.
TEST_F(RecordingTest, TheLiveBeatsAreTheOnesAnalyseFindsInTheCsv) {
    ASSERT_NO_FATAL_FAILURE(StartSim({"--heart-rate", "90", "--rhythm", "irregular"}));
    ASSERT_NO_FATAL_FAILURE(CreateWindow(m_strFolder));
    ASSERT_NO_FATAL_FAILURE(OpenAndStart());
    ASSERT_EVENTUALLY(m_dlg->GetRecorder().RowCount() >= 20 * 250, 60000);
    QString csv;
    ASSERT_NO_FATAL_FAILURE(StopAndTakeTheCsv(csv));
    const QByteArray live = ReadAll(QString::fromStdString(BeatsPathFor(csv.toStdString())));

    const QString copy = m_tmp.filePath(QStringLiteral("copy.csv"));
    ASSERT_TRUE(QFile::copy(csv, copy));
    QProcess analyse;
    analyse.start(QStringLiteral(KORVELL_PROGRAM), {QStringLiteral("--analyse"), copy});
    ASSERT_TRUE(analyse.waitForFinished(WAIT_MS));
    ASSERT_EQ(analyse.exitCode(), 0) << analyse.readAllStandardError().toStdString();
    const QByteArray file = ReadAll(m_tmp.filePath(QStringLiteral("copy-beats.csv")));

    const QList<QByteArray> liveLines = live.split('\n');
    const QList<QByteArray> fileLines = file.split('\n');
    long nRows = 0;
    for (const QByteArray& line : liveLines)
        nRows += line.isEmpty() || line.startsWith('#') ? 0 : 1;
    EXPECT_GE(nRows, 20) << "the column line and the beats of 20 s at 90 a minute";
    ASSERT_EQ(liveLines.size(), fileLines.size());
    for (qsizetype i = 0; i < liveLines.size(); ++i)
        EXPECT_EQ(liveLines[i].toStdString(), fileLines[i].toStdString()) << "line " << i + 1;
}

}  // namespace
