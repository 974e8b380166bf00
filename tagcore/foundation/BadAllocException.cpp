/*
 * Reports a failed allocation with a message built once, in the constructor, from the requested
 * byte count; a count of 0 selects the wording for an unknown size.
 */
#include "tagcore/foundation/BadAllocException.h"

#include <cstdio>

BadAllocException::BadAllocException(unsigned int requested) : itsRequested(requested) {
    // The longest text is the unspecified one with 55 characters, and a ten-digit count gives 54,
    // so both fit with the terminator.
    char text[64];
    if (requested == 0)
        std::snprintf(text, sizeof text, "Memory allocation (Unspecified bytes requested) failed.");
    else
        std::snprintf(text, sizeof text, "Memory allocation (%u bytes requested) failed.", requested);
    SetMessage(text);
}

BadAllocException& BadAllocException::operator=(const BadAllocException& other) {
    // Read the count first: other may be the nested exception that the base assignment frees.
    const unsigned int requested = other.itsRequested;
    TagcoreException::operator=(other);
    itsRequested = requested;
    return *this;
}

ExceptionBase* BadAllocException::Clone() const { return new BadAllocException(*this); }

const char* BadAllocException::GetType() const { return "BadAllocException"; }
