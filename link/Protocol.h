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

constexpr int RX_RING_SIZE = 20480;  // equal to the control's InBufferSize
