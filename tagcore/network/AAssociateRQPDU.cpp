/*
 * Implements the association request, which proposes presentation contexts under odd IDs. The
 * contexts live in an owning list, and a parallel array of non-owning pointers finds one by ID
 * through slot (id - 1) / 2. Every operation that changes the list must therefore change the array
 * too. Sizing, writing and the fixed fields go through AssociatePDUBody, and reading adds a
 * callback that sorts the variable items by type. Contexts added locally get their IDs here, while
 * received ones keep the IDs they arrive with.
 */
#include "tagcore/network/AAssociateRQPDU.h"

#include <cstring>
#include <memory>

#include "tagcore/foundation/TCRuntimeException.h"
#include "tagcore/network/AssociatePDUBody.h"

namespace {
// The DICOM application context name.
const char* const kDefaultApplicationContext = "1.2.840.10008.3.1.1.1";
}

// The index starts out all null, so lookups on a new request find nothing.
AAssociateRQPDU::AAssociateRQPDU()
    : itsReserved(0), itsPDULength(0), itsProtocolVersion(1), itsReserved2(0),
      itsCallingAppTitle(AETitle::GetDefaultAETitle()),
      itsApplicationContext(RWCString(kDefaultApplicationContext)), itsIndex{} {
    std::memset(itsReserved3, 0, sizeof itsReserved3);
}

AAssociateRQPDU::AAssociateRQPDU(const RWCString& callingTitle, const RWCString& calledTitle)
    : AAssociateRQPDU() {
    SetCallingAppTitle(callingTitle);
    SetCalledAppTitle(calledTitle);
}

AAssociateRQPDU::AAssociateRQPDU(const AAssociateRQPDU& other) : AAssociateRQPDU() {
    *this = other;
}

AAssociateRQPDU& AAssociateRQPDU::operator=(const AAssociateRQPDU& other) {
    // Self-assignment would otherwise delete the contexts before they could be copied.
    if (this == &other)
        return *this;
    AssociatePDUBody<AAssociateRQPDU>::CopyFixed(*this, other);
    ClearPresentationContexts();
    for (const PresentationContextItem* item : other.itsContexts) {
        // Guards the copy until the list has taken it, in case append throws.
        std::unique_ptr<PresentationContextItem> copy(new PresentationContextItem(*item));
        itsContexts.append(copy.get());
        copy.release();
    }
    // The index must point at the new copies. Entries taken from the other request would dangle
    // once that request is destroyed.
    RebuildIndex();
    itsUserInformation = other.itsUserInformation;
    return *this;
}

AAssociateRQPDU::~AAssociateRQPDU() {
    // Only the list owns the items; the index entries refer to the same objects and need no
    // deletion.
    itsContexts.clearAndDestroy();
}

void AAssociateRQPDU::SetCalledAppTitle(const RWCString& title) {
    itsCalledAppTitle.Set(title);
}

void AAssociateRQPDU::SetCallingAppTitle(const RWCString& title) {
    itsCallingAppTitle.Set(title);
}

void AAssociateRQPDU::SetApplicationContext(const ULUID& name) {
    itsApplicationContext.SetName(name);
}

void AAssociateRQPDU::SetApplicationContext(const ApplicationContextItem& item) {
    itsApplicationContext = item;
}

// Goes by each item's own ID and not by its place in the list, since received contexts can come in
// any order. ID 5 goes to slot 2. If two items share an ID, the later one takes the slot.
void AAssociateRQPDU::RebuildIndex() {
    for (auto& entry : itsIndex)
        entry = nullptr;
    for (PresentationContextItem* item : itsContexts) {
        const unsigned char id = item->GetPresentationContextID();
        if (id % 2 == 1)
            itsIndex[(id - 1) / 2] = item;
    }
}

PresentationContextItem* AAssociateRQPDU::GetPresentationContextItem(unsigned char id) const {
    // Even IDs have no slot. This also catches 0, for which the formula below would not give a
    // valid one, while the highest ID, 255, maps to slot 127, the last.
    if (id % 2 == 0)
        return nullptr;
    return itsIndex[(id - 1) / 2];
}

void AAssociateRQPDU::AddPresentationContext(PresentationContextItem* item) {
    // Ownership is taken before anything can fail, so the item is deleted if the limit check or
    // append throws. A null item is ignored.
    std::unique_ptr<PresentationContextItem> owned(item);
    if (!owned)
        return;
    const size_t count = itsContexts.entries();
    if (count >= itsMaxPresentationContexts)
        throw TCRuntimeException("AAssociateRQPDU::AddPresentationContext attempt to add more than 128 "
                                 "presentation contexts to request");
    // With three contexts present the new one gets ID 7 and slot 3. The limit of 128 keeps the
    // largest ID at 2 * 127 + 1 = 255, which just fits an unsigned char.
    owned->SetPresentationContextID(static_cast<unsigned char>(2 * count + 1));
    itsContexts.append(owned.get());
    itsIndex[count] = owned.release();
}

