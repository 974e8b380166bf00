#pragma once

#include <cstring>

#include "tagcore/encoding/InputStream.h"

// The text rules that UID and ULUID share. Internal to the toolkit.
namespace UIDText {

inline bool IsUIDChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// Fills value (65 bytes) from text and returns the text length (0 for an empty or refused UID).
inline unsigned Assign(char* value, const char* text, int length) {
    std::memset(value, 0, 65);
    if (!text || length > 64)
        return 0;
    if (length < 0) {
        size_t n = strnlen(text, 64);
        std::memcpy(value, text, n);
    } else if (length > 0) {
        std::memcpy(value, text, static_cast<size_t>(length));
        // The pad byte of an odd-length element value (a NUL or a blank) is not part of the UID.
        if (!IsUIDChar(value[length - 1]))
            value[length - 1] = '\0';
    }
    size_t n = std::strlen(value);
    while (n > 1 && value[n - 1] == ' ')
        value[--n] = '\0';
    if (n > 0 && !IsUIDChar(value[0])) {
        std::memset(value, 0, 65);
        return 0;
    }
    return static_cast<unsigned>(n);
}

// Reads length bytes into value; false (and an empty value) when length is above 64 or fewer arrive.
template <class Stream> bool Read(char* value, Stream& stream, unsigned length) {
    std::memset(value, 0, 65);
    if (length > 64)
        return false;
    if (length != 0) {
        unsigned got = stream.Read(reinterpret_cast<unsigned char*>(value), length);
        if (got != length) {
            std::memset(value, 0, 65);
            return false;
        }
    }
    value[length] = '\0';
    return true;
}

} // namespace UIDText
