// Reply frames as the sensor sends them and command frames as the program sends them, for
// building test streams.
#pragma once

#include <initializer_list>
#include <vector>

#include "Protocol.h"

using Bytes = std::vector<unsigned char>;

// checksumError is added to the checksum byte: 0 gives a good reply.
inline Bytes DataReply(unsigned pressure, unsigned sample, int checksumError = 0) {
    const unsigned char d[4] = {
        static_cast<unsigned char>(pressure), static_cast<unsigned char>(pressure >> 8),
        static_cast<unsigned char>(sample), static_cast<unsigned char>(sample >> 8)};
    const auto bySum = static_cast<unsigned char>(d[0] + d[1] + d[2] + d[3] + checksumError);
    return {FRAME_SYNC, REPLY_ADDRESS, 0x05, CMD_START, d[0], d[1], d[2], d[3], bySum};
}

inline Bytes ShortReply(unsigned char code) {
    return {FRAME_SYNC, REPLY_ADDRESS, 0x01, code};
}

inline Bytes InfoReply(unsigned char code) {
    return {FRAME_SYNC, REPLY_ADDRESS, 0x05, code, 0x12, 0x34, 0x56, 0x78};
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Command frames as the program sends them.
inline Bytes CommandFrame(unsigned char code) {
    return {FRAME_SYNC, DEVICE_ADDRESS, 0x01, code};
}
inline Bytes CalibrateFrame(unsigned char coefficient) {
    return {FRAME_SYNC, DEVICE_ADDRESS, 0x02, CMD_CALIBRATE, coefficient};
}
