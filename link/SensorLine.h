// The sensor's line on the serial control: the properties the open step puts.
#pragma once

class CMSComm;

// LINE_BAUD, no parity, 8 data bits, 1 stop bit.
constexpr char SENSOR_LINE_SETTINGS[] = "256000,n,8,1";

// Puts CommPort (nPort), the buffer sizes, the input mode, the line settings, the
// thresholds, InputLen and the modem lines, in the order the open step uses. Opens nothing.
// An error of the control ends the sequence; the properties already put keep their values.
void ConfigureSensorLine(CMSComm& comm, short nPort);
