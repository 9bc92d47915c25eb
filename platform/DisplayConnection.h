// The connection to the display server, where the toolkit leaves a setting to the program.
#pragma once

struct xcb_connection_t;

// The application's connection to the X server, or null when it does not run on X11.
xcb_connection_t* X11Connection();

// Lets the X11 connection's socket hold up to nBytes the server has not read yet, so that a
// frame of the window's pixels goes out in one write instead of a write per socket-full with
// a wait between. The system doubles what is asked, for its own bookkeeping, and caps it at
// twice net.core.wmem_max; a socket that already holds more keeps its size. Returns what the
// socket holds now, or 0 when the application does not run on X11.
int WidenDisplaySendBuffer(int nBytes);
