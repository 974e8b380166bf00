/*
 * Holds, measures, writes and parses one role-selection sub-item of the association negotiation.
 * On the wire it is a type byte, a reserved byte, a two-byte item length, a two-byte UID length,
 * the UID text and one byte for each of the two roles. Writing first refreshes the stored length
 * from the UID, then sends the fields in that order. Reading enters through PDUCodec::ReadItem
 * with this item's type, while ReadDynamic parses what follows the type byte.
 */
#include "tagcore/network/SCPSCURoleSelectSubItem.h"

#include "tagcore/dictionary/UID.h"
#include "tagcore/network/PDUCodec.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"

SCPSCURoleSelectSubItem::SCPSCURoleSelectSubItem()
    : itsItemType(itsType), itsReserved(0), itsItemLength(4), itsSCURole(0), itsSCPRole(0) {}

SCPSCURoleSelectSubItem& SCPSCURoleSelectSubItem::operator=(const SCPSCURoleSelectSubItem& other) {
    if (this != &other) {
        itsReserved = other.itsReserved;
        itsItemLength = other.itsItemLength;
        itsUID = other.itsUID;
        itsSCURole = other.itsSCURole;
        itsSCPRole = other.itsSCPRole;
    }
    return *this;
}

void SCPSCURoleSelectSubItem::SetName(const ULUID& uid) {
    itsUID.Set(uid);
    // The 4 extra bytes are the two-byte UID length and the two role bytes, so a 17-character UID
    // gives an item length of 21.
    itsItemLength = static_cast<unsigned short>(itsUID.GetSize() + 4);
}

void SCPSCURoleSelectSubItem::SetName(const UID& uid) {
    itsUID.Set(uid);
    itsItemLength = static_cast<unsigned short>(itsUID.GetSize() + 4);
}

const char* SCPSCURoleSelectSubItem::RoleToString(unsigned char role) {
    return role == 0 ? "Not Proposed/Rejected" : "Proposed/Accepted";
}

int SCPSCURoleSelectSubItem::operator==(const SCPSCURoleSelectSubItem& other) const {
    return itsItemType == other.itsItemType && itsUID == other.itsUID;
}

unsigned SCPSCURoleSelectSubItem::Size() {
    itsItemLength = static_cast<unsigned short>(itsUID.GetSize() + 4);
    return itsItemLength + 4u;
}

int SCPSCURoleSelectSubItem::Write(PDUOutputStream& stream) {
    // The length goes out ahead of the body, so it is recomputed here and replaces whatever an
    // earlier read or assignment left.
    Size();
    stream.DULWrite(itsItemType);
    stream.DULWrite(itsReserved);
    stream.DULWrite(itsItemLength);
    const unsigned short uidLength = static_cast<unsigned short>(itsUID.GetSize());
    stream.DULWrite(uidLength);
    if (uidLength != 0)
        stream.Write(reinterpret_cast<const unsigned char*>(static_cast<const char*>(itsUID)), uidLength);
    stream.DULWrite(itsSCURole);
    stream.DULWrite(itsSCPRole);
    return 1;
}

int SCPSCURoleSelectSubItem::Read(PDUInputStream& stream, unsigned& count) {
    return PDUCodec::ReadItem(*this, itsItemType, stream, count, "SCPSCURoleSelectSubItem::Read: ",
                              PDUCodec::TypeText::Hex);
}

int SCPSCURoleSelectSubItem::ReadDynamic(PDUInputStream& stream, unsigned& count) {
    const char* const shortBody = "SCPSCURoleSelectSubItem::ReadDynamic: EOF while reading body";
    const char* const badLength = "SCPSCURoleSelectSubItem::ReadDynamic: invalid item length";
    unsigned char reserved = 0;
    unsigned short length = 0;
    if (stream.DULRead(reserved) != 1 || stream.DULRead(length) != 2)
        PDUCodec::Fail(shortBody, TCEndOfFile);
    itsReserved = reserved;
    itsItemLength = length;
    if (length > stream.GetAvailableLength())
        PDUCodec::Fail(badLength, TCItemLengthMismatch);
    PDUInputStream::ItemBound bound(stream, length);

    unsigned short uidLength = 0;
    // DICOM limits a UID to 64 characters, so a longer claim is refused before its text is read.
    if (stream.DULRead(uidLength) != 2 || uidLength > 64)
        PDUCodec::Fail(shortBody, TCEndOfFile);
    // The UID and the two role bytes must fill the item exactly.
    if (static_cast<unsigned>(length) != uidLength + 4u)
        PDUCodec::Fail(badLength, TCItemLengthMismatch);
    if (uidLength == 0)
        itsUID.Set("", -1);
    else if (!itsUID.Read(stream, uidLength))
        PDUCodec::Fail(shortBody, TCEndOfFile);
    if (stream.DULRead(itsSCURole) != 1 || stream.DULRead(itsSCPRole) != 1)
        PDUCodec::Fail(shortBody, TCEndOfFile);
    // Bytes consumed here, without the type byte: reserved 1, item length 2, UID length 2 and
    // roles 2 make the 7. A 17-character UID gives 24.
    count = uidLength + 7u;
    return 1;
}
