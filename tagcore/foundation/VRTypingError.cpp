/*
 * Words a type mismatch from the passed type name, the dictionary's type and the element's tag,
 * and stores the text once it is complete.
 */
#include "tagcore/foundation/VRTypingError.h"

#include "tagcore/foundation/MAttributeTag.h"

VRTypingError::VRTypingError(const char* where, unsigned short group, unsigned short element,
                             const RWCString& passedTypeName, unsigned short dictionaryType) {
    RWCString text(where);
    text += ": Data type passed (";
    text += passedTypeName;
    text += " is incompatible with dictionary type ";
    // The high byte is the first letter: 0x5553 gives U, then S.
    text += static_cast<char>(dictionaryType >> 8);
    text += static_cast<char>(dictionaryType & 0xFF);
    text += " for element (";
    text += MAttributeTag(group, element).AsNumericString();
    text += ")";
    SetMessage(text.data());
}

ExceptionBase* VRTypingError::Clone() const { return new VRTypingError(*this); }

const char* VRTypingError::GetType() const { return "VRTypingError"; }
