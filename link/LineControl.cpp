// Kept apart: <asm/termbits.h> (termios2, any rate) clashes with <termios.h>.
#include "LineControl.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace {

tcflag_t DataBitsFlag(int nDataBits) {
    switch (nDataBits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        default:
            return CS8;
    }
}

tcflag_t ParityFlags(char chParity) {
    switch (chParity) {
        case 'e':
            return PARENB;
        case 'o':
            return PARENB | PARODD;
        case 'm':
            return PARENB | PARODD | CMSPAR;
        case 's':
            return PARENB | CMSPAR;
        default:
            return 0;
    }
}

}  // namespace

int ApplyLineSettings(int fd, const LineSettings& settings) {
    // termios has no one and a half stop bits.
    if (settings.nStopHalves == 3 || settings.nBaud <= 0 || settings.nDataBits < 5 ||
        settings.nDataBits > 8)
        return EINVAL;
    struct termios2 tio {};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return errno;
    tio.c_iflag &=
        ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    // A byte with a framing or parity error is dropped; the reply parser resyncs on what follows.
    tio.c_iflag |= IGNPAR;
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &=
        ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= CLOCAL | CREAD | DataBitsFlag(settings.nDataBits) |
                   ParityFlags(settings.chParity) | (settings.nStopHalves == 4 ? CSTOPB : 0);
    // The rate as a number, not one of the B constants: the sensor's 256000 is none of them.
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = tio.c_ospeed = static_cast<speed_t>(settings.nBaud);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return ::ioctl(fd, TCSETS2, &tio) == 0 ? 0 : errno;
}

void PutModemLines(int fd, bool bDtr, bool bRts) {
    const int nDtr = TIOCM_DTR;
    const int nRts = TIOCM_RTS;
    ::ioctl(fd, bDtr ? TIOCMBIS : TIOCMBIC, &nDtr);
    ::ioctl(fd, bRts ? TIOCMBIS : TIOCMBIC, &nRts);
}
