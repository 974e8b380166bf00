#pragma once

#include <ios>

#include "platform/rw/RWCString.h"

class LogStream;

// Names of saved log versions (internal to the library).
class LogVersionName {
public:
    // "trace.log" and stamp 123 give "trace-123.log"; "trace" gives "trace-123"; "trace." gives
    // "trace-123.".
    static RWCString Make(const RWCString& fileName, const RWCString& stamp);
    // A fresh timestamp text; empty when none can be had.
    static RWCString Stamp();
    // The switch both versioning streams make after an entry: when the named file has grown to the
    // threshold, it is renamed to a stamped version and a fresh file is opened under the name.
    // Returns the saved version's name, empty when nothing was saved.
    static RWCString SwitchIfPast(LogStream& stream, const RWCString& fileName, int mode, int protection,
                                  std::streamoff threshold);
    static RWCString Switch(LogStream& stream, const RWCString& fileName, int mode, int protection);
};
