// One recording per observation while recording is on: the CSV written as the data arrives,
// the EDF+ made from it when the observation ends, and a failing disk turned into a signal.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <future>
#include <vector>

#include "CsvRecordWriter.h"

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
    // Closes the CSV (synced) and starts writing the EDF+ next to it, away from the event loop:
    // a long recording must not hold up the next observation's data.
    void End();
    // Closes the CSV and syncs it, and writes no EDF+: for an end that may start no thread
    // and wait for no loop. Returns the CSV's path; empty when no recording was under way.
    QString EndWithoutEdf();
    // Waits until every EDF+ started has been written (the recorder's end waits too).
    void FinishExports();

    // Measurements in the recording under way (or the last one).
    long RowCount() const { return m_writer.RowCount(); }
    // The CSV of the recording under way, or of the last one.
    const QString& CsvPath() const { return m_strCsvPath; }

signals:
    // The recording stopped on an error and recording is off; message says why, for the user.
    void Failed(const QString& strMessage);

private:
    struct ExportResult {
        QString strTrace;
        QString strFailure;  // empty: written, or nothing to write
    };
    static ExportResult ExportCsvToEdf(const std::string& strCsv);

    QString NewBaseName(const QString& strFolder) const;
    void Fail(const QString& strMessage);
    void OnFlushTimer();
    void StartEdfExport();
    // Reports the exports that have finished (all of them, waiting, when bWait): their trace,
    // and a failure as Failed.
    void CollectExports(bool bWait);

    QString m_strFolder;
    bool m_bEnabled = false;
    CsvRecordWriter m_writer;
    QElapsedTimer m_clock;
    QTimer m_flushTimer;
    QString m_strCsvPath;
    std::vector<std::future<ExportResult>> m_exports;
};
