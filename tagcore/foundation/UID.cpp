/*
 * Keeps a UID as text in a 65-byte buffer that stays NUL-terminated, with a size rounded up to
 * even. Text, elements and ULUIDs go through UIDText::Assign, which leaves the value empty when it
 * refuses the input; another UID is copied as it stands. The dictionary is separate state: it
 * starts as the shared default, and setting a value never touches it.
 */
#include "tagcore/foundation/UID.h"

#include <cstring>

#include "tagcore/datamodel/VR.h"
#include "tagcore/foundation/MUIDDictionary.h"
#include "tagcore/foundation/UIDText.h"
#include "tagcore/foundation/ULUID.h"
#include "tagcore/network/PDUInputStream.h"

namespace {
// An odd length gains one and an even one stays: 19 gives 20 and 64 gives 64, so rounding never
// passes the limit of 64.
unsigned RoundUp(unsigned n) { return n + (n & 1u); }
} // namespace

UID::UID() : itsSize(0), itsValue{}, itsDictionary(&MUIDDictionary::itsDefaultUIDDictionary), itsOwnsDictionary(0) {}

UID::UID(const VR& element) : UID() { Set(element); }

// Takes only the text and size; the copy starts on the default dictionary, so one that other owns
// is not deleted twice.
UID::UID(const UID& other) : UID() {
    std::memcpy(itsValue, other.itsValue, 65);
    itsValue[64] = '\0';
    itsSize = other.itsSize;
}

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

void UID::Set(const VR& element) {
    unsigned length = element.GetLength();
    if (!element.GetData() || length > 64) {
        Set(nullptr, 0);
        return;
    }
    Set(reinterpret_cast<const char*>(element.GetData()), static_cast<int>(length));
}

void UID::Set(const UID& other) {
    if (&other == this)
        return;
    std::memcpy(itsValue, other.itsValue, 65);
    itsValue[64] = '\0';
    itsSize = other.itsSize;
}

void UID::SetLength(unsigned length) {
    if (length > 64)
        length = 64;
    // Length 7 zeroes bytes 7 to 64 and gives size 8, with byte 7 as the pad.
    std::memset(itsValue + length, 0, 65 - length);
    itsSize = RoundUp(length);
}

int UID::operator==(const char* text) const { return text != nullptr && std::strcmp(itsValue, text) == 0; }

int UID::operator==(const UID& other) const {
    return itsSize == other.itsSize && std::memcmp(itsValue, other.itsValue, itsSize) == 0;
}

// Compared as strings because a ULUID's size is not rounded: 19 characters are size 20 here and 19
// there.
int UID::operator==(const ULUID& other) const { return std::strcmp(itsValue, static_cast<const char*>(other)) == 0; }

int UID::Read(PDUInputStream& stream, unsigned length) {
    if (!UIDText::Read(itsValue, stream, length)) {
        itsSize = 0;
        return 0;
    }
    itsSize = RoundUp(length);
    return 1;
}

int UID::SetUIDDictionary(const RWCString& fileName) {
    UnsetDictionary();
    MUIDDictionary* dictionary = new MUIDDictionary();
    itsDictionary = dictionary;
    itsOwnsDictionary = 1;
    // Ownership is recorded before loading, so a failed load frees the new dictionary; the pointer
    // is then null, not back at the default.
    if (!dictionary->Load(fileName)) {
        UnsetDictionary();
        return 0;
    }
    return 1;
}

int UID::SetUIDDictionary(const MUIDDictionary& dictionary) {
    UnsetDictionary();
    itsDictionary = &dictionary;
    return 1;
}

void UID::UnsetDictionary() {
    if (itsOwnsDictionary)
        delete itsDictionary;
    itsDictionary = nullptr;
    itsOwnsDictionary = 0;
}

// The element of a UID: its text padded with 0, type UI.
VR::VR(unsigned short group, unsigned short element, const UID& uid, TCEndian::EndianType endian,
       MemoryAllocater& allocater)
    : VR(group, element, endian, allocater) {
    const char* text = uid;
    SetUIDValue(text, static_cast<unsigned int>(std::strlen(text)));
}
