#pragma once

#include "tagcore/foundation/TagcoreException.h"

// A value-type code that the dictionary does not know.
class TAGCORE_API InvalidValueTypeException : public TagcoreException {
public:
    // The file name may be null; when given, it and the line lead the message.
    InvalidValueTypeException(unsigned long typeCode, const char* fileName, int line);

    ExceptionBase* Clone() const override;
    const char* GetType() const override;
};
