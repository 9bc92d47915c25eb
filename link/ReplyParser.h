// The receive step and reply parser: bytes from the serial control to measurements.
#pragma once

#include "CommControl.h"
#include "ReceiveState.h"
#include "ReplySink.h"

// The body of the main window's OnComm handler: moves every waiting byte of the control
// into the state's ring and parses the complete replies. Errors of the control propagate.
void ReceiveReplies(CommControl& comm, ReceiveState& state, ReplySink& sink);

// Takes every complete reply out of the state's ring; an unfinished frame stays for the
// next event.
void ParseReplies(ReceiveState& state, ReplySink& sink);
