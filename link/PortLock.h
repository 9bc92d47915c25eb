// The lock file that guards a serial device while a program has it open, as Qt's serial
// port writes it (UUCP style: LCK..<name> in the first usable lock directory), and what it
// says about its owner, so an open refused by a lock can be explained.
#pragma once

#include <QString>

struct PortLock {
    QString strPath;  // where the lock file of the device is, or would be
    bool bExists = false;
    qint64 nPid = 0;             // the process the file names; 0: none readable
    bool bOwnerRunning = false;  // that process still runs
    bool bRemovable = false;     // the current user may delete the file
};

// The lock file path for a device path ("/dev/ttyUSB0" -> "/var/lock/LCK..ttyUSB0").
QString PortLockPath(const QString& devicePath);

// Reads the lock file of a device.
PortLock ReadPortLock(const QString& devicePath);
