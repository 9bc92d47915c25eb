// The built sensor simulator (path in KORVELL_SENSOR_SIM) as a child process: its line's path
// and the frames it received.
#pragma once

#include <QProcess>
#include <QStringList>
#include <QTest>

class SensorSimProcess {
public:
    static constexpr int START_WAIT_MS = 10000;

    ~SensorSimProcess() { Stop(); }

    // Starts the simulator with args; true once it has printed its line's path.
    bool Start(const QStringList& args) {
        m_strErr.clear();
        m_proc.start(QStringLiteral(KORVELL_SENSOR_SIM), args);
        if (!m_proc.waitForStarted(START_WAIT_MS))
            return false;
        if (!QTest::qWaitFor([this] { return m_proc.canReadLine(); }, START_WAIT_MS))
            return false;
        m_strPath = QString::fromLocal8Bit(m_proc.readLine().trimmed());
        return !m_strPath.isEmpty();
    }

    // Ends it the way a user does (it answers SIGTERM by writing its counters and leaving).
    void Stop() {
        if (m_proc.state() == QProcess::NotRunning)
            return;
        m_proc.terminate();
        if (!m_proc.waitForFinished(START_WAIT_MS)) {
            m_proc.kill();
            m_proc.waitForFinished(START_WAIT_MS);
        }
    }

    // Gone at once, as a sensor losing its power: no counters, the line simply vanishes.
    void Kill() {
        m_proc.kill();
        m_proc.waitForFinished(START_WAIT_MS);
    }

    bool IsRunning() const { return m_proc.state() != QProcess::NotRunning; }
    const QString& Path() const { return m_strPath; }

    // How often the frame (hex as "F0 2F 01 32") has arrived so far; the simulator logs each
    // command frame it receives as one line on its standard error.
    int CountReceived(const char* frameHex) {
        m_strErr += m_proc.readAllStandardError();
        return static_cast<int>(m_strErr.count(QByteArray(frameHex) + '\n'));
    }
    const QByteArray& ErrorText() {
        m_strErr += m_proc.readAllStandardError();
        return m_strErr;
    }

private:
    QProcess m_proc;
    QString m_strPath;
    QByteArray m_strErr;
};
