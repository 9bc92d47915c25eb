// One recording per observation while recording is on: the CSV written as the data arrives,
// the beats file beside it, the EDF+ made from both when the observation ends, and a failing
// disk turned into a signal.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "CsvRecordWriter.h"
#include "EdfHeaderFields.h"
#include "SampleClock.h"

class BeatsCsvWriter;
struct PulseBeat;

class Recorder : public QObject {
    Q_OBJECT

public:
    explicit Recorder(QObject* pParent = nullptr);
    ~Recorder() override;

    // Korvell under the user's documents folder.
    static QString DefaultFolder();
    // Where recordings go; an empty folder means the default. Created when first needed.
    void SetFolder(const QString& strFolder);
    QString Folder() const;

    // Turning it off ends the recording under way.
    void SetEnabled(bool bEnabled);
    bool IsEnabled() const { return m_bEnabled; }
    bool IsRecording() const { return m_writer.IsOpen(); }

    // '#' lines for the next recording's header after its start line (a take's identity);
    // empty for none.
    void SetHeaderLines(const QString& strLines) { m_strHeaderLines = strLines; }
    // Whose take the next recording is, for its EDF+ header (the name, sex and birth date
    // go there only, never into the CSV); empty for a recording that is no take.
    void SetEdfIdentity(const EdfIdentity& identity) { m_edfIdentity = identity; }

    // Starts a recording unless recording is off or one is under way. port: the port's name and
    // its device path, for the header.
    void Begin(const QString& strPort);
    // The time the next row would carry, in whole milliseconds as the CSV writes it: since
    // Begin, or since the recorder was made when no recording has begun. Whoever needs the
    // recording's own time axis (the pulse analysis) takes it here.
    double Seconds() const;
    // Called for every measurement; nothing happens unless a recording is under way. dTime:
    // Seconds() as it was taken for this measurement.
    void AddMeasurement(double dTime, std::uint16_t wPressure, std::uint16_t wSample) {
        if (m_writer.IsOpen())
            m_writer.WriteRow(dTime, wPressure, wSample);
    }
    void AddMeasurement(std::uint16_t wPressure, std::uint16_t wSample) {
        AddMeasurement(Seconds(), wPressure, wSample);
    }
    void AddEvent(const QString& strWhat);
    // The pulse analysis' clock, whose state at a recording's end closes its beats file (else
    // the clock as the last beat found it). Set nullptr before that clock goes.
    void SetClock(const SampleClock* pClock) { m_pClock = pClock; }
    // A beat of the analysis, to the beats file of the recording under way.
    void AddBeat(const PulseBeat& beat, const SampleClock& clock);
    // Closes the CSV and the beats file and starts syncing them and writing the EDF+ next to
    // them, away from the event loop: a long recording must not hold up the next observation's
    // data, nor a slow disk the window.
    void End();
    // Closes the CSV and syncs it, and writes no EDF+: for an end that may start no thread
    // and wait for no loop. Returns the CSV's path; empty when no recording was under way.
    QString EndWithoutEdf();
    // Waits until every EDF+ started has been written (the recorder's end waits too).
    void FinishExports();

    // Measurements in the recording under way (or the last one).
    long RowCount() const { return m_writer.RowCount(); }
    // Beats in the beats file of the recording under way (or the last one).
    long BeatCount() const { return m_nBeats; }
    // The CSV of the recording under way, or of the last one.
    const QString& CsvPath() const { return m_strCsvPath; }

signals:
    // The recording stopped on an error and recording is off; message says why, for the user.
    void Failed(const QString& strMessage);
    // A recording's files are closed and synced and its EDF+ made (or not): strEdf and
    // strBeats are empty where they could not be written.
    void Exported(const QString& strCsv, const QString& strEdf, const QString& strBeats);

private:
    // What is left to do for a recording once the window is done with it, on a thread.
    struct ExportJob {
        std::string strCsv;
        int fdCsv = -1;  // open, flushed, not yet synced
        std::unique_ptr<BeatsCsvWriter> beats;
        SampleClock clock;  // its state at the end, for the beats file
        EdfIdentity identity;
    };
    struct ExportResult {
        QString strCsv, strEdf, strBeats;  // the files as they came out; empty: not written
        QStringList traces;
        QStringList failures;  // for the user: the sentence, then the system's reason
    };
    static ExportResult RunExport(ExportJob& job);

    // Creates the folder, then the CSV under the first free name; false once Failed is sent.
    bool CreateCsv(const QString& strFolder, const RecordHeader& header);
    bool OpenBeats();
    void Fail(const QString& strMessage);
    void FailWrite(const QString& strPath, const std::string& strReason);
    void OnFlushTimer();
    void StartExport(ExportJob job);
    // Reports the exports that have finished (all of them, waiting, when bWait): their traces,
    // and their failures as Failed.
    void CollectExports(bool bWait);

    QString m_strFolder;
    QString m_strHeaderLines;
    EdfIdentity m_edfIdentity;
    bool m_bEnabled = false;
    CsvRecordWriter m_writer;
    QElapsedTimer m_clock;
    QTimer m_flushTimer;
    QString m_strCsvPath;
    const SampleClock* m_pClock = nullptr;
    std::unique_ptr<BeatsCsvWriter> m_beats;
    std::optional<SampleClock> m_lastClock;  // as the last beat found it
    long m_nBeats = 0;
    std::vector<std::future<void>> m_exports;
    // The exports' results, handed over before each says it has finished.
    std::mutex m_resultsMutex;
    std::vector<ExportResult> m_results;
};
