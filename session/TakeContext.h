// What the next observation becomes while an examination is open: a take of that visit of that
// patient, at a wrist, a position and a depth.
#pragma once

#include "StoreTypes.h"

struct TakeContext {
    Patient patient;
    Examination examination;
    TakePlace place;
};
