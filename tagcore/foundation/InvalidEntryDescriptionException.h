#pragma once

#include "tagcore/foundation/TagcoreException.h"

// A malformed line of a data, UID or private dictionary file.
class TAGCORE_API InvalidEntryDescriptionException : public TagcoreException {
public:
    // A non-empty file name is put in front of the message in double quotes; a line above 0 then
    // puts ", line <n>: " in front of the whole.
    InvalidEntryDescriptionException(const char* message, const RWCString& fileName, int line);

    ExceptionBase* Clone() const override;
    const char* GetType() const override;
};
