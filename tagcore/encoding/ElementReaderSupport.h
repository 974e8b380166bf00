#pragma once

#include <cstdio>
#include <string>

#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCTrace.h"

// Small helpers the element readers share (internal to the library).
namespace elementreader {

// One error-log entry with the text.
inline void Log(const std::string& text) {
    startentry(gTCErrorLog);
    gTCErrorLog << text.c_str();
    endentry(gTCErrorLog);
}

[[noreturn]] inline void Fail(const std::string& message, TCResultCode code) {
    throw StreamIOException(message.c_str(), code, 0);
}

// Lower-case hexadecimal without leading zeros.
inline std::string Hex(unsigned int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

} // namespace elementreader
