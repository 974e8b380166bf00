#pragma once

#include "tagcore/foundation/TagcoreException.h"

// A UID type code that the UID dictionary does not know.
class TAGCORE_API InvalidUIDTypeException : public TagcoreException {
public:
    // The file name may be null; when given, it and the line lead the message.
    InvalidUIDTypeException(unsigned long typeCode, const char* fileName, int line);

    ExceptionBase* Clone() const override;
    const char* GetType() const override;
};
