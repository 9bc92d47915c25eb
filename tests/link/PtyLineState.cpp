// Kept apart: <asm/termbits.h> (termios2, arbitrary rates) clashes with <termios.h>.
#include "PtyLineState.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

// Asks the kernel for the terminal settings and translates the flag bits into plain numbers and a
// parity letter. When the ioctl fails, state is left untouched.
bool ReadPtyLineState(int fdMaster, PtyLineState& state) {
    struct termios2 tio {};
    if (ioctl(fdMaster, TCGETS2, &tio) != 0)
        return false;
    state.nBaud = tio.c_ospeed;
    switch (tio.c_cflag & CSIZE) {
        case CS5:
            state.nDataBits = 5;
            break;
        case CS6:
            state.nDataBits = 6;
            break;
        case CS7:
            state.nDataBits = 7;
            break;
        default:
            state.nDataBits = 8;
            break;
    }
    const bool bOdd = (tio.c_cflag & PARODD) != 0;
    // PARENB goes first, since the other two bits only choose the kind of parity: CMSPAR with
    // PARODD is mark, CMSPAR alone is space.
    if ((tio.c_cflag & PARENB) == 0)
        state.chParity = 'n';
    else if ((tio.c_cflag & CMSPAR) != 0)
        state.chParity = bOdd ? 'm' : 's';
    else
        state.chParity = bOdd ? 'o' : 'e';
    state.nStopBits = (tio.c_cflag & CSTOPB) != 0 ? 2 : 1;
    return true;
}
