#include "tagcore/network/AAssociateRQPDU.h"

#include <cstring>
#include <memory>

#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/TCRuntimeException.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/network/PDUCodec.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/WholePDUWrite.h"

namespace {
const char* const kDefaultApplicationContext = "1.2.840.10008.3.1.1.1";
}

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
    if (this == &other)
        return *this;
    itsReserved = other.itsReserved;
    itsPDULength = other.itsPDULength;
    itsProtocolVersion = other.itsProtocolVersion;
    itsReserved2 = other.itsReserved2;
    itsCalledAppTitle = other.itsCalledAppTitle;
    itsCallingAppTitle = other.itsCallingAppTitle;
    std::memcpy(itsReserved3, other.itsReserved3, sizeof itsReserved3);
    itsApplicationContext = other.itsApplicationContext;
    ClearPresentationContexts();
    for (const PresentationContextItem* item : other.itsContexts) {
        std::unique_ptr<PresentationContextItem> copy(new PresentationContextItem(*item));
        itsContexts.append(copy.get());
        copy.release();
    }
    RebuildIndex();
    itsUserInformation = other.itsUserInformation;
    return *this;
}

AAssociateRQPDU::~AAssociateRQPDU() {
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
    if (id % 2 == 0)
        return nullptr;
    return itsIndex[(id - 1) / 2];
}

void AAssociateRQPDU::AddPresentationContext(PresentationContextItem* item) {
    std::unique_ptr<PresentationContextItem> owned(item);
    if (!owned)
        return;
    const size_t count = itsContexts.entries();
    if (count >= itsMaxPresentationContexts)
        throw TCRuntimeException("AAssociateRQPDU::AddPresentationContext attempt to add more than 128 "
                                 "presentation contexts to request");
    owned->SetPresentationContextID(static_cast<unsigned char>(2 * count + 1));
    itsContexts.append(owned.get());
    itsIndex[count] = owned.release();
}

void AAssociateRQPDU::AddPresentationContext(const PresentationContextItem& item) {
    AddPresentationContext(new PresentationContextItem(item));
}

void AAssociateRQPDU::ClearPresentationContexts() {
    itsContexts.clearAndDestroy();
    for (auto& entry : itsIndex)
        entry = nullptr;
}

unsigned AAssociateRQPDU::Size() {
    unsigned long length = 68;
    length += itsApplicationContext.Size();
    for (PresentationContextItem* item : itsContexts)
        length += item->Size();
    length += itsUserInformation.Size();
    itsPDULength = static_cast<unsigned>(length);
    return itsPDULength + 6;
}

void AAssociateRQPDU::Trace(const char* where) const {
    LogStream& log = gTCTracer;
    log << startinfoentry << where << "AAssociateRQPDU:\n"
        << "\tPDU Length:          " << itsPDULength << "\n"
        << "\tProtocol Version:    " << static_cast<unsigned>(itsProtocolVersion) << "\n"
        << "\tCalled AE Title:     " << static_cast<const char*>(itsCalledAppTitle) << "\n"
        << "\tCalling AE Title:    " << static_cast<const char*>(itsCallingAppTitle) << "\n"
        << "\tApplication Context: " << PDUCodec::UIDForDump(itsApplicationContext.GetName()) << "\n";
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
    for (const PresentationContextItem* item : itsContexts)
        if (item->GetTransferSyntaxList().isEmpty())
            return 0;
    Size();
    if (gTCTracer.Trace(TCTrace::TCTraceAssociation))
        Trace("AAssociateRQPDU::Write(): sending ");
    WholePDUWrite whole(stream, PDUOutputStream::AAssociateRQ, itsPDULength);
    stream.DULWrite(itsProtocolVersion);
    stream.DULWrite(itsReserved2);
    itsCalledAppTitle.Write(stream);
    itsCallingAppTitle.Write(stream);
    stream.Write(itsReserved3, sizeof itsReserved3);
    if (!itsApplicationContext.Write(stream))
        return 0;
    for (PresentationContextItem* item : itsContexts)
        if (!item->Write(stream))
            return 0;
    if (!itsUserInformation.Write(stream))
        return 0;
    whole.Send();
    return 1;
}

int AAssociateRQPDU::Read(PDUInputStream& stream, unsigned& count) {
    if (!stream.Start())
        PDUCodec::Fail("AAssociateRQPDU::Read: EOF while reading PDU Header", TCEndOfFile);
    if (stream.GetPDUType() != itsPDUType)
        PDUCodec::FailWrongType("AAssociateRQPDU::Read: incorrect PDU type (", stream.GetPDUType(),
                                itsPDUType, TCPDUTypeMismatch);
    unsigned body = 0;
    ReadDynamic(stream, body);
    count = body + 1;
    return 1;
}

int AAssociateRQPDU::ReadDynamic(PDUInputStream& stream, unsigned& count) {
    const char* const shortBody = "AAssociateRQPDU::ReadDynamic: EOF while reading body";
    const char* const badLength = "AAssociateRQPDU::ReadDynamic: invalid item length";
    itsReserved = stream.GetReserved();
    itsPDULength = stream.GetPDULength();
    // The fixed part is bounded by the PDU: a PDU too short for it reads short.
    if (stream.DULRead(itsProtocolVersion) != 2 || stream.DULRead(itsReserved2) != 2 ||
        !itsCalledAppTitle.Read(stream) || !itsCallingAppTitle.Read(stream) ||
        stream.Read(itsReserved3, sizeof itsReserved3) != sizeof itsReserved3)
        PDUCodec::Fail(shortBody, TCEndOfFile);

    ClearPresentationContexts();
    long long left = static_cast<long long>(itsPDULength) - 68;
    long long consumed = 5 + 68;
    while (left > 0) {
        if (left < 4)
            PDUCodec::Fail(badLength, TCItemLengthMismatch);
        unsigned char type = 0;
        if (stream.DULRead(type) != 1)
            PDUCodec::Fail("AAssociateRQPDU::ReadDynamic: EOF while reading subitem type", TCEndOfFile);
        unsigned itemCount = 0;
        if (type == ApplicationContextItem::itsType) {
            itsApplicationContext.ReadDynamic(stream, itemCount);
        } else if (type == PresentationContextItem::itsType) {
            std::unique_ptr<PresentationContextItem> item(new PresentationContextItem());
            item->ReadDynamic(stream, itemCount);
            const unsigned char id = item->GetPresentationContextID();
            if (id % 2 == 0)
                PDUCodec::Fail(
                    "AAssociateRQPDU::ReadDynamic: Invalid presentation context ID (not an odd number)",
                    TCInvalidItem);
            itsContexts.append(item.get());
            itsIndex[(id - 1) / 2] = item.release();
        } else if (type == UserInformationItem::itsType) {
            itsUserInformation.ReadDynamic(stream, itemCount);
        } else {
            // Leave the stream at the next PDU header.
            stream.Skip(static_cast<unsigned>(left - 1));
            PDUCodec::Fail("AAssociateRQPDU::ReadDynamic: unrecognized subitem type", TCInvalidItem);
        }
        left -= static_cast<long long>(itemCount) + 1;
        consumed += static_cast<long long>(itemCount) + 1;
    }
    if (consumed != static_cast<long long>(itsPDULength) + 5)
        PDUCodec::Fail(badLength, TCItemLengthMismatch);
    count = static_cast<unsigned>(consumed);
    if (gTCTracer.Trace(TCTrace::TCTraceAssociation))
        Trace("AAssociateRQPDU::Read(): read ");
    return 1;
}
