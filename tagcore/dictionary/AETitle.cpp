/*
 * Keeps a title in a fixed 16-character, blank-padded buffer. The constructors and assignments
 * here lead to Set(const char*), which normalises the text, so equality can simply compare all 16
 * bytes.
 */
#include "tagcore/dictionary/AETitle.h"

#include <cstring>

// Reading and writing the title as a PDU field (Read, Write) is defined with the network's fields.


AETitle::AETitle() : itsLength(16) {
    std::memset(itsTitle, ' ', 16);
    itsTitle[16] = '\0';
}

AETitle::AETitle(const char* title) : AETitle() { Set(title); }

AETitle::AETitle(const RWCString& title) : AETitle() { Set(title.data()); }

AETitle::AETitle(const AETitle& other) : AETitle() { Set(other); }

AETitle& AETitle::operator=(const AETitle& other) {
    Set(other);
    return *this;
}

AETitle& AETitle::operator=(const char* title) {
    if (title != itsTitle)
        Set(title);
    return *this;
}

void AETitle::Set(const char* title) {
    // Built aside because the title may point into itsTitle itself, which padding in place would
    // wipe before it was read.
    char buffer[16];
    std::memset(buffer, ' ', sizeof buffer);
    if (title) {
        while (*title == ' ')
            ++title;
        // Leading blanks are already gone and don't count towards the 16: two blanks and "STORE"
        // become "STORE" and 11 blanks.
        for (int i = 0; i < 16 && title[i] != '\0'; ++i)
            buffer[i] = title[i];
    }
    std::memcpy(itsTitle, buffer, 16);
    itsTitle[16] = '\0';
    itsLength = 16;
}

void AETitle::Set(const AETitle& other) {
    if (&other == this)
        return;
    Set(other.itsTitle);
}

RWCString AETitle::GetTitle() const { return RWCString(itsTitle).strip(RWCString::both); }

int AETitle::IsNull() const {
    for (int i = 0; i < 16; ++i)
        if (itsTitle[i] != ' ')
            return 0;
    return 1;
}

int AETitle::operator==(const AETitle& other) const {
    return itsLength == other.itsLength && itsLength <= 16 &&
           std::memcmp(itsTitle, other.itsTitle, 16) == 0;
}

int AETitle::operator==(const char* title) const {
    if (!title)
        return 0;
    // The temporary pads the text the same way, so "STORE" and " STORE " both match a stored
    // "STORE". Case still matters.
    return *this == AETitle(title);
}

const RWCString& AETitle::GetDefaultAETitle() { return itsDefaultAETitle; }

void AETitle::SetDefaultAETitle(const RWCString& title) { itsDefaultAETitle = title; }
