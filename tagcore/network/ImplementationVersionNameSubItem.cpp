/*
 * Wraps a version name in a sub-item with a type byte, a reserved byte and a two-byte length. The
 * length field is derived from the name by Size, which the setters and Write call, whereas
 * ReadDynamic stores the length the peer sent. The name object itself enforces the limit of 16
 * characters.
 */
#include "tagcore/network/ImplementationVersionNameSubItem.h"

#include <algorithm>

#include "tagcore/network/PDUCodec.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"

ImplementationVersionNameSubItem::ImplementationVersionNameSubItem()
    : itsItemType(itsType), itsReserved(0), itsItemLength(0) {}

ImplementationVersionNameSubItem::ImplementationVersionNameSubItem(const ImplementationVersionName& name)
    : ImplementationVersionNameSubItem() {
    Set(name);
}

ImplementationVersionNameSubItem::ImplementationVersionNameSubItem(const RWCString& name)
    : ImplementationVersionNameSubItem() {
    itsName.Set(name);
    Size();
}

ImplementationVersionNameSubItem&
ImplementationVersionNameSubItem::operator=(const ImplementationVersionNameSubItem& other) {
    if (this != &other) {
        itsReserved = other.itsReserved;
        itsItemLength = other.itsItemLength;
        itsName = other.itsName;
    }
    return *this;
}

void ImplementationVersionNameSubItem::SetName(const char* name) {
    itsName.Set(name);
    Size();
}

void ImplementationVersionNameSubItem::Set(const ImplementationVersionName& name) {
    itsName = name;
    Size();
}

int ImplementationVersionNameSubItem::operator==(const ImplementationVersionNameSubItem& other) const {
    return itsItemType == other.itsItemType && itsItemLength == other.itsItemLength &&
           itsName == other.itsName;
}

unsigned ImplementationVersionNameSubItem::Size() {
    // The four bytes added below are type, reserved byte and length field: a name of 3 characters
    // gives an item length of 3 and a total of 7.
    itsItemLength = static_cast<unsigned short>(std::min(itsName.GetSize(), 16u));
    return itsItemLength + 4u;
}

int ImplementationVersionNameSubItem::Write(PDUOutputStream& stream) {
    // Brings the length field in line with the name before it goes out, since a preceding read may
    // have left the peer's value there.
    Size();
    stream.DULWrite(itsItemType);
    stream.DULWrite(itsReserved);
    stream.DULWrite(itsItemLength);
    if (itsItemLength != 0)
        itsName.Write(stream);
    return 1;
}

int ImplementationVersionNameSubItem::Read(PDUInputStream& stream, unsigned& count) {
    return PDUCodec::ReadItem(*this, itsItemType, stream, count, "ImplementationVersionNameSubItem::Read: ",
                              PDUCodec::TypeText::None);
}

// Expects the item type byte to be consumed already and starts at the reserved byte.
int ImplementationVersionNameSubItem::ReadDynamic(PDUInputStream& stream, unsigned& count) {
    unsigned char reserved = 0;
    unsigned short length = 0;
    // Read into locals first, so an item that ends within these three bytes leaves the stored
    // fields unchanged.
    if (stream.DULRead(reserved) != 1 || stream.DULRead(length) != 2)
        PDUCodec::Fail("ImplementationVersionNameSubItem::ReadDynamic: EOF while reading body", TCEndOfFile);
    itsReserved = reserved;
    itsItemLength = length;
    // A length above 16 makes the name's Read fail before it takes any bytes. A name padded with
    // NULs is cut: length 6 holding two characters and four NULs gives a name of 2, while the item
    // length stays 6 until Size runs.
    if (length > 0)
        itsName.Read(stream, length);
    // Counts the reserved byte, the two length bytes and the name, but not the type byte: a length
    // of 10 gives 13.
    count = length + 3u;
    return 1;
}
