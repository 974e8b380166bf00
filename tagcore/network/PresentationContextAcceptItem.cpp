/*
 * Encodes and decodes the answer to one proposed presentation context: its ID, a result code and a
 * transfer-syntax sub-item. Write recomputes the lengths through Size before sending the fields in
 * wire order, while ReadDynamic parses what follows the item type byte and checks the declared
 * length against the bytes really used.
 */
#include "tagcore/network/PresentationContextAcceptItem.h"

#include "tagcore/network/PDUCodec.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"

// The result starts as a rejection, and the other constructors keep it, so a context counts as
// accepted only once the result is set explicitly.
PresentationContextAcceptItem::PresentationContextAcceptItem()
    : itsItemType(itsType), itsReserved(0), itsItemLength(0), itsPresentationContextID(0), itsReserved2(0),
      itsResult(ProviderNoReason), itsReserved4(0) {}

PresentationContextAcceptItem::PresentationContextAcceptItem(const TransferSyntaxItem& transferSyntax)
    : PresentationContextAcceptItem() {
    itsTransferSyntax = transferSyntax;
}

PresentationContextAcceptItem::PresentationContextAcceptItem(const TransferSyntaxItem& transferSyntax,
                                                             unsigned char id)
    : PresentationContextAcceptItem(transferSyntax) {
    itsPresentationContextID = id;
}

const char* PresentationContextAcceptItem::ResultToString(unsigned char result) {
    switch (result) {
    case Accepted:
        return "Accepted";
    case UserRejected:
        return "Rejected (User Rejected)";
    case ProviderNoReason:
        return "Rejected (Provider No-Reason)";
    case AbstractSyntaxNotSupported:
        return "Rejected (Provider Abstract-Syntax-Not-Supported)";
    case TransferSyntaxesNotSupported:
        return "Rejected (Provider Transfer-Syntaxes-Not-Supported)";
    default:
        return "Invalid Result Code";
    }
}

// Reserved bytes are ignored, but the stored item length counts. It is filled by Size or by
// reading, so both items should have been through one of these before they are compared.
int PresentationContextAcceptItem::operator==(const PresentationContextAcceptItem& other) const {
    return itsItemLength == other.itsItemLength &&
           itsPresentationContextID == other.itsPresentationContextID && itsResult == other.itsResult &&
           itsTransferSyntax == other.itsTransferSyntax;
}

// The item length covers the four fixed bytes from the context ID on plus the sub-item; the total
// adds type, reserved byte and the 2-byte length. A 21-byte sub-item gives 25 and 29.
unsigned short PresentationContextAcceptItem::Size() {
    itsItemLength = static_cast<unsigned short>(4 + itsTransferSyntax.Size());
    return static_cast<unsigned short>(itsItemLength + 4);
}

int PresentationContextAcceptItem::Write(PDUOutputStream& stream) {
    // Called for its side effect: it refreshes the item length written below.
    Size();
    stream.DULWrite(itsItemType);
    stream.DULWrite(itsReserved);
    stream.DULWrite(itsItemLength);
    stream.DULWrite(itsPresentationContextID);
    stream.DULWrite(itsReserved2);
    stream.DULWrite(itsResult);
    stream.DULWrite(itsReserved4);
    // Also a rejected context carries its (possibly empty) transfer-syntax sub-item.
    return itsTransferSyntax.Write(stream);
}

int PresentationContextAcceptItem::Read(PDUInputStream& stream, unsigned& count) {
    return PDUCodec::ReadItem(*this, itsItemType, stream, count, "PresentationContextAcceptItem::Read: ",
                              PDUCodec::TypeText::Hex);
}

// Expects the type byte to be consumed already. On success count holds the bytes read after it.
int PresentationContextAcceptItem::ReadDynamic(PDUInputStream& stream, unsigned& count) {
    const char* const badLength = "PresentationContextAcceptItem::ReadDynamic: invalid item length";
    unsigned char reserved = 0;
    unsigned short length = 0;
    if (stream.DULRead(reserved) != 1 || stream.DULRead(length) != 2)
        PDUCodec::Fail("PresentationContextAcceptItem::ReadDynamic: EOF while reading Reserved1 or Length",
                       TCEndOfFile);
    itsReserved = reserved;
    itsItemLength = length;
    if (length < 4)
        PDUCodec::Fail("PresentationContextAcceptItem::ReadDynamic: Length smaller than required items",
                       TCEndOfFile);
    if (length > stream.GetAvailableLength())
        PDUCodec::Fail(badLength, TCItemLengthMismatch);
    PDUInputStream::ItemBound bound(stream, length);

    if (stream.DULRead(itsPresentationContextID) != 1 || stream.DULRead(itsReserved2) != 1 ||
        stream.DULRead(itsResult) != 1 || stream.DULRead(itsReserved4) != 1)
        PDUCodec::Fail(
            "PresentationContextAcceptItem::ReadDynamic: EOF while reading PCID, Reserved2, Result, or "
            "Reserved4",
            TCEndOfFile);

    // Reset so that a reused item does not keep an earlier transfer syntax when this one arrives
    // without a sub-item.
    itsTransferSyntax = TransferSyntaxItem();
    unsigned subCount = 0;
    // A length of 4 means no sub-item follows. That is tolerated for a rejected context, but an
    // accepted one must name its transfer syntax.
    if (itsResult == Accepted && length == 4)
        PDUCodec::Fail("PresentationContextAcceptItem::ReadDynamic: TransferSyntax sub-item was not sent",
                       TCEndOfFile);
    if (length > 4) {
        if (!itsTransferSyntax.Read(stream, subCount))
            PDUCodec::Fail(
                "PresentationContextAcceptItem::ReadDynamic: EOF while reading TransferSyntax sub-item",
                TCEndOfFile);
    }
    // The sub-item must fill the item exactly: length 30 with a 21-byte sub-item fails, as 25
    // bytes were used. Without a sub-item the count stays 0 and 4 matches.
    if (static_cast<unsigned>(length) != subCount + 4)
        PDUCodec::Fail(badLength, TCItemLengthMismatch);
    // The 7 is the reserved byte, the 2-byte length and the four fixed bytes. A 21-byte sub-item
    // gives 28, one less than Size because the type byte is not included.
    count = subCount + 7;
    return 1;
}