void AAssociateRQPDU::AddPresentationContext(const PresentationContextItem& item) {
    // The copy needs no guard here, because the pointer overload takes ownership at once.
    AddPresentationContext(new PresentationContextItem(item));
}

void AAssociateRQPDU::ClearPresentationContexts() {
    itsContexts.clearAndDestroy();
    // The items are gone, so entries left in place would make lookups return dangling pointers.
    for (auto& entry : itsIndex)
        entry = nullptr;
}

using Body = AssociatePDUBody<AAssociateRQPDU>;

unsigned AAssociateRQPDU::Size() { return Body::Size(*this, itsContexts); }

void AAssociateRQPDU::Trace(const char* where) const {
    // The entry is left open for the contexts and user information that follow, until endentry
    // closes it.
    LogStream& log = Body::TraceFixed(*this, where, "AAssociateRQPDU");
    for (const PresentationContextItem* item : itsContexts) {
        log << "\tPresentation Context " << static_cast<unsigned>(item->GetPresentationContextID()) << ": "
            << PDUCodec::UIDForDump(item->GetAbstractSyntax().GetName()) << "\n";
        for (const TransferSyntaxItem* syntax : item->GetTransferSyntaxList())
            log << "\t\tTransfer Syntax: " << PDUCodec::UIDForDump(syntax->GetUID()) << "\n";
    }
    itsUserInformation.Dump(log);
    log << endentry;
}

int AAssociateRQPDU::Write(PDUOutputStream& stream) {
    // Checked for all contexts before the shared write starts, so a refused request puts nothing
    // on the stream.
    for (const PresentationContextItem* item : itsContexts)
        if (item->GetTransferSyntaxList().isEmpty())
            return 0;
    return Body::Write(*this, stream, PDUOutputStream::AAssociateRQ, itsContexts, "AAssociateRQPDU::Write(): sending ");
}

int AAssociateRQPDU::Read(PDUInputStream& stream, unsigned& count) {
    return PDUCodec::ReadPDU(*this, itsPDUType, stream, count, "AAssociateRQPDU::Read: ", PDUCodec::TypeText::Hex);
}

int AAssociateRQPDU::ReadDynamic(PDUInputStream& stream, unsigned& count) {
    const char* const who = "AAssociateRQPDU::ReadDynamic: ";
    Body::ReadFixed(*this, stream, who);
    // Drops contexts from an earlier use together with their index entries, before the callback
    // fills both again.
    ClearPresentationContexts();
    count = Body::ReadItems(
        *this, stream, who, "AAssociateRQPDU::ReadDynamic: invalid item length", TCItemLengthMismatch,
        [&](unsigned char type, unsigned& itemCount, long long left) {
            if (type == ApplicationContextItem::itsType) {
                itsApplicationContext.ReadDynamic(stream, itemCount);
            } else if (type == PresentationContextItem::itsType) {
                std::unique_ptr<PresentationContextItem> item(new PresentationContextItem());
                item->ReadDynamic(stream, itemCount);
                const unsigned char id = item->GetPresentationContextID();
                // An even ID is refused before the item enters the list, and the unique_ptr then
                // deletes it.
                if (id % 2 == 0)
                    PDUCodec::Fail("AAssociateRQPDU::ReadDynamic: Invalid presentation context ID (not an odd number)",
                                   TCInvalidItem);
                itsContexts.append(item.get());
                // The list became the owner in the step before; release gives up the guard and
                // files the same pointer under its ID, so ID 3 lands in slot 1.
                itsIndex[(id - 1) / 2] = item.release();
            } else if (type == UserInformationItem::itsType) {
                itsUserInformation.ReadDynamic(stream, itemCount);
            } else {
                // Leave the stream at the next PDU header.
                stream.Skip(static_cast<unsigned>(left - 1));
                // Comes after the skip so that the stream has already moved on. The type byte has
                // been read but is still counted in left, hence the one less: with 20 left, 19
                // bytes are skipped.
                PDUCodec::Fail("AAssociateRQPDU::ReadDynamic: unrecognized subitem type", TCInvalidItem);
            }
        });
    // Runs once all items are stored, so the trace shows the complete request.
    if (gTCTracer.Trace(TCTrace::TCTraceAssociation))
        Trace("AAssociateRQPDU::Read(): read ");
    return 1;
}
