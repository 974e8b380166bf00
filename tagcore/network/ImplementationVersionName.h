#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"

class PDUInputStream;
class PDUOutputStream;

// An implementation version name: at most 16 characters, kept as given. A name that is set is never
// empty: an empty or missing name is stored as one blank. Length 0 means no name at all.
class TAGCORE_API ImplementationVersionName {
public:
    ImplementationVersionName();
    ImplementationVersionName(const char* name);
    ImplementationVersionName(const ImplementationVersionName& other) = default;
    ImplementationVersionName& operator=(const ImplementationVersionName& other) = default;

    void Set(const char* name);
    void Set(const RWCString& name);
    void Set(const ImplementationVersionName& other) { *this = other; }

    operator const char*() const { return itsName; }
    unsigned GetSize() const { return itsLength; }

    // Equal lengths not above 16 and equal characters.
    int operator==(const ImplementationVersionName& other) const;
    int operator!=(const ImplementationVersionName& other) const { return !(*this == other); }
    // The text is normalised as by Set first.
    int operator==(const char* name) const;

    // Reads a name field of n bytes: above 16 fails with result 27 before anything is read; a short
    // read leaves one blank and fails with result 2. The bytes are cut at a NUL.
    int Read(PDUInputStream& stream, unsigned n);
    // The name's characters (nothing for no name); 1.
    int Write(PDUOutputStream& stream) const;

private:
    void Assign(const char* text, size_t length);

    unsigned itsLength;
    char itsName[17];
};
