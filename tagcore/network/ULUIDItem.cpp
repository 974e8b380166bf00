/*
 * Encodes and decodes an item made of a four-byte header and one UID. Setting the UID or asking
 * for the size derives the length field from the UID, while reading takes it from the stream after
 * checking it. Read handles the type byte and leaves the rest to ReadDynamic, which also serves
 * callers that have already consumed that byte.
 */
#include "tagcore/network/ULUIDItem.h"

#include "tagcore/network/PDUCodec.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"

ULUIDItem::ULUIDItem(unsigned char itemType, const Texts& texts)
    : itsItemType(itemType), itsReserved(0), itsItemLength(0), itsTexts(&texts) {}

ULUIDItem::ULUIDItem(unsigned char itemType, const Texts& texts, const ULUID& uid)
    : ULUIDItem(itemType, texts) {
    SetText(uid);
}

ULUIDItem::ULUIDItem(unsigned char itemType, const Texts& texts, const RWCString& uid)
    : ULUIDItem(itemType, texts) {
    SetText(uid);
}

// The failure texts stay along with the item type, since both belong to the concrete class.
ULUIDItem& ULUIDItem::operator=(const ULUIDItem& other) {
    if (this != &other) {
        itsReserved = other.itsReserved;
        itsItemLength = other.itsItemLength;
        itsUID = other.itsUID;
    }
    return *this;
}

void ULUIDItem::SetText(const RWCString& text) {
    itsUID.Set(text);
    // The length comes from the UID as stored, not from the text passed in.
    itsItemLength = static_cast<unsigned short>(itsUID.GetSize());
}

void ULUIDItem::SetText(const ULUID& uid) {
    itsUID.Set(uid);
    itsItemLength = static_cast<unsigned short>(itsUID.GetSize());
}

int ULUIDItem::SameItem(const ULUIDItem& other) const {
    // The reserved byte is left out of the comparison.
    return itsItemType == other.itsItemType && itsItemLength == other.itsItemLength && itsUID == other.itsUID;
}

unsigned short ULUIDItem::Size() {
    itsItemLength = static_cast<unsigned short>(itsUID.GetSize());
    // The 4 covers type, reserved byte and the 2-byte length: a UID of 17 characters gives 21.
    return static_cast<unsigned short>(itsItemLength + 4);
}

int ULUIDItem::Write(PDUOutputStream& stream) {
    // Called for its side effect: the length field must match the UID before it is written.
    Size();
    stream.DULWrite(itsItemType);
    stream.DULWrite(itsReserved);
    stream.DULWrite(itsItemLength);
    if (itsItemLength != 0)
        stream.Write(reinterpret_cast<const unsigned char*>(static_cast<const char*>(itsUID)), itsItemLength);
    return 1;
}

int ULUIDItem::Read(PDUInputStream& stream, unsigned& count) {
    unsigned char type = 0;
    if (stream.DULRead(type) != 1)
        PDUCodec::Fail(itsTexts->typeMissing, TCEndOfFile);
    if (type != itsItemType)
        PDUCodec::FailWrongType(itsTexts->wrongTypePrefix, type, itsItemType, TCItemTypeMismatch);
    unsigned body = 0;
    ReadDynamic(stream, body);
    // For a 17-character UID ReadDynamic reports 20 and this makes it 21, the same as Size.
    count = body + 1;
    return 1;
}

int ULUIDItem::ReadDynamic(PDUInputStream& stream, unsigned& count) {
    unsigned char reserved = 0;
    unsigned short length = 0;
    // DULRead answers the number of bytes read, so the 2-byte length has to yield 2.
    if (stream.DULRead(reserved) != 1 || stream.DULRead(length) != 2)
        PDUCodec::Fail(itsTexts->bodyShort, TCEndOfFile);
    itsReserved = reserved;
    // The UID must lie inside the enclosing item and fit a UID at all.
    if (length > 64 || length > stream.GetAvailableLength()) {
        // Emptied before failing, so that a refused item does not keep the UID of an earlier read.
        itsUID.Set("", -1);
        PDUCodec::Fail(itsTexts->bodyShort, TCEndOfFile);
    }
    itsItemLength = length;
    if (length == 0)
        itsUID.Set("", -1);
    else if (!itsUID.Read(stream, length))
        PDUCodec::Fail(itsTexts->bodyShort, TCEndOfFile);
    count = length + 3u;
    return 1;
}
