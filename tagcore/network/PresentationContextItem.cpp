/*
 * Builds, copies, compares, encodes and decodes one proposed presentation context. The transfer
 * syntaxes are heap copies owned by the object, so assignment and decoding clear the old ones
 * before adding new ones. The length field is stored state: Size() and ReadDynamic() set it and
 * assignment copies it, but adding or replacing a sub-item leaves it as it was. Write() therefore
 * recomputes it before the first byte goes out.
 */
#include "tagcore/network/PresentationContextItem.h"

#include <memory>

#include "tagcore/network/PDUCodec.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"

PresentationContextItem::PresentationContextItem()
    : itsItemType(itsType), itsReserved(0), itsItemLength(0),
      itsPresentationContextID(0), itsReserved2{0, 0, 0} {}

PresentationContextItem::PresentationContextItem(const AbstractSyntaxSubItem& abstractSyntax,
                                                 const TransferSyntaxItem& transferSyntax)
    : PresentationContextItem() {
    itsAbstractSyntax = abstractSyntax;
    AddTransferSyntax(transferSyntax);
}

// The delegated constructor has finished before the assignment runs, so if a copy throws, the
// destructor still frees the transfer syntaxes already taken.
PresentationContextItem::PresentationContextItem(const PresentationContextItem& other)
    : PresentationContextItem() {
    *this = other;
}

PresentationContextItem& PresentationContextItem::operator=(const PresentationContextItem& other) {
    // Self-assignment must stop here, because ClearTransferSyntaxes() below would delete the very
    // items the loop then copies.
    if (this == &other)
        return *this;
    itsReserved = other.itsReserved;
    itsItemLength = other.itsItemLength;
    itsPresentationContextID = other.itsPresentationContextID;
    for (int i = 0; i < 3; ++i)
        itsReserved2[i] = other.itsReserved2[i];
    itsAbstractSyntax = other.itsAbstractSyntax;
    ClearTransferSyntaxes();
    for (const TransferSyntaxItem* item : other.itsTransferSyntaxes)
        AddTransferSyntax(*item);
    return *this;
}

PresentationContextItem::~PresentationContextItem() {
    ClearTransferSyntaxes();
}

void PresentationContextItem::ClearTransferSyntaxes() {
    itsTransferSyntaxes.clearAndDestroy();
}

void PresentationContextItem::SetAbstractSyntax(const RWCString& uid) {
    itsAbstractSyntax.Set(uid);
}

void PresentationContextItem::SetAbstractSyntax(const ULUID& uid) {
    itsAbstractSyntax.Set(uid);
}

void PresentationContextItem::SetAbstractSyntax(const AbstractSyntaxSubItem& abstractSyntax) {
    itsAbstractSyntax = abstractSyntax;
}

void PresentationContextItem::AddTransferSyntax(const RWCString& uid) {
    AddTransferSyntax(TransferSyntaxItem(uid));
}

void PresentationContextItem::AddTransferSyntax(const TransferSyntaxItem& transferSyntax) {
    // The unique_ptr frees the copy if append() throws; ownership passes to the vector only once
    // the pointer is stored.
    std::unique_ptr<TransferSyntaxItem> copy(new TransferSyntaxItem(transferSyntax));
    itsTransferSyntaxes.append(copy.get());
    copy.release();
}

int PresentationContextItem::operator==(const PresentationContextItem& other) const {
    return itsItemType == other.itsItemType && itsItemLength == other.itsItemLength &&
           itsPresentationContextID == other.itsPresentationContextID &&
           itsAbstractSyntax == other.itsAbstractSyntax;
}

unsigned long PresentationContextItem::EncodedLength() const {
    // Counts what follows the length field: 4 bytes for the ID and its three reserved bytes, then
    // a 4-byte header before each UID. With a 17-byte abstract syntax and one 17-byte transfer
    // syntax that is 4 + 4 + 17 + 4 + 17 = 46, and Size() returns 50. The abstract syntax's stored
    // length is used, so its own Size() must have run first.
    unsigned long length = 4 + 4 + itsAbstractSyntax.GetItemLength();
    for (const TransferSyntaxItem* item : itsTransferSyntaxes)
        length += 4 + item->GetUID().GetSize();
    return length;
}

