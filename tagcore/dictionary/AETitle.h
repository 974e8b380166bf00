#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"

class PDUInputStream;
class PDUOutputStream;

// An application entity title: always 16 characters, blank padded, NUL terminated.
// Leading blanks are dropped and anything beyond 16 characters is cut off.
class TAGCORE_API AETitle {
public:
    AETitle();
    AETitle(const char* title);
    AETitle(const RWCString& title);
    AETitle(const AETitle& other);
    AETitle& operator=(const AETitle& other);
    AETitle& operator=(const char* title);

    void Set(const char* title);
    void Set(const RWCString& title) { Set(title.data()); }
    void Set(const AETitle& other);

    // The title without its leading and trailing blanks.
    RWCString GetTitle() const;
    // The padded 16-character text.
    operator const char*() const { return itsTitle; }
    unsigned GetSize() const { return itsLength; }
    unsigned length() const { return itsLength; }
    // 1 when all 16 characters are blanks.
    int IsNull() const;

    int operator==(const AETitle& other) const;
    int operator!=(const AETitle& other) const { return !(*this == other); }
    // 0 for a null pointer; otherwise the text is normalised first.
    int operator==(const char* title) const;

    // The title as a PDU field, defined with the network (tagcore/network/PDUFields.cpp).
    // Reads a 16-byte title field of a PDU; 0 (and a blank title) when fewer bytes arrive.
    int Read(PDUInputStream& stream);
    // Writes the 16 characters; always 1.
    int Write(PDUOutputStream& stream) const;

    static const RWCString& GetDefaultAETitle();
    static void SetDefaultAETitle(const RWCString& title);

    // The process-wide default calling title; empty until set.
    static RWCString itsDefaultAETitle;

private:
    unsigned itsLength;
    char itsTitle[17];
};
