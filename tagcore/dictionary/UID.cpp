/*
 * Holds a UID as zero-filled text plus an even size, and turns elements, upper-layer UIDs and
 * plain text into that form. The other constructors first run the default one, so the dictionary
 * pointer is set before the text is stored. Later assignments replace text and size and leave the
 * dictionary alone. Comparison with another UID relies on both size and zero fill.
 */
#include "tagcore/dictionary/UID.h"

#include <cstring>

#include "tagcore/dictionary/MUIDDictionary.h"
#include "tagcore/dictionary/UIDText.h"
#include "tagcore/dictionary/ULUID.h"
#include "tagcore/element/VR.h"

// The value and dictionary rules are UIDText's, shared with ULUID; a UID's size is its text length
// rounded up to even. Reading from the upper layer (Read) is defined with the network's fields.

namespace {
// Adds the lowest bit: 7 becomes 8 and 8 stays 8. Text lengths end at 64, so the size never passes
// 64.
unsigned RoundUp(unsigned n) { return n + (n & 1u); }
} // namespace

UID::UID() : itsSize(0), itsValue{}, itsDictionary(&MUIDDictionary::itsDefaultUIDDictionary), itsOwnsDictionary(0) {}

UID::UID(const VR& element) : UID() { Set(element); }

UID::UID(const UID& other) : UID() { Set(other); }

// Goes through the text because a ULUID's size is not rounded: "1.2" has size 3 there and 4 here.
UID::UID(const ULUID& other) : UID() { Set(static_cast<const char*>(other), -1); }

UID::UID(const RWCString& text) : UID() { Set(text.data(), -1); }

UID::UID(const char* text, int length) : UID() { Set(text, length); }

UID::~UID() { UnsetDictionary(); }

UID& UID::operator=(const VR& element) {
    Set(element);
    return *this;
}

UID& UID::operator=(const UID& other) {
    Set(other);
    return *this;
}

void UID::Set(const char* text, int length) { itsSize = RoundUp(UIDText::Assign(itsValue, text, length)); }

void UID::Set(const VR& element) { itsSize = RoundUp(UIDText::Assign(itsValue, element)); }

void UID::Set(const UID& other) {
    if (&other == this)
        return;
    UIDText::Copy(itsValue, other.itsValue);
    itsSize = other.itsSize;
}

// Cutting "1.2.840" at 5 leaves "1.2.8" with size 6.
void UID::SetLength(unsigned length) { itsSize = RoundUp(UIDText::Cut(itsValue, length)); }

int UID::operator==(const char* text) const { return UIDText::Equal(itsValue, text); }

// For odd lengths the compared bytes include the zero after the text. "1.2" and "1.23" both have
// size 4 and differ only in that fourth byte.
int UID::operator==(const UID& other) const {
    return itsSize == other.itsSize && std::memcmp(itsValue, other.itsValue, itsSize) == 0;
}

// Compares texts, since the two classes count the size of an odd-length text differently.
int UID::operator==(const ULUID& other) const { return UIDText::Equal(itsValue, other); }

int UID::SetUIDDictionary(const RWCString& fileName) {
    return UIDText::LoadDictionary(itsDictionary, itsOwnsDictionary, fileName);
}

// The dictionary must outlive this UID or its next dictionary change, since only its address is
// kept.
int UID::SetUIDDictionary(const MUIDDictionary& dictionary) {
    return UIDText::ReferToDictionary(itsDictionary, itsOwnsDictionary, dictionary);
}

void UID::UnsetDictionary() { UIDText::UnsetDictionary(itsDictionary, itsOwnsDictionary); }

// The element of a UID: its text padded with 0, type UI.
VR::VR(unsigned short group, unsigned short element, const UID& uid, TCEndian::EndianType endian,
       MemoryAllocater& allocater)
    : VR(group, element, endian, allocater) {
    // Takes the length from the text, not from GetSize(), which would count the pad byte: "1.2"
    // passes 3.
    const char* text = uid;
    SetUIDValue(text, static_cast<unsigned int>(std::strlen(text)));
}
