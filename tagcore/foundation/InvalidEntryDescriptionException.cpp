/*
 * Assembles the whole message in the constructor and stores it through SetMessage, so Clone needs
 * nothing but the copy constructor.
 */
#include "tagcore/foundation/InvalidEntryDescriptionException.h"

#include <cstdio>

InvalidEntryDescriptionException::InvalidEntryDescriptionException(const char* message, const RWCString& fileName,
                                                                   int line) {
    RWCString text;
    if (line > 0) {
        char lineText[32];
        // The longest int has ten digits, so the text always fits in 32 characters.
        std::snprintf(lineText, sizeof lineText, ", line %d: ", line);
        text += lineText;
    }
    if (!fileName.isNull()) {
        text += "\"";
        text += fileName;
        text += "\"";
    }
    text += message;
    SetMessage(text.data());
}

ExceptionBase* InvalidEntryDescriptionException::Clone() const { return new InvalidEntryDescriptionException(*this); }

const char* InvalidEntryDescriptionException::GetType() const { return "InvalidEntryDescriptionException"; }
