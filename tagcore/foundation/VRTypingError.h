#pragma once

#include "tagcore/foundation/TagcoreException.h"

// A value type asked for that does not fit the dictionary's type of the element.
class TAGCORE_API VRTypingError : public TagcoreException {
public:
    // dictionaryType: the two letters of the value representation, the first in the high byte.
    VRTypingError(const char* where, unsigned short group, unsigned short element, const RWCString& passedTypeName,
                  unsigned short dictionaryType);

    ExceptionBase* Clone() const override;
    const char* GetType() const override;
};
