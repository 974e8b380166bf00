#include "tagcore/foundation/BadAllocException.h"

#include <cstdio>

BadAllocException::BadAllocException(unsigned int requested) : itsRequested(requested) {
    char text[64];
    if (requested == 0)
        std::snprintf(text, sizeof text, "Memory allocation (Unspecified bytes requested) failed.");
    else
        std::snprintf(text, sizeof text, "Memory allocation (%u bytes requested) failed.", requested);
    SetMessage(text);
}

ExceptionBase* BadAllocException::Clone() const { return new BadAllocException(*this); }

const char* BadAllocException::GetType() const { return "BadAllocException"; }
