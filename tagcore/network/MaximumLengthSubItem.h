#pragma once

#include "tagcore/foundation/TagcoreApi.h"

class PDUInputStream;
class PDUOutputStream;

// The largest PDU a party can receive (sub-item 0x51 of the user-information item); 0 means no limit.
class TAGCORE_API MaximumLengthSubItem {
public:
    static const unsigned char itsType = 0x51;

    MaximumLengthSubItem();
    explicit MaximumLengthSubItem(unsigned maximumLength);
    MaximumLengthSubItem(const MaximumLengthSubItem& other) = default;
    // Copies reserved byte, length and value; the item type stays.
    MaximumLengthSubItem& operator=(const MaximumLengthSubItem& other);

    void Set(unsigned maximumLength) { itsMaximumLength = maximumLength; }
    unsigned Get() const { return itsMaximumLength; }
    unsigned& GetMaximumLength() { return itsMaximumLength; }

    unsigned char GetItemType() const { return itsItemType; }
    unsigned char GetReserved() const { return itsReserved; }
    unsigned short GetItemLength() const { return itsItemLength; }

    // Item type, length field and value.
    int operator==(const MaximumLengthSubItem& other) const;
    int operator!=(const MaximumLengthSubItem& other) const { return !(*this == other); }

    // The length becomes 4; returns 8.
    unsigned Size();
    int Write(PDUOutputStream& stream);
    int Read(PDUInputStream& stream, unsigned& count);
    // Reserved byte, length and the 4-byte value are read (count 7); a length field other than 4
    // then fails with result 27.
    int ReadDynamic(PDUInputStream& stream, unsigned& count);

private:
    unsigned char itsItemType;
    unsigned char itsReserved;
    unsigned short itsItemLength;
    unsigned itsMaximumLength;
};
