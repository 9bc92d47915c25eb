// The SV-4405 wire format: command and reply codes, addresses, frame lengths.
//
//   command, host -> device:  F0 2F count code [value]     count = 1, or 2 for '5'
//   reply,   device -> host:  F0 1F xx code [d0 d1 d2 d3 [sum]]
//                             '1' ':' 8 bytes, '2' 9 bytes (sum = d0+d1+d2+d3 mod 256),
//                             '3' '4' 4 bytes; data reply: d0 d1 pressure, d2 d3 sample (LE)
#pragma once

constexpr unsigned char CMD_INFO = '1';
constexpr unsigned char CMD_START = '2';
constexpr unsigned char CMD_STOP = '3';
constexpr unsigned char CMD_ZERO = '4';
constexpr unsigned char CMD_CALIBRATE = '5';
constexpr unsigned char CMD_DATE = ':';

constexpr unsigned char FRAME_SYNC = 0xF0;
constexpr unsigned char DEVICE_ADDRESS = 0x2F;  // every command the host sends
constexpr unsigned char REPLY_ADDRESS = 0x1F;   // every reply the device sends

// Frame lengths, sync byte to last byte.
constexpr int COMMAND_LENGTH = 4;            // every command but calibrate
constexpr int CALIBRATE_COMMAND_LENGTH = 5;  // '5' carries its coefficient
constexpr int SHORT_REPLY_LENGTH = 4;        // '3' '4'
constexpr int INFO_REPLY_LENGTH = 8;         // '1' ':'
constexpr int DATA_REPLY_LENGTH = 9;         // '2'
constexpr int REPLY_DATA_LENGTH = 4;         // d0 to d3 of an info or data reply

// The line: 256000 baud, 8N1, so ten bit times a byte.
constexpr int LINE_BAUD = 256000;
constexpr int LINE_BYTES_PER_SECOND = LINE_BAUD / 10;
// The most data replies the line carries a second (2,844).
constexpr int LINE_RATE_REPLIES = LINE_BYTES_PER_SECOND / DATA_REPLY_LENGTH;

// Commands closer together than this are dropped, not queued: the sensor needs the gap.
constexpr unsigned COMMAND_SPACING_MS = 100;

constexpr int RX_RING_SIZE = 20480;  // equal to the control's InBufferSize
