// What the protocol code needs of the serial control; CMSComm implements it, tests fake it.
#pragma once

// CommEvent value raised when received bytes wait in the control.
constexpr short COMM_EV_RECEIVE = 2;
// CommEvent value raised when the device went away (cable unplugged, line hung up): the
// control has already closed the port, and the connection is lost until it is reopened.
constexpr short COMM_EV_DEVICE_LOST = 1010;

class CommControl {
public:
    virtual ~CommControl() = default;

    virtual short GetCommEvent() = 0;
    virtual short GetInBufferCount() = 0;
    // Moves up to maxBytes waiting bytes, in arrival order, to dest and removes them
    // from the control; returns how many were moved. Never allocates.
    virtual int GetInput(unsigned char* dest, int maxBytes) = 0;
    virtual void SetInputLen(short length) = 0;
    virtual bool GetPortOpen() = 0;
    // Sends the bytes in order.
    virtual void SetOutput(const unsigned char* bytes, int count) = 0;
};
