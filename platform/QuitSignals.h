// The ways the system asks the process to end (SIGTERM, SIGINT, SIGHUP) taken through the
// same path as the close box, and a last word for when the platform ends it regardless.
#pragma once

#include <functional>

// Installs the handlers: from then on each of the three signals closes, once the event loop
// turns, the open popups and boxes and then the main window, the way a user would, so the
// window's destroy handling runs and the process leaves normally. A SIGINT or SIGTERM after
// the first of them ends the process at once, by that signal. Installs nothing twice.
void InstallQuitSignals();

// Whether one of the three signals has come. A window not yet shown when it came (a box opened
// while the program was starting held the loop) is not among those it closed: it must end as
// soon as it is shown.
bool QuitRequested();

// The routine to run if the process is ended without its windows closing (the X11 platform
// calls exit() when the display connection breaks; a fatal toolkit message aborts). It must
// work without the event loop. Empty: none. Run at most once.
void SetLastWordRoutine(std::function<void()> routine);
