/*
 * Implements the acceptance answer to an association request, leaving the parts it has in common
 * with the request to AssociatePDUBody. What is specific here is the list of answer items, which
 * this object owns through raw pointers and passes to the shared code for sizing and writing. On
 * reading, the fixed fields come first, then a callback is run for the variable items and stores
 * each according to its type. Assignment, clearing and destruction all keep to the rule that a
 * list entry belongs to exactly one PDU.
 */
#include "tagcore/network/AAssociateACPDU.h"

#include <cstring>
#include <memory>

#include "tagcore/network/AssociatePDUBody.h"

AAssociateACPDU::AAssociateACPDU() : itsReserved(0), itsPDULength(0), itsProtocolVersion(1), itsReserved2(0) {
    std::memset(itsReserved3, 0, sizeof itsReserved3);
}

AAssociateACPDU::AAssociateACPDU(const RWCString& callingTitle, const RWCString& calledTitle)
    : AAssociateACPDU() {
    SetCallingAppTitle(callingTitle);
    SetCalledAppTitle(calledTitle);
}

// The delegated constructor gives the assignment an empty list to clear. It also means the
// destructor runs if the assignment throws, which frees the items copied so far.
AAssociateACPDU::AAssociateACPDU(const AAssociateACPDU& other) : AAssociateACPDU() {
    *this = other;
}

AAssociateACPDU& AAssociateACPDU::operator=(const AAssociateACPDU& other) {
    // Without this test, self-assignment would destroy the answers before copying them.
    if (this == &other)
        return *this;
    AssociatePDUBody<AAssociateACPDU>::CopyFixed(*this, other);
    ClearPresentationContextAccepts();
    // Each item is duplicated, because sharing pointers would make both destructors delete the
    // same object.
    for (const PresentationContextAcceptItem* item : other.itsAccepted)
        AddPresentationContextAccept(*item);
    itsUserInformation = other.itsUserInformation;
    return *this;
}

AAssociateACPDU::~AAssociateACPDU() {
    ClearPresentationContextAccepts();
}

void AAssociateACPDU::AddPresentationContextAccept(const PresentationContextAcceptItem& item) {
    std::unique_ptr<PresentationContextAcceptItem> copy(new PresentationContextAcceptItem(item));
    // The unique_ptr keeps ownership until append has succeeded, so an exception there does not
    // leak the copy.
    itsAccepted.append(copy.get());
    copy.release();
}

void AAssociateACPDU::ClearPresentationContextAccepts() {
    // Deletes the items as well as emptying the list; a plain clear would leak them.
    itsAccepted.clearAndDestroy();
}

using Body = AssociatePDUBody<AAssociateACPDU>;

unsigned AAssociateACPDU::Size() { return Body::Size(*this, itsAccepted); }

void AAssociateACPDU::Trace(const char* where) const {
    // The log entry stays open across the following output, and endentry has to come last to
    // finish it.
    LogStream& log = Body::TraceFixed(*this, where, "AAssociateACPDU");
    for (const PresentationContextAcceptItem* item : itsAccepted)
        log << "\tPresentation Context " << static_cast<unsigned>(item->PresentationContextID()) << ": "
            << PresentationContextAcceptItem::ResultToString(item->GetResult()) << ", "
            << PDUCodec::UIDForDump(item->GetTransferSyntax().GetUID()) << "\n";
    itsUserInformation.Dump(log);
    log << endentry;
}

int AAssociateACPDU::Write(PDUOutputStream& stream) {
    return Body::Write(*this, stream, PDUOutputStream::AAssociateAC, itsAccepted, "AAssociateACPDU::Write(): sending ");
}

int AAssociateACPDU::Read(PDUInputStream& stream, unsigned& count) {
    return PDUCodec::ReadPDU(*this, itsPDUType, stream, count, "AAssociateACPDU::Read: ", PDUCodec::TypeText::Hex);
}

int AAssociateACPDU::ReadDynamic(PDUInputStream& stream, unsigned& count) {
    const char* const who = "AAssociateACPDU::ReadDynamic: ";
    Body::ReadFixed(*this, stream, who);
    // A PDU object can be read into more than once, so answers from an earlier use are dropped
    // before new ones are appended.
    ClearPresentationContextAccepts();
    // The callback reports the bytes it used through itemCount. The shared code gets the error
    // text and result code for a length mismatch as arguments, since the request uses different
    // ones.
    count = Body::ReadItems(
        *this, stream, who, "AAssociateACPDU::ReadDynamic: invalid PDU length", TCPDULengthMismatch,
        [&](unsigned char type, unsigned& itemCount, long long) {
            if (type == ApplicationContextItem::itsType) {
                if (!itsApplicationContext.ReadDynamic(stream, itemCount))
                    PDUCodec::Fail("AAssociateACPDU::ReadDynamic: EOF while reading ApplicationContextItem",
                                   TCEndOfFile);
            } else if (type == PresentationContextAcceptItem::itsType) {
                // Held by the unique_ptr while it is parsed, so a failed read deletes the
                // half-filled item.
                std::unique_ptr<PresentationContextAcceptItem> item(new PresentationContextAcceptItem());
                if (!item->ReadDynamic(stream, itemCount))
                    PDUCodec::Fail("AAssociateACPDU::ReadDynamic: EOF while reading PresentationContextAcceptItem",
                                   TCEndOfFile);
                itsAccepted.append(item.get());
                item.release();
            } else if (type == UserInformationItem::itsType) {
                if (!itsUserInformation.ReadDynamic(stream, itemCount))
                    PDUCodec::Fail("AAssociateACPDU::ReadDynamic: EOF while reading UserInformationItem",
                                   TCEndOfFile);
            } else {
                // Other item types are not skipped over; the read fails at the first one.
                PDUCodec::Fail("AAssociateACPDU::ReadDynamic: Unrecognized item type", TCEndOfFile);
            }
        });
    if (gTCTracer.Trace(TCTrace::TCTraceAssociation))
        Trace("AAssociateACPDU::Read(): read ");
    return 1;
}
