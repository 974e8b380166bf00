#pragma once

#include "tagcore/foundation/TagcoreException.h"

// A private attribute, named by its creator and element, that the dictionaries do not know.
class TAGCORE_API VRAttributeNotFoundException : public TagcoreException {
public:
    explicit VRAttributeNotFoundException(const char* message);
    // "<where>: Private Block: \"<creator>\", Element <eeee>"
    VRAttributeNotFoundException(const char* where, const RWCString& privateCreator, unsigned short element);

    ExceptionBase* Clone() const override;
    const char* GetType() const override;
};
