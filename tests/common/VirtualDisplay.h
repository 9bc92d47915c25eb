// A virtual X display of a test's own (Xvfb), for the built program's real window.
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

class VirtualDisplay {
public:
    static bool Installed() { return !QStandardPaths::findExecutable("Xvfb").isEmpty(); }

    VirtualDisplay() = default;
    ~VirtualDisplay() { Stop(); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Its name (":3") once it accepts clients; empty if it did not start within timeoutMs.
    QString Start(int timeoutMs) {
        // Xvfb picks a free display number itself and writes it once it is ready. Without
        // -noreset it resets each time its last client leaves (a window search that found
        // nothing yet), and a program connecting during that reset is refused: its window
        // then never shows.
        m_xvfb.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x800x24",
                                              "-nolisten", "tcp", "-noreset"});
        if (!m_xvfb.waitForStarted(timeoutMs))
            return QString();
        while (!m_xvfb.canReadLine()) {
            if (!m_xvfb.waitForReadyRead(timeoutMs))
                return QString();
        }
        m_strName = QLatin1Char(':') + QString::fromLatin1(m_xvfb.readLine().trimmed());
        return m_strName;
    }
    const QString& Name() const { return m_strName; }

    // Gone at once, as a crashed server: every client loses its connection.
    void Kill() { End(&QProcess::kill); }
    // Ended as asked, so it removes its socket behind it.
    void Stop() { End(&QProcess::terminate); }

    // What the server said on standard error, for a failure's message.
    QByteArray Log() { return m_xvfb.readAllStandardError(); }

private:
    void End(void (QProcess::*how)()) {
        if (m_xvfb.state() == QProcess::NotRunning)
            return;
        (m_xvfb.*how)();
        if (!m_xvfb.waitForFinished(END_WAIT_MS)) {
            m_xvfb.kill();
            m_xvfb.waitForFinished(END_WAIT_MS);
        }
    }

    static constexpr int END_WAIT_MS = 10000;
    QProcess m_xvfb;
    QString m_strName;
};
