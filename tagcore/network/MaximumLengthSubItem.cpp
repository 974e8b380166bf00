/*
 * Encodes and decodes a sub-item whose body is a single four-byte number. Its length field is
 * therefore fixed at 4 when writing, while a read keeps what the peer sent and rejects anything
 * else after taking the value. The number itself is passed through without a range check.
 */
#include "tagcore/network/MaximumLengthSubItem.h"

#include "tagcore/network/PDUCodec.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"

MaximumLengthSubItem::MaximumLengthSubItem()
    : itsItemType(itsType), itsReserved(0), itsItemLength(4), itsMaximumLength(0) {}

MaximumLengthSubItem::MaximumLengthSubItem(unsigned maximumLength) : MaximumLengthSubItem() {
    itsMaximumLength = maximumLength;
}

// The item type is left out because each constructor sets it to the same constant or copies it
// from an item that has it.
MaximumLengthSubItem& MaximumLengthSubItem::operator=(const MaximumLengthSubItem& other) {
    itsReserved = other.itsReserved;
    itsItemLength = other.itsItemLength;
    itsMaximumLength = other.itsMaximumLength;
    return *this;
}

int MaximumLengthSubItem::operator==(const MaximumLengthSubItem& other) const {
    return itsItemType == other.itsItemType && itsItemLength == other.itsItemLength &&
           itsMaximumLength == other.itsMaximumLength;
}

// The total of 8 is the type byte, the reserved byte, two length bytes and four value bytes.
unsigned MaximumLengthSubItem::Size() {
    itsItemLength = 4;
    return 8;
}

int MaximumLengthSubItem::Write(PDUOutputStream& stream) {
    // Puts the length back to 4, which matters when an earlier read stored another value before
    // failing.
    Size();
    stream.DULWrite(itsItemType);
    stream.DULWrite(itsReserved);
    stream.DULWrite(itsItemLength);
    stream.DULWrite(itsMaximumLength);
    return 1;
}

int MaximumLengthSubItem::Read(PDUInputStream& stream, unsigned& count) {
    return PDUCodec::ReadItem(*this, itsItemType, stream, count, "MaximumLengthSubItem::Read: ",
                              PDUCodec::TypeText::Hex);
}

// Starts after the item type byte. The fields are read into locals, so a premature end of the
// stream leaves the object as it was.
int MaximumLengthSubItem::ReadDynamic(PDUInputStream& stream, unsigned& count) {
    unsigned char reserved = 0;
    unsigned short length = 0;
    unsigned value = 0;
    // The value is read whatever the length field says, but never past the enclosing item.
    if (stream.DULRead(reserved) != 1 || stream.DULRead(length) != 2 || stream.DULRead(value) != 4)
        PDUCodec::Fail("MaximumLengthSubItem::ReadDynamic: EOF while reading body", TCEndOfFile);
    itsReserved = reserved;
    itsItemLength = length;
    itsMaximumLength = value;
    // One reserved byte, two length bytes and four value bytes. Count and fields are set before
    // the length check, so they show what was read even when that check fails.
    count = 7;
    if (length != 4)
        PDUCodec::Fail("MaximumLengthSubItem::ReadDynamic: invalid item length", TCItemLengthMismatch);
    return 1;
}
