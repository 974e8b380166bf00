/*
 * Builds the message from the place, the private creator and the element number, or takes a
 * finished one; Clone copies the exception onto the heap with its own type.
 */
#include "tagcore/foundation/VRAttributeNotFoundException.h"

#include <cstdio>

VRAttributeNotFoundException::VRAttributeNotFoundException(const char* message) : TagcoreException(message) {}

VRAttributeNotFoundException::VRAttributeNotFoundException(const char* where, const RWCString& privateCreator,
                                                           unsigned short element) {
    char elementText[16];
    // Padded to four lowercase hex digits: 0x10 gives "0010".
    std::snprintf(elementText, sizeof elementText, "%04x", static_cast<unsigned>(element));
    RWCString text(where);
    text += ": Private Block: \"";
    text += privateCreator;
    text += "\", Element ";
    text += elementText;
    SetMessage(text.data());
}

ExceptionBase* VRAttributeNotFoundException::Clone() const { return new VRAttributeNotFoundException(*this); }

const char* VRAttributeNotFoundException::GetType() const { return "VRAttributeNotFoundException"; }
