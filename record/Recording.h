// A recording as its CSV holds it: header fields, measurements and events, times in seconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The column line every recording has between its header and its rows.
constexpr char CSV_COLUMN_LINE[] = "time_s,pressure,sample";

struct RecordHeader {
    std::string strProgram;  // "Korvell 1.0.0.1"
    std::string strPort;     // "COM1 /dev/ttyS0": port name and device path
    std::string strStart;    // local start time, ISO 8601 with the UTC offset
    // More '#' lines after the start, each with its newline: a take's identity ("# take UUID",
    // "# hand left", ...). Read back only by whoever knows them.
    std::string strExtraLines = {};
};

struct RecordRow {
    double dTime;  // seconds since the recording began, monotonic clock
    std::uint16_t wPressure;
    std::uint16_t wSample;
};

struct RecordEvent {
    double dTime;
    std::string strWhat;  // "calibrate 200", "stop reply"
};

struct Recording {
    RecordHeader header;
    std::vector<RecordRow> rows;
    std::vector<RecordEvent> events;
};
