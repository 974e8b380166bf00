#pragma once

#include <cstddef>

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"

// Makes text from outside (file contents, peer data, exception messages) safe to show to people and to
// hand to Java: printable ASCII passes unchanged; \a \b \t \n \v \f \r become a backslash and their
// letter; every other control byte and every byte of 0x80 and above becomes a backslash and three
// octal digits. Backslashes and quotes are left as they are.
class TAGCORE_API PrintableText {
public:
    static RWCString Escape(const char* text, size_t length);
    static RWCString Escape(const RWCString& text) { return Escape(text.data(), text.length()); }
    // True when Escape would return the text unchanged.
    static bool IsPrintable(const char* text, size_t length);
};
