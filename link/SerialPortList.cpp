/*
 * Listing goes to the stored replacement function if one is set, otherwise to Qt; descriptions
 * stay untrimmed until the display text is built.
 */
#include "SerialPortList.h"

#include <QSerialPortInfo>

namespace {

// Constructed on first use, so calls during static initialisation work too.
std::function<std::vector<DetectedPort>()>& Enumerator() {
    static std::function<std::vector<DetectedPort>()> enumerator;
    return enumerator;
}

}  // namespace

std::vector<DetectedPort> EnumerateSerialPorts() {
    if (const auto& enumerate = Enumerator())
        return enumerate();
    std::vector<DetectedPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.push_back({info.systemLocation(), info.description()});
    return ports;
}

void SetPortEnumerator(std::function<std::vector<DetectedPort>()> enumerator) {
    Enumerator() = std::move(enumerator);
}

QString PortListText(const DetectedPort& port) {
    if (port.strDescription.trimmed().isEmpty())
        return port.strPath;
    // One arg call fills both places, so a "%2" inside the path stays literal.
    return QStringLiteral("%1 (%2)").arg(port.strPath, port.strDescription.trimmed());
}
