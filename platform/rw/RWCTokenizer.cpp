#include "platform/rw/RWCTokenizer.h"

#include <cstring>

RWCString RWCTokenizer::operator()(const char* delims) {
    if (!delims)
        delims = "";
    const std::string& s = itsText.std();
    // A delimiter set may not contain NUL, so an embedded NUL byte is always token content.
    auto isDelim = [delims](char c) { return c != '\0' && std::strchr(delims, c) != nullptr; };
    size_t n = s.size();
    size_t b = itsPos;
    while (b < n && isDelim(s[b]))
        ++b;
    size_t e = b;
    while (e < n && !isDelim(s[e]))
        ++e;
    itsPos = e < n ? e + 1 : n;  // the delimiter that ended the token is used up
    return RWCString(s.data() + b, e - b);
}
