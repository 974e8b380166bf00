#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTPtrOrderedVector.h"
#include "tagcore/dictionary/ULUID.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/network/AbstractSyntaxSubItem.h"
#include "tagcore/network/TransferSyntaxItem.h"

class PDUInputStream;
class PDUOutputStream;

// A presentation context proposed in an A-ASSOCIATE-RQ (item type 0x20): an ID, one abstract syntax
// and the transfer syntaxes offered for it, in order. The item owns its transfer-syntax sub-items.
class TAGCORE_API PresentationContextItem {
public:
    static const unsigned char itsType = 0x20;

    // ID 0, empty abstract syntax, no transfer syntax.
    PresentationContextItem();
    // One transfer syntax.
    PresentationContextItem(const AbstractSyntaxSubItem& abstractSyntax,
                            const TransferSyntaxItem& transferSyntax);
    PresentationContextItem(const PresentationContextItem& other);
    PresentationContextItem& operator=(const PresentationContextItem& other);
    ~PresentationContextItem();

    void SetAbstractSyntax(const RWCString& uid);
    void SetAbstractSyntax(const ULUID& uid);
    void SetAbstractSyntax(const AbstractSyntaxSubItem& abstractSyntax);
    const AbstractSyntaxSubItem& GetAbstractSyntax() const { return itsAbstractSyntax; }

    // Appends a copy; duplicates are not looked for.
    void AddTransferSyntax(const RWCString& uid);
    void AddTransferSyntax(const TransferSyntaxItem& transferSyntax);
    const RWTPtrOrderedVector<TransferSyntaxItem>& GetTransferSyntaxList() const {
        return itsTransferSyntaxes;
    }

    unsigned char PresentationContextID() const { return itsPresentationContextID; }
    unsigned char GetPresentationContextID() const { return itsPresentationContextID; }
    void SetPresentationContextID(unsigned char id) { itsPresentationContextID = id; }

    unsigned char GetItemType() const { return itsItemType; }
    unsigned short GetItemLength() const { return itsItemLength; }

    // Item type, length field, ID and abstract syntax; the transfer syntaxes are not compared.
    int operator==(const PresentationContextItem& other) const;
    int operator!=(const PresentationContextItem& other) const { return !(*this == other); }

    // Recomputes the length field; returns the whole encoded size (length + 4).
    unsigned short Size();
    // 1; 0 without writing anything when there is no transfer syntax or the item would not fit its
    // 16-bit length field.
    int Write(PDUOutputStream& stream);
    int Read(PDUInputStream& stream, unsigned& count);
    int ReadDynamic(PDUInputStream& stream, unsigned& count);

private:
    void ClearTransferSyntaxes();
    unsigned long EncodedLength() const;

    unsigned char itsItemType;
    unsigned char itsReserved;
    unsigned short itsItemLength;
    unsigned char itsPresentationContextID;
    unsigned char itsReserved2[3];
    AbstractSyntaxSubItem itsAbstractSyntax;
    RWTPtrOrderedVector<TransferSyntaxItem> itsTransferSyntaxes;
};
