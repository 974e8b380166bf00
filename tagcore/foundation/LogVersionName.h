#pragma once

#include "platform/rw/RWCString.h"

// Names of saved log versions (internal to the library).
class LogVersionName {
public:
    // "trace.log" and stamp 123 give "trace-123.log"; "trace" gives "trace-123"; "trace." gives
    // "trace-123.".
    static RWCString Make(const RWCString& fileName, const RWCString& stamp);
    // A fresh timestamp text; empty when none can be had.
    static RWCString Stamp();
};