unsigned short PresentationContextItem::Size() {
    itsAbstractSyntax.Size();
    for (TransferSyntaxItem* item : itsTransferSyntaxes)
        item->Size();
    itsItemLength = static_cast<unsigned short>(EncodedLength());
    return static_cast<unsigned short>(itsItemLength + 4);
}

int PresentationContextItem::Write(PDUOutputStream& stream) {
    // Nothing is appended for an item that cannot be encoded whole.
    if (itsTransferSyntaxes.isEmpty())
        return 0;
    itsAbstractSyntax.Size();
    // Tested on the unsigned long total, since the cast in Size() keeps just the low 16 bits.
    if (EncodedLength() > 0xFFFF)
        return 0;
    Size();
    stream.DULWrite(itsItemType);
    stream.DULWrite(itsReserved);
    stream.DULWrite(itsItemLength);
    stream.DULWrite(itsPresentationContextID);
    stream.Write(itsReserved2, 3);
    if (!itsAbstractSyntax.Write(stream))
        return 0;
    for (TransferSyntaxItem* item : itsTransferSyntaxes)
        if (!item->Write(stream))
            return 0;
    return 1;
}

int PresentationContextItem::Read(PDUInputStream& stream, unsigned& count) {
    return PDUCodec::ReadItem(*this, itsItemType, stream, count, "PresentationContextItem::Read: ",
                              PDUCodec::TypeText::Decimal);
}

// Starts behind the item type byte, which is therefore not part of count.
int PresentationContextItem::ReadDynamic(PDUInputStream& stream, unsigned& count) {
    const char* const shortBody = "PresentationContextItem::ReadDynamic: EOF while reading body";
    const char* const badLength = "PresentationContextItem::ReadDynamic: invalid item length";
    unsigned char reserved = 0;
    unsigned short length = 0;
    if (stream.DULRead(reserved) != 1 || stream.DULRead(length) != 2)
        PDUCodec::Fail(shortBody, TCEndOfFile);
    itsReserved = reserved;
    itsItemLength = length;
    // The fixed fields must fit, and the item must lie inside what is left of the PDU.
    if (length < 4 || length > stream.GetAvailableLength())
        PDUCodec::Fail(badLength, TCItemLengthMismatch);
    // The length counts from here, so the bound is set up before the ID is read and stays in scope
    // for all sub-items.
    PDUInputStream::ItemBound bound(stream, length);

    if (stream.DULRead(itsPresentationContextID) != 1 || stream.Read(itsReserved2, 3) != 3)
        PDUCodec::Fail(shortBody, TCEndOfFile);

    unsigned abstractCount = 0;
    itsAbstractSyntax.Read(stream, abstractCount);
    // The 7 bytes are one reserved, two of length, the ID and three reserved.
    long long consumed = 7 + static_cast<long long>(abstractCount);

    ClearTransferSyntaxes();
    // What the ID block and the abstract syntax leave belongs to transfer syntaxes. With length 46
    // and a 21-byte abstract item, 21 bytes are left: one item with a 17-byte UID.
    long long left = static_cast<long long>(length) - 4 - abstractCount;
    while (left > 0) {
        // Not even a sub-item header fits into what the length leaves.
        if (left < 4)
            PDUCodec::Fail(badLength, TCItemLengthMismatch);
        std::unique_ptr<TransferSyntaxItem> item(new TransferSyntaxItem());
        unsigned itemCount = 0;
        if (!item->Read(stream, itemCount))
            PDUCodec::Fail("PresentationContextItem::ReadDynamic: EOF while reading transfer syntax item",
                           TCEndOfFile);
        itsTransferSyntaxes.append(item.get());
        item.release();
        left -= itemCount;
        consumed += itemCount;
    }
    // The first reserved byte and the two length bytes lie outside the length, hence the 3: in
    // that example 7 + 21 + 21 = 49 = 46 + 3. An abstract item longer than the length allows makes
    // left negative, skips the loop and is caught here.
    if (consumed != static_cast<long long>(length) + 3)
        PDUCodec::Fail(badLength, TCItemLengthMismatch);
    count = static_cast<unsigned>(consumed);
    return 1;
}
