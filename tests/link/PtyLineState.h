// Reads the line settings a pseudo-terminal's slave carries, from its master side.
#pragma once

struct PtyLineState {
    unsigned nBaud = 0;
    int nDataBits = 0;
    char chParity = '?';  // n e o m s
    int nStopBits = 0;
};

// Any baud rate, including ones without a B constant (256000); false if the ioctl fails.
bool ReadPtyLineState(int fdMaster, PtyLineState& state);
