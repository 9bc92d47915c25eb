// The serial devices the system has (USB adapters, ACM devices, real UARTs), for the port list.
#pragma once

#include <QString>
#include <functional>
#include <vector>

struct DetectedPort {
    QString strPath;         // "/dev/ttyUSB0"
    QString strDescription;  // "CP2102 USB to UART Bridge"; may be empty
};

// What the system has now, in the order it reports them; asks QSerialPortInfo unless a test
// has put its own enumerator in.
std::vector<DetectedPort> EnumerateSerialPorts();

// Replaces the enumeration (tests); an empty function goes back to QSerialPortInfo.
void SetPortEnumerator(std::function<std::vector<DetectedPort>()> enumerator);

// How the list shows a device: "/dev/ttyUSB0 (CP2102 USB to UART Bridge)", or the bare path
// when the system gives no description.
QString PortListText(const DetectedPort& port);
