#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"

class MUIDDictionary;
class PDUInputStream;
class UID;
class VR;

// A UID as the upper-layer items carry it: like UID, but its size is the exact text length.
class TAGCORE_API ULUID {
public:
    ULUID();
    explicit ULUID(const VR& element);
    ULUID(const ULUID& other);
    ULUID(const UID& other);
    ULUID(const RWCString& text);
    ULUID(const char* text, int length);
    ~ULUID();

    ULUID& operator=(const VR& element);
    ULUID& operator=(const UID& other);
    ULUID& operator=(const ULUID& other);

    void Set(const char* text, int length);
    void Set(const RWCString& text) { Set(text.data(), -1); }
    void Set(const VR& element);
    void Set(const UID& other);
    void Set(const ULUID& other);

    // Cuts the text at length (at most 64); the size becomes that length.
    void SetLength(unsigned length);
    unsigned GetSize() const { return itsSize; }
    int IsNull() const { return itsSize == 0; }

    operator const char*() const { return itsValue; }
    operator RWCString() const { return RWCString(itsValue); }

    int operator==(const char* text) const;
    int operator!=(const char* text) const { return !(*this == text); }
    int operator==(const RWCString& text) const { return *this == text.data(); }
    int operator!=(const RWCString& text) const { return !(*this == text.data()); }
    int operator==(const ULUID& other) const;
    int operator!=(const ULUID& other) const { return !(*this == other); }
    int operator==(const UID& other) const;
    int operator!=(const UID& other) const { return !(*this == other); }

    // As UID::Read; the size becomes the text length. Defined with the network (tagcore/network/PDUFields.cpp).
    int Read(PDUInputStream& stream, unsigned length);

    int SetUIDDictionary(const RWCString& fileName);
    int SetUIDDictionary(const MUIDDictionary& dictionary);
    void UnsetDictionary();
    const MUIDDictionary* GetUIDDictionary() const { return itsDictionary; }

private:
    unsigned itsSize;
    char itsValue[65];
    const MUIDDictionary* itsDictionary;
    int itsOwnsDictionary;
};
