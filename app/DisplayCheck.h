// Whether the toolkit will find a display, checked before it tries: without one Qt aborts
// with advice that does not help ("reinstalling the application may fix this problem").
#pragma once

#include <string>

// The platform the toolkit would use: -platform NAME on the command line, else
// QT_QPA_PLATFORM, else empty (the desktop's own: X11 or Wayland).
std::string ChosenPlatform(int argc, char** argv);

// True when the chosen platform has what it needs: a platform that draws nowhere (offscreen,
// minimal, vnc...) always does; X11 needs DISPLAY, Wayland WAYLAND_DISPLAY; the desktop default
// either of them.
bool HasDisplay(int argc, char** argv);

// The one line said when there is none, naming the program as it was started.
std::string NoDisplayMessage(const char* program);

// The environment can name a display and still have none: a DISPLAY with no server behind it, a
// platform whose plugin is not installed. The toolkit finds that out only while its application
// is made, and then aborts. Between these two calls what the toolkit says is held back; should
// it fail to start its platform, strLine takes the place of its messages and the process exits
// with status 1. Released, the held messages are passed on in their order.
void HoldStartupMessages(std::string strLine);
void ReleaseStartupMessages();
