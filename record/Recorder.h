// One recording per observation while recording is on: the CSV written as the data arrives,
// the EDF+ made from it when the observation ends, and a failing disk turned into a signal.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>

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
    // Called for every measurement; nothing happens unless a recording is under way.
    void AddMeasurement(std::uint16_t wPressure, std::uint16_t wSample) {
        if (m_writer.IsOpen())
            m_writer.WriteRow(Seconds(), wPressure, wSample);
    }
    void AddEvent(const QString& strWhat);
    // Closes the CSV (synced) and writes the EDF+ next to it.
    void End();

    // Measurements in the recording under way (or the last one).
    long RowCount() const { return m_writer.RowCount(); }
    // The CSV of the recording under way, or of the last one.
    const QString& CsvPath() const { return m_strCsvPath; }

signals:
    // The recording stopped on an error and recording is off; message says why, for the user.
    void Failed(const QString& strMessage);

private:
    double Seconds() const { return static_cast<double>(m_clock.nsecsElapsed()) / 1e9; }
    QString NewBaseName(const QString& strFolder) const;
    void Fail(const QString& strMessage);
    void OnFlushTimer();
    void WriteEdf();

    QString m_strFolder;
    bool m_bEnabled = false;
    CsvRecordWriter m_writer;
    QElapsedTimer m_clock;
    QTimer m_flushTimer;
    QString m_strCsvPath;
};
