// An opt-in record of what the window showed, for the display benchmark: off unless the
// environment variable KORVELL_PROBE_FILE names a file, written when the program exits.
#pragma once

#include <QApplication>
#include <memory>

// The program's application object: a plain QApplication unless KORVELL_PROBE_FILE is set.
// Only then is one made that passes every event through the probe, which notes each waveform
// repaint once the window has flushed it to the screen and each measurement with the flush
// that first showed it.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv);
