#pragma once

#include "tagcore/foundation/TagcoreException.h"

// An element's value buffer has the wrong length.
class TAGCORE_API VRBufferLengthError : public TagcoreException {
public:
    explicit VRBufferLengthError(const char* message);

    ExceptionBase* Clone() const override;
    const char* GetType() const override;
};
