#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTPtrOrderedVector.h"
#include "tagcore/foundation/TagcoreApi.h"

class AAssociateRQPDU;

// What a requester offers for one abstract syntax: one or more transfer-syntax lists, each of which
// becomes one presentation context of the A-ASSOCIATE-RQ (the lists in order, and the transfer
// syntaxes of a list in their order). The object owns its lists and their texts. Equal lists are kept
// once, and an empty list is never kept.
class TAGCORE_API PresentationContextProposals {
public:
    using TransferSyntaxList = RWTPtrOrderedVector<RWCString>;
    using TransferSyntaxLists = RWTPtrOrderedVector<TransferSyntaxList>;

    explicit PresentationContextProposals(const RWCString& abstractSyntax);
    // A deep copy.
    PresentationContextProposals(const PresentationContextProposals& other);
    ~PresentationContextProposals();

    const RWCString& GetAbstractSyntax() const { return itsAbstractSyntax; }
    const TransferSyntaxLists& GetTransferSyntaxLists() const { return itsTransferSyntaxLists; }
    // The number of lists: the presentation contexts this proposal requests.
    unsigned GetPresentationContextCount() const { return static_cast<unsigned>(itsTransferSyntaxLists.entries()); }

    // Takes the list (and its texts). A list equal to one already present, or an empty list, is deleted
    // and nothing changes; otherwise it is appended. A null list throws TCRuntimeException.
    void AddTransferSyntaxList(TransferSyntaxList* list);
    // Takes the first list equal to the given one out and hands it to the caller; null when none is.
    TransferSyntaxList* RemoveTransferSyntaxList(const TransferSyntaxList* list);
    // Whether a list equal to the given one (same texts in the same order) is present.
    int ContainsTransferSyntaxList(const TransferSyntaxList* list) const;
    // Whether any list contains the UID text.
    int ContainsTransferSyntax(const RWCString& uid) const;
    // Deletes every list and its texts.
    void ClearTransferSyntaxes();

    // The same object, or equal abstract syntaxes and equal lists in the same order.
    int operator==(const PresentationContextProposals& other) const;
    int operator!=(const PresentationContextProposals& other) const { return !(*this == other); }

    // Adds one presentation-context item per list, in order, to the request, while the request holds
    // fewer than 128; lists that find the request full are dropped.
    void AddToRequest(AAssociateRQPDU& request) const;

    RWCString ToString() const;

    // Two lists are equal when they hold the same texts in the same order.
    static bool ListsEqual(const TransferSyntaxList& a, const TransferSyntaxList& b);

private:
    // Not assigned.
    PresentationContextProposals& operator=(const PresentationContextProposals&);

    size_t IndexOf(const TransferSyntaxList* list) const;

    RWCString itsAbstractSyntax;
    TransferSyntaxLists itsTransferSyntaxLists;
};
