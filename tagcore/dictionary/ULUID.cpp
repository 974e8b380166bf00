/*
 * Holds a UID with its exact text length, for fields that carry no pad byte in their length. Text
 * from elements, strings and UIDs passes through the shared Assign, which sets buffer and size
 * together. The dictionary starts as the default and changes only through the dictionary methods,
 * not through assignment.
 */
#include "tagcore/dictionary/ULUID.h"

#include <cstring>

#include "tagcore/dictionary/MUIDDictionary.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dictionary/UIDText.h"

// The value and dictionary rules are UIDText's, shared with UID; a ULUID's size is its text length.
// Reading from the upper layer (Read) is defined with the network's fields.

ULUID::ULUID() : itsSize(0), itsValue{}, itsDictionary(&MUIDDictionary::itsDefaultUIDDictionary), itsOwnsDictionary(0) {}

ULUID::ULUID(const VR& element) : ULUID() { Set(element); }

// Copies buffer and size directly, since the other object's text has already been checked. The
// dictionary stays the default even when the other object uses its own.
ULUID::ULUID(const ULUID& other) : ULUID() {
    UIDText::Copy(itsValue, other.itsValue);
    itsSize = other.itsSize;
}

// Measures the text again instead of taking the UID's size, which may include a pad byte: "1.2"
// arrives with size 4 and gets size 3.
ULUID::ULUID(const UID& other) : ULUID() { Set(static_cast<const char*>(other), -1); }

ULUID::ULUID(const RWCString& text) : ULUID() { Set(text.data(), -1); }

ULUID::ULUID(const char* text, int length) : ULUID() { Set(text, length); }

// Frees the dictionary only if this object loaded it; a referenced one is left to its owner.
ULUID::~ULUID() { UnsetDictionary(); }

ULUID& ULUID::operator=(const VR& element) {
    Set(element);
    return *this;
}

ULUID& ULUID::operator=(const UID& other) {
    Set(other);
    return *this;
}

ULUID& ULUID::operator=(const ULUID& other) {
    Set(other);
    return *this;
}

void ULUID::Set(const char* text, int length) { itsSize = UIDText::Assign(itsValue, text, length); }

void ULUID::Set(const VR& element) { itsSize = UIDText::Assign(itsValue, element); }

void ULUID::Set(const UID& other) { Set(static_cast<const char*>(other), -1); }

void ULUID::Set(const ULUID& other) {
    // Needed because Assign clears the destination before reading the source; setting an object
    // from itself would lose the text.
    if (&other == this)
        return;
    Set(other.itsValue, -1);
}

void ULUID::SetLength(unsigned length) { itsSize = UIDText::Cut(itsValue, length); }

int ULUID::operator==(const char* text) const { return UIDText::Equal(itsValue, text); }

int ULUID::operator==(const ULUID& other) const {
    // Sizes are exact here, so "1.2" and "1.23" already differ by size, 3 against 4, before any
    // bytes are compared.
    return itsSize == other.itsSize && std::memcmp(itsValue, other.itsValue, itsSize) == 0;
}

// Compares up to the terminator, so the UID's rounded size does not matter.
int ULUID::operator==(const UID& other) const { return UIDText::Equal(itsValue, other); }

int ULUID::SetUIDDictionary(const RWCString& fileName) {
    return UIDText::LoadDictionary(itsDictionary, itsOwnsDictionary, fileName);
}

// Drops an owned dictionary first, then keeps just the address of the new one, which must stay
// alive while it is referred to.
int ULUID::SetUIDDictionary(const MUIDDictionary& dictionary) {
    return UIDText::ReferToDictionary(itsDictionary, itsOwnsDictionary, dictionary);
}

void ULUID::UnsetDictionary() { UIDText::UnsetDictionary(itsDictionary, itsOwnsDictionary); }
