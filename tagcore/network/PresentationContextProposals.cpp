/*
 * Collects the transfer-syntax lists offered for one abstract syntax and turns them into
 * presentation context items of an association request. Lists come in through
 * AddTransferSyntaxList(), which uses IndexOf() to drop repeats, and AddToRequest() copies their
 * texts into the items, leaving the proposals unchanged. The containers hold plain pointers, so
 * ownership is handled by hand: a stored list is freed with its texts by DeleteList(), or belongs
 * to the caller after RemoveTransferSyntaxList().
 */
#include "tagcore/network/PresentationContextProposals.h"

#include <memory>

#include "tagcore/dictionary/MUIDDictionary.h"
#include "tagcore/dictionary/MUIDDictionaryEntry.h"
#include "tagcore/foundation/PrintableText.h"
#include "tagcore/foundation/TCRuntimeException.h"
#include "tagcore/network/AAssociateRQPDU.h"
#include "tagcore/network/PDUCodec.h"
#include "tagcore/network/PresentationContextItem.h"

namespace {

// DICOM context IDs are the odd numbers from 1 to 255, which makes 128 the most one association
// can hold.
const unsigned kMaximumPresentationContexts = 128;

void DeleteList(PresentationContextProposals::TransferSyntaxList* list) {
    if (!list)
        return;
    // The texts go first: the vector stores only pointers, so deleting it alone would leave them
    // behind.
    list->clearAndDestroy();
    delete list;
}

RWCString NameOf(const RWCString& uid) {
    const MUIDDictionaryEntry* entry = MUIDDictionary::itsDefaultUIDDictionary.FindUID(uid);
    return entry ? entry->GetDescription() : RWCString("Unknown");
}

} // namespace

PresentationContextProposals::PresentationContextProposals(const RWCString& abstractSyntax)
    : itsAbstractSyntax(abstractSyntax), itsTransferSyntaxLists(64) {}

PresentationContextProposals::PresentationContextProposals(const PresentationContextProposals& other)
    : itsAbstractSyntax(other.itsAbstractSyntax), itsTransferSyntaxLists(64) {
    try {
        for (const TransferSyntaxList* list : other.itsTransferSyntaxLists) {
            // No duplicate search is needed, since the source's lists passed it when they were
            // added.
            std::unique_ptr<TransferSyntaxList> copy(new TransferSyntaxList(list->entries()));
            for (const RWCString* uid : *list) {
                std::unique_ptr<RWCString> text(new RWCString(*uid));
                copy->append(text.get());
                text.release();
            }
            itsTransferSyntaxLists.append(copy.get());
            copy.release();
        }
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the lists appended so far
        // are freed here.
        ClearTransferSyntaxes();
        throw;
    }
}

PresentationContextProposals::~PresentationContextProposals() { ClearTransferSyntaxes(); }

bool PresentationContextProposals::ListsEqual(const TransferSyntaxList& a, const TransferSyntaxList& b) {
    if (a.entries() != b.entries())
        return false;
    // Order counts: A, B and B, A are different lists, and both can be kept.
    for (size_t i = 0; i < a.entries(); ++i)
        if (!(*a(i) == *b(i)))
            return false;
    return true;
}

size_t PresentationContextProposals::IndexOf(const TransferSyntaxList* list) const {
    // An empty list is never kept, so it is never found.
    if (!list || list->isEmpty())
        return RW_NPOS;
    for (size_t i = 0; i < itsTransferSyntaxLists.entries(); ++i)
        if (ListsEqual(*itsTransferSyntaxLists(i), *list))
            return i;
    return RW_NPOS;
}

void PresentationContextProposals::AddTransferSyntaxList(TransferSyntaxList* list) {
    if (!list)
        throw TCRuntimeException("PresentationContextProposals: error: AddTransferSyntaxList(null) attempted");
    // The caller loses the pointer in either case. It must not be a list this object already
    // holds, because that one would be found equal to itself and deleted while still stored.
    if (list->isEmpty() || IndexOf(list) != RW_NPOS) {
        DeleteList(list);
        return;
    }
    try {
        itsTransferSyntaxLists.append(list);
    } catch (...) {
        DeleteList(list);
        throw;
    }
}

