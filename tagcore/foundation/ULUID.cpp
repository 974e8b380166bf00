/*
 * Keeps a UID as NUL-terminated text of at most 64 characters and, unlike UID, does not round its
 * size up to even. The Set overloads work through UIDText::Assign, while the copy constructor
 * copies the buffer and Read fills it from the stream. A dictionary is owned only when this object
 * loaded it from a file.
 */
#include "tagcore/foundation/ULUID.h"

#include <cstring>

#include "tagcore/datamodel/VR.h"
#include "tagcore/foundation/MUIDDictionary.h"
#include "tagcore/foundation/UID.h"
#include "tagcore/foundation/UIDText.h"
#include "tagcore/network/PDUInputStream.h"

ULUID::ULUID() : itsSize(0), itsValue{}, itsDictionary(&MUIDDictionary::itsDefaultUIDDictionary), itsOwnsDictionary(0) {}

ULUID::ULUID(const VR& element) : ULUID() { Set(element); }

ULUID::ULUID(const ULUID& other) : ULUID() {
    std::memcpy(itsValue, other.itsValue, 65);
    itsValue[64] = '\0';
    itsSize = other.itsSize;
}

ULUID::ULUID(const UID& other) : ULUID() { Set(static_cast<const char*>(other), -1); }

ULUID::ULUID(const RWCString& text) : ULUID() { Set(text.data(), -1); }

ULUID::ULUID(const char* text, int length) : ULUID() { Set(text, length); }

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

void ULUID::Set(const VR& element) {
    unsigned length = element.GetLength();
    // A missing or over-long value empties the UID; cutting it to 64 characters would give a
    // different UID.
    if (!element.GetData() || length > 64) {
        Set(nullptr, 0);
        return;
    }
    Set(reinterpret_cast<const char*>(element.GetData()), static_cast<int>(length));
}

void ULUID::Set(const UID& other) { Set(static_cast<const char*>(other), -1); }

void ULUID::Set(const ULUID& other) {
    // Assign clears the buffer before it reads the source, so setting from itself would lose the
    // text.
    if (&other == this)
        return;
    Set(other.itsValue, -1);
}

void ULUID::SetLength(unsigned length) {
    if (length > 64)
        length = 64;
    std::memset(itsValue + length, 0, 65 - length);
    itsSize = length;
}

int ULUID::operator==(const char* text) const { return text != nullptr && std::strcmp(itsValue, text) == 0; }

int ULUID::operator==(const ULUID& other) const {
    return itsSize == other.itsSize && std::memcmp(itsValue, other.itsValue, itsSize) == 0;
}

int ULUID::operator==(const UID& other) const { return std::strcmp(itsValue, static_cast<const char*>(other)) == 0; }

int ULUID::Read(PDUInputStream& stream, unsigned length) {
    if (!UIDText::Read(itsValue, stream, length)) {
        itsSize = 0;
        return 0;
    }
    // A NUL pad is not counted: 20 bytes read with a NUL last give size 19, where UID::Read keeps
    // 20.
    itsSize = static_cast<unsigned>(std::strlen(itsValue));
    return 1;
}

int ULUID::SetUIDDictionary(const RWCString& fileName) {
    UnsetDictionary();
    MUIDDictionary* dictionary = new MUIDDictionary();
    itsDictionary = dictionary;
    itsOwnsDictionary = 1;
    if (!dictionary->Load(fileName)) {
        UnsetDictionary();
        return 0;
    }
    return 1;
}

int ULUID::SetUIDDictionary(const MUIDDictionary& dictionary) {
    // Frees an owned dictionary first; the new one is borrowed and must outlive its use here.
    UnsetDictionary();
    itsDictionary = &dictionary;
    return 1;
}

void ULUID::UnsetDictionary() {
    if (itsOwnsDictionary)
        delete itsDictionary;
    // Both fields are reset together, so a second call or the destructor deletes nothing.
    itsDictionary = nullptr;
    itsOwnsDictionary = 0;
}
