#pragma once

#include "platform/rw/RWCString.h"

// Splits a string into tokens at any of the given delimiter bytes. Runs of delimiters count as one
// separator and delimiters at either end are skipped, so no token is ever empty; the empty string
// means that no token is left. The delimiter that ends a token is used up with it, so the next call
// may split the rest with other delimiters. The tokenizer keeps its own copy of the string.
class RWCTokenizer {
public:
    explicit RWCTokenizer(const RWCString& s) : itsText(s) {}

    // The next token, or the empty string at the end. The delimiters may change from call to call.
    RWCString operator()(const char* delims = " \t\n");
    RWCString operator()(char delim) {
        const char d[2] = {delim, '\0'};
        return (*this)(d);
    }

    // Restarts at the beginning of the string.
    void reset() { itsPos = 0; }

private:
    RWCString itsText;
    size_t itsPos = 0;
};
