// An opt-in record of what the window showed, for the display benchmark: off unless the
// environment variable KORVELL_PROBE_FILE names a file, written when the program exits.
#pragma once

#include <QApplication>
#include <memory>

class DisplayProbe;

// A plain QApplication unless KORVELL_PROBE_FILE is set; then every event passes the probe,
// which notes each waveform repaint once the window has flushed it to the screen and each
// measurement with the flush that first showed it.
class CProbedApplication : public QApplication {
public:
    CProbedApplication(int& argc, char** argv);
    ~CProbedApplication() override;
    bool notify(QObject* pReceiver, QEvent* pEvent) override;

private:
    std::unique_ptr<DisplayProbe> m_pProbe;
};
