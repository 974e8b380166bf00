#pragma once

#include "tagcore/foundation/TagcoreException.h"

// Thrown when an object cannot be built or must not be copied.
class TAGCORE_API ConstructorError : public TagcoreException {
public:
    explicit ConstructorError(const char* message);

    ExceptionBase* Clone() const override;
    const char* GetType() const override;
};
