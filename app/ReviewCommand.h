// korvell --review FILE.csv [--compare B.csv]: a recording's review window, or two recordings
// side by side, run in place of the main window until it is closed.
#pragma once

#include "CommandLine.h"

// Shows the window and runs the event loop. Returns the exit status: 0 after the window
// closed, 1 when a recording cannot be opened (a message box has said why).
int RunReview(const CommandLine& options);