PresentationContextProposals::TransferSyntaxList*
PresentationContextProposals::RemoveTransferSyntaxList(const TransferSyntaxList* list) {
    const size_t i = IndexOf(list);
    // The argument serves only as a pattern; the stored list comes back, and the caller must
    // delete its texts as well as the list.
    return i == RW_NPOS ? nullptr : itsTransferSyntaxLists.removeAt(i);
}

int PresentationContextProposals::ContainsTransferSyntaxList(const TransferSyntaxList* list) const {
    return IndexOf(list) != RW_NPOS ? 1 : 0;
}

int PresentationContextProposals::ContainsTransferSyntax(const RWCString& uid) const {
    for (const TransferSyntaxList* list : itsTransferSyntaxLists)
        for (const RWCString* text : *list)
            if (*text == uid)
                return 1;
    return 0;
}

void PresentationContextProposals::ClearTransferSyntaxes() {
    for (TransferSyntaxList* list : itsTransferSyntaxLists)
        DeleteList(list);
    // Only the pointers are dropped here, as their lists were deleted in the loop.
    itsTransferSyntaxLists.clear();
}

int PresentationContextProposals::operator==(const PresentationContextProposals& other) const {
    if (this == &other)
        return 1;
    if (!(itsAbstractSyntax == other.itsAbstractSyntax) ||
        itsTransferSyntaxLists.entries() != other.itsTransferSyntaxLists.entries())
        return 0;
    for (size_t i = 0; i < itsTransferSyntaxLists.entries(); ++i)
        if (!ListsEqual(*itsTransferSyntaxLists(i), *other.itsTransferSyntaxLists(i)))
            return 0;
    return 1;
}

void PresentationContextProposals::AddToRequest(AAssociateRQPDU& request) const {
    for (const TransferSyntaxList* list : itsTransferSyntaxLists) {
        // Checked for each list, because the request may already hold contexts from elsewhere:
        // with 126 present and three lists, two are added and the third is dropped.
        if (request.GetPresentationContextCount() >= kMaximumPresentationContexts)
            break;
        std::unique_ptr<PresentationContextItem> item(new PresentationContextItem());
        item->SetAbstractSyntax(itsAbstractSyntax);
        for (const RWCString* uid : *list)
            item->AddTransferSyntax(*uid);
        // The request takes over the item, whose ID is still 0 at this point.
        request.AddPresentationContext(item.release());
    }
}

RWCString PresentationContextProposals::ToString() const {
    RWCString text("Abstract Syntax = ");
    text += PrintableText::Escape(itsAbstractSyntax);
    text += " (";
    text += NameOf(itsAbstractSyntax);
    text += ")\n";
    text += PDUCodec::Decimal(static_cast<long long>(itsTransferSyntaxLists.entries()));
    text += " transfer syntax lists:\n";
    for (size_t i = 0; i < itsTransferSyntaxLists.entries(); ++i) {
        const TransferSyntaxList& list = *itsTransferSyntaxLists(i);
        // Line breaks stand between lists, so the text ends without one unless there are no lists.
        if (i != 0)
            text += "\n";
        text += "\tList ";
        text += PDUCodec::Decimal(static_cast<long long>(i));
        text += " (";
        text += PDUCodec::Decimal(static_cast<long long>(list.entries()));
        text += " transfer syntaxes)):\n";
        for (size_t j = 0; j < list.entries(); ++j) {
            if (j != 0)
                text += "\n";
            text += "\t\tTransfer Syntax = ";
            text += PrintableText::Escape(*list(j));
            text += " (";
            text += NameOf(*list(j));
            text += ")";
        }
    }
    return text;
}
