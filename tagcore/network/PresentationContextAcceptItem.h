#pragma once

#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/network/TransferSyntaxItem.h"

class PDUInputStream;
class PDUOutputStream;

// The answer to one proposed presentation context in an A-ASSOCIATE-AC (item type 0x21): the ID, the
// result and the transfer syntax chosen (empty for a rejected context).
class TAGCORE_API PresentationContextAcceptItem {
public:
    static const unsigned char itsType = 0x21;

    enum Result {
        Accepted = 0,
        UserRejected = 1,
        ProviderNoReason = 2,
        AbstractSyntaxNotSupported = 3,
        TransferSyntaxesNotSupported = 4,
    };

    // All start with result 2.
    PresentationContextAcceptItem();
    explicit PresentationContextAcceptItem(const TransferSyntaxItem& transferSyntax);
    PresentationContextAcceptItem(const TransferSyntaxItem& transferSyntax, unsigned char id);
    PresentationContextAcceptItem(const PresentationContextAcceptItem& other) = default;
    PresentationContextAcceptItem& operator=(const PresentationContextAcceptItem& other) = default;

    void SetResult(unsigned char result) { itsResult = result; }
    unsigned char GetResult() const { return itsResult; }
    unsigned char& PresentationContextID() { return itsPresentationContextID; }
    unsigned char PresentationContextID() const { return itsPresentationContextID; }
    void SetPresentationContextID(unsigned char id) { itsPresentationContextID = id; }
    const TransferSyntaxItem& GetTransferSyntax() const { return itsTransferSyntax; }
    void SetTransferSyntax(const TransferSyntaxItem& transferSyntax) { itsTransferSyntax = transferSyntax; }

    unsigned char GetItemType() const { return itsItemType; }
    unsigned short GetItemLength() const { return itsItemLength; }

    // "Accepted", "Rejected (User Rejected)" ... or "Invalid Result Code".
    static const char* ResultToString(unsigned char result);

    // Length field, ID, result and transfer syntax.
    int operator==(const PresentationContextAcceptItem& other) const;
    int operator!=(const PresentationContextAcceptItem& other) const { return !(*this == other); }

    unsigned short Size();
    int Write(PDUOutputStream& stream);
    int Read(PDUInputStream& stream, unsigned& count);
    int ReadDynamic(PDUInputStream& stream, unsigned& count);

private:
    unsigned char itsItemType;
    unsigned char itsReserved;
    unsigned short itsItemLength;
    unsigned char itsPresentationContextID;
    unsigned char itsReserved2;
    unsigned char itsResult;
    unsigned char itsReserved4;
    TransferSyntaxItem itsTransferSyntax;
};
