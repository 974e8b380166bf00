#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"

class MUIDDictionary;
class PDUInputStream;
class ULUID;
class VR;

// A UID of at most 64 characters (digits and full stops) as a data element carries it: the size is
// the text length rounded up to even. A text that does not start with a digit or a full stop, an
// over-long length or a null text leave the UID empty; callers test IsNull().
// A UID refers to a UID dictionary (the process-wide default unless set); copies never take it.
class TAGCORE_API UID {
public:
    UID();
    explicit UID(const VR& element);
    UID(const UID& other);
    UID(const ULUID& other);
    UID(const RWCString& text);
    UID(const char* text, int length);
    ~UID();

    UID& operator=(const VR& element);
    UID& operator=(const UID& other);

    // length < 0: a NUL-terminated text; 0..64: exactly that many bytes (a trailing pad byte is dropped).
    void Set(const char* text, int length);
    void Set(const RWCString& text) { Set(text.data(), -1); }
    void Set(const VR& element);
    void Set(const UID& other);

    // Cuts the text at length (at most 64); the size is rounded up to even.
    void SetLength(unsigned length);
    unsigned GetSize() const { return itsSize; }
    int IsNull() const { return itsSize == 0; }

    operator const char*() const { return itsValue; }
    operator RWCString() const { return RWCString(itsValue); }

    int operator==(const char* text) const;
    int operator!=(const char* text) const { return !(*this == text); }
    int operator==(const RWCString& text) const { return *this == text.data(); }
    int operator!=(const RWCString& text) const { return !(*this == text.data()); }
    int operator==(const UID& other) const;
    int operator!=(const UID& other) const { return !(*this == other); }
    int operator==(const ULUID& other) const;
    int operator!=(const ULUID& other) const { return !(*this == other); }

    // Reads a UID field of an upper-layer item of the given length; 0 (and an empty UID) when the
    // length is above 64 or fewer bytes arrive. Defined with the network (tagcore/network/PDUFields.cpp).
    int Read(PDUInputStream& stream, unsigned length);

    // Loads a dictionary of its own from the file; 0 (and no dictionary) when the file cannot be read.
    int SetUIDDictionary(const RWCString& fileName);
    // Refers to the given dictionary without owning it; 1.
    int SetUIDDictionary(const MUIDDictionary& dictionary);
    // Deletes an owned dictionary; afterwards the UID refers to no dictionary.
    void UnsetDictionary();
    // The dictionary this UID refers to, or null.
    const MUIDDictionary* GetUIDDictionary() const { return itsDictionary; }

private:
    unsigned itsSize;
    char itsValue[65];
    const MUIDDictionary* itsDictionary;
    int itsOwnsDictionary;
};
