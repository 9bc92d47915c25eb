// One observation: its analysis, its recording, the report's data, when and where it was taken,
// and which take of an examination it is. The main window and the other windows observe it.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <map>
#include <optional>

#include "GuidedTake.h"
#include "LevelParams.h"
#include "PulseAnalyzer.h"
#include "Recorder.h"
#include "ReportCollector.h"
#include "ReportInput.h"
#include "TakeContext.h"
#include "TakeFolder.h"

class CSession : public QObject {
    Q_OBJECT

public:
    explicit CSession(QObject* pParent = nullptr);
    ~CSession() override;

    Recorder& GetRecorder() { return m_recorder; }
    const Recorder& GetRecorder() const { return m_recorder; }

    // dHz > 0: the sensor's sample rate, not measured (--sample-rate).
    void SetFixedRate(double dHz) { m_dFixedRate = dHz; }
    double FixedRate() const { return m_dFixedRate; }

    // A new analysis for an observation beginning on strPort ("COM1 /dev/ttyS0").
    void Start(const QString& strPort);
    // The recording of the observation, when recording is on; its beats come from an analysis
    // of its own rows, from the first on.
    void BeginRecording(const QString& strPort);
    // The recording ends, with the beat the analysis still holds.
    void EndRecording();
    // The analysis holds its newest beat until the next one has closed; a recording that ends
    // takes it as it stands, as korvell --analyse does at the end of the CSV.
    void FlushRecordedBeat();
    // The observation ended: the next one starts a new analysis. Its figures stay readable.
    void EndObservation() { m_bAnalysing = false; }
    bool IsAnalysing() const { return m_bAnalysing; }

    // The measurement's time on the analysis's clock: the recording's when one began with it.
    double MeasurementTime() const;
    // One measurement: recorded, analysed, and kept for the report. Returns what the analysis
    // made of it (the waveform marks onsets from it).
    PulseEvents Measure(double dTime, std::uint16_t wPressure, std::uint16_t wSample);

    // The analysis of the observation under way, or of the last one; null before the first.
    const PulseAnalyzer* Analyzer() const { return m_pAnalyzer.get(); }
    // Counts the analyses begun, so a view tells a new observation from the last one.
    long Run() const { return m_nRun; }
    // Whether measurements came since the last call.
    bool TakeChanged();
    void MarkChanged() { m_bChanged = true; }

    // A guided take's parameters level by level over the observation; empty for any other.
    std::vector<LevelParams> LevelFigures() const { return ParamsByLevel(m_levelled); }

    bool CanReport() const { return m_pAnalyzer && m_collector.CanReport(); }
    // The report's data of the observation under way (or the last one), its header filled in.
    ReportInput ReportData() const;

    // A guided take leads the next observation through the press and the three levels; off,
    // an observation is pressed as the hand likes.
    void SetGuided(bool bGuided);
    bool IsGuided() const { return m_bGuided; }
    const GuidedTake& Guided() const { return m_guided; }
    // The sensor was zeroed (its reply came), and the user ends the press.
    void OnZeroed();
    void EndPress();

    // While an examination is open each observation is a take of it, recorded whatever the
    // recording setting says, into the private takes folder; empty: observations as before.
    void SetTakeContext(const std::optional<TakeContext>& context);
    const std::optional<TakeContext>& Context() const { return m_context; }
    // The store takes are for (DatabaseAddress::Describe()): named in each take's mark, so a
    // take left unstored goes to the store it was taken for.
    void SetTakeDatabase(const QString& strDatabase) { m_strTakeDatabase = strDatabase; }
    // The take being recorded: its uuid; empty outside one.
    const QString& TakeUuid() const { return m_strTakeUuid; }
    // Where takes are recorded (the data folder's takes), for tests a folder of their own.
    void SetTakeFolder(const QString& strFolder);
    const QString& TakeFolderPath() const { return m_pTakes->Folder(); }

    const QString& StartText() const { return m_strStart; }
    const QString& PortText() const { return m_strPort; }

signals:
    // A new analysis began (a new observation, or its recording).
    void Started();
    // A take began recording: the store keeps it as recording until it is stored whole, so a
    // take whose program is killed is still listed.
    void TakeStarted(const Take& take);
    // A take's files are closed, its EDF+ made: it is ready to be stored. strEdf and strBeats
    // are empty where they could not be written.
    void TakeRecorded(const QString& strUuid, const QString& strCsv, const QString& strEdf,
                      const QString& strBeats);
    // The guided take moved on: a step or a level changed, a level gained a beat.
    void GuidedChanged();

private:
    Recorder m_recorder;  // off unless the user or the command line turns it on
    std::unique_ptr<PulseAnalyzer> m_pAnalyzer;
    double m_dFixedRate = 0;
    long m_nRun = 0;
    bool m_bAnalysing = false;    // the analyser belongs to the observation under way
    bool m_bChanged = false;      // measurements since TakeChanged was last asked
    bool m_bOnRecording = false;  // timed by the recording that began with it
    // Since the analysis began, for the times of measurements while nothing is recorded.
    QElapsedTimer m_clock;
    // The observation's samples and beats for its report, and where and when it was taken.
    ReportCollector m_collector;
    QString m_strStart;
    QString m_strPort;
    bool m_bGuided = false;
    GuidedTake m_guided;

    void OnExported(const QString& strCsv, const QString& strEdf, const QString& strBeats);
    Take BeginTake();
    std::optional<TakeContext> m_context;
    QString m_strTakeUuid;
    QString m_strTakeDatabase;
    // Whose take the observation is, for its report; empty for an observation that is none.
    std::optional<ReportIdentity> m_reportIdentity;
    // The observation's beats that carry a level (a guided take's only).
    std::vector<PulseBeat> m_levelled;
    // Takes recorded whose files are still being finished: CSV -> uuid.
    std::map<QString, QString> m_exporting;
    // Recording as the user set it, while takes record whatever it says.
    bool m_bUserRecording = false;
    QString m_strUserFolder;
    std::unique_ptr<TakeFolder> m_pTakes = std::make_unique<TakeFolder>();
};
