/*
 * Holds an AE title as a fixed field of 16 characters, padded with blanks and followed by a NUL,
 * so the same bytes serve as the network field and as a C string. The other constructors, the
 * assignments and Read all end in Set, which keeps that form. Comparison and IsNull rely on it
 * when they look at all 16 bytes.
 */
#include "tagcore/network/AETitle.h"

#include <cstring>

#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"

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
    // Built in a local buffer first, so title may point into itsTitle itself. Leading blanks are
    // dropped, text past 16 characters is cut and null gives an all-blank title.
    char buffer[16];
    std::memset(buffer, ' ', sizeof buffer);
    if (title) {
        while (*title == ' ')
            ++title;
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
    // The temporary pads the text the same way, so "AB" equals a stored "AB" with 14 blanks.
    return *this == AETitle(title);
}

int AETitle::Read(PDUInputStream& stream) {
    // The extra byte holds the NUL that stops Set: it skips leading blanks before it counts 16
    // characters, so it could otherwise run past the field.
    unsigned char field[17];
    // Blank until the whole field has arrived, also when the stream throws half-way.
    Set(static_cast<const char*>(nullptr));
    unsigned got = stream.Read(field, 16);
    if (got != 16)
        return 0;
    field[16] = '\0';
    Set(reinterpret_cast<const char*>(field));
    return 1;
}

int AETitle::Write(PDUOutputStream& stream) const {
    stream.Write(reinterpret_cast<const unsigned char*>(itsTitle), 16);
    return 1;
}


const RWCString& AETitle::GetDefaultAETitle() { return itsDefaultAETitle; }

void AETitle::SetDefaultAETitle(const RWCString& title) { itsDefaultAETitle = title; }
