#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/dictionary/ULUID.h"
#include "tagcore/foundation/TagcoreApi.h"

class PDUInputStream;
class PDUOutputStream;

// The shape of the upper-layer items whose whole body is one UID (application context, abstract
// syntax, transfer syntax, implementation class UID): type, reserved byte, 2-byte length, then the
// UID's characters without padding. The concrete classes fix the type and their failure texts.
class TAGCORE_API ULUIDItem {
public:
    // The texts a class reports: no type byte, wrong type byte (prefix), body cut short.
    struct Texts {
        const char* typeMissing;
        const char* wrongTypePrefix;
        const char* bodyShort;
    };

    unsigned char GetItemType() const { return itsItemType; }
    unsigned char GetReserved() const { return itsReserved; }
    unsigned short GetItemLength() const { return itsItemLength; }

    // The length becomes the UID's length; returns the whole encoded size (length + 4).
    unsigned short Size();
    // Type, reserved byte, length and the UID's characters; 1.
    int Write(PDUOutputStream& stream);
    // Reads and checks the type byte (result 2 when none, 23 when wrong), then ReadDynamic; count
    // includes the type byte.
    int Read(PDUInputStream& stream, unsigned& count);
    // Everything after the type byte; count = item length + 3. A length above 64 or beyond what is left
    // of the enclosing item or PDU, or a short read, fails with result 2.
    int ReadDynamic(PDUInputStream& stream, unsigned& count);

protected:
    ULUIDItem(unsigned char itemType, const Texts& texts);
    ULUIDItem(unsigned char itemType, const Texts& texts, const ULUID& uid);
    ULUIDItem(unsigned char itemType, const Texts& texts, const RWCString& uid);
    ULUIDItem(const ULUIDItem& other) = default;
    // Copies reserved byte, length and UID; the item type stays.
    ULUIDItem& operator=(const ULUIDItem& other);
    ~ULUIDItem() = default;

    void SetText(const RWCString& text);
    void SetText(const ULUID& uid);
    // Item type, length field and UID.
    int SameItem(const ULUIDItem& other) const;

    unsigned char itsItemType;
    unsigned char itsReserved;
    unsigned short itsItemLength;
    ULUID itsUID;

private:
    const Texts* itsTexts;
};
