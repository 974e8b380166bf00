#pragma once

#include "tagcore/foundation/TagcoreException.h"

// A run-time failure of the toolkit.
class TAGCORE_API TCRuntimeException : public TagcoreException {
public:
    explicit TCRuntimeException(const char* message);

    ExceptionBase* Clone() const override;
    const char* GetType() const override;
};
