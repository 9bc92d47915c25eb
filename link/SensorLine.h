// The sensor's line on the serial control: the properties the open step puts.
#pragma once

class CMSComm;
class QString;

// LINE_BAUD, no parity, 8 data bits, 1 stop bit.
constexpr char SENSOR_LINE_SETTINGS[] = "256000,n,8,1";

// Puts CommPort (nPort), the buffer sizes, the input mode, the line settings, the
// thresholds, InputLen and the modem lines, in the order the open step uses. Opens nothing.
// An error of the control ends the sequence; the properties already put keep their values.
void ConfigureSensorLine(CMSComm& comm, short nPort);
// The same with a device named by its path (a detected device, --port) instead of COMn.
void ConfigureSensorLine(CMSComm& comm, const QString& path);
