#pragma once

#include "tagcore/foundation/ExceptionBase.h"

// Base of the toolkit's exceptions; also thrown itself for run-time failures of no finer kind.
class TAGCORE_API TagcoreException : public ExceptionBase {
public:
    TagcoreException();
    explicit TagcoreException(const char* message);

    ExceptionBase* Clone() const override;
    const char* GetType() const override;
};
