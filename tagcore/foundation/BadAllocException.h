#pragma once

#include "tagcore/foundation/TagcoreException.h"

// A value buffer could not be allocated; remembers how many bytes were asked for (0: not known).
class TAGCORE_API BadAllocException : public TagcoreException {
public:
    explicit BadAllocException(unsigned int requested = 0);
    BadAllocException(const BadAllocException& other) = default;
    BadAllocException& operator=(const BadAllocException& other);

    ExceptionBase* Clone() const override;
    const char* GetType() const override;

    unsigned int requested() const { return itsRequested; }

private:
    unsigned int itsRequested;
};
