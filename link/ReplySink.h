// Where parsed replies go: the main window implements it.
#pragma once

class ReplySink {
public:
    // payload: the four data bytes of a data reply whose checksum holds.
    virtual void OnMeasurement(const unsigned char* payload, int length) = 0;
    // The observation state changed.
    virtual void UpdateControls() = 0;

protected:
    ~ReplySink() = default;
};
