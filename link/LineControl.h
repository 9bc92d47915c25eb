// A serial device's line settings and modem lines, put through its descriptor.
#pragma once

#include <cstdint>

struct LineSettings {
    std::int32_t nBaud = 9600;
    char chParity = 'n';  // n e o m s: none, even, odd, mark, space
    int nDataBits = 8;    // 5 to 8
    int nStopHalves = 2;  // stop bits in halves: 2 (one), 3 (one and a half) or 4 (two)
};

// Puts the line in raw mode (no echo, no line editing, no flow control, reads that never wait)
// with these settings. Returns 0, or the errno of the failure: ENOTTY for a device that is no
// serial line, EINVAL for settings it cannot carry.
int ApplyLineSettings(int fd, const LineSettings& settings);

// Raises or drops DTR and RTS. A device without them (a pseudo-terminal, a three-wire adapter)
// refuses; that is no error for the sensor, so nothing is reported.
void PutModemLines(int fd, bool bDtr, bool bRts);
