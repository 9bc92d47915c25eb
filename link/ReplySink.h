// Where parsed replies go: the main window implements it.
#pragma once

class ReplySink {
public:
    // payload: the four data bytes of a data reply whose checksum holds.
    virtual void OnMeasurement(const unsigned char* payload, int length) = 0;
    // The observation state changed.
    virtual void UpdateControls() = 0;
    // A stop or zero reply (code CMD_STOP or CMD_ZERO) arrived; it ends any observation.
    virtual void OnStopReply(unsigned char /*code*/) {}

protected:
    ~ReplySink() = default;
};
