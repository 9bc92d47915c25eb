// The receive step and reply parser: bytes from the serial control to measurements.
#pragma once

#include "CommControl.h"
#include "PendingCommand.h"
#include "ReceiveRing.h"
#include "ReplySink.h"

// The body of the main window's OnComm handler: moves every waiting byte of the control
// into rx and parses the complete replies. Errors of the control propagate.
void ReceiveReplies(CommControl& comm, ReceiveRing& rx, PendingCommand& pending, bool& bObserving,
                    ReplySink& sink);

// Takes every complete reply out of rx; an unfinished frame stays for the next event.
void ParseReplies(ReceiveRing& rx, PendingCommand& pending, bool& bObserving, ReplySink& sink);
