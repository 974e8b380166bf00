#include "tagcore/network/AAssociateACPDU.h"

#include <cstring>
#include <memory>

#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/network/PDUCodec.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/WholePDUWrite.h"

AAssociateACPDU::AAssociateACPDU() : itsReserved(0), itsPDULength(0), itsProtocolVersion(1), itsReserved2(0) {
    std::memset(itsReserved3, 0, sizeof itsReserved3);
}

AAssociateACPDU::AAssociateACPDU(const RWCString& callingTitle, const RWCString& calledTitle)
    : AAssociateACPDU() {
    SetCallingAppTitle(callingTitle);
    SetCalledAppTitle(calledTitle);
}

AAssociateACPDU::AAssociateACPDU(const AAssociateACPDU& other) : AAssociateACPDU() {
    *this = other;
}

AAssociateACPDU& AAssociateACPDU::operator=(const AAssociateACPDU& other) {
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
    ClearPresentationContextAccepts();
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
    itsAccepted.append(copy.get());
    copy.release();
}

void AAssociateACPDU::ClearPresentationContextAccepts() {
    itsAccepted.clearAndDestroy();
}

unsigned AAssociateACPDU::Size() {
    unsigned long length = 68;
    length += itsApplicationContext.Size();
    for (PresentationContextAcceptItem* item : itsAccepted)
        length += item->Size();
    length += itsUserInformation.Size();
    itsPDULength = static_cast<unsigned>(length);
    return itsPDULength + 6;
}

void AAssociateACPDU::Trace(const char* where) const {
    LogStream& log = gTCTracer;
    log << startinfoentry << where << "AAssociateACPDU:\n"
        << "\tPDU Length:          " << itsPDULength << "\n"
        << "\tProtocol Version:    " << static_cast<unsigned>(itsProtocolVersion) << "\n"
        << "\tCalled AE Title:     " << static_cast<const char*>(itsCalledAppTitle) << "\n"
        << "\tCalling AE Title:    " << static_cast<const char*>(itsCallingAppTitle) << "\n"
        << "\tApplication Context: " << PDUCodec::UIDForDump(itsApplicationContext.GetName()) << "\n";
    for (const PresentationContextAcceptItem* item : itsAccepted)
        log << "\tPresentation Context " << static_cast<unsigned>(item->PresentationContextID()) << ": "
            << PresentationContextAcceptItem::ResultToString(item->GetResult()) << ", "
            << PDUCodec::UIDForDump(item->GetTransferSyntax().GetUID()) << "\n";
    itsUserInformation.Dump(log);
    log << endentry;
}

int AAssociateACPDU::Write(PDUOutputStream& stream) {
    Size();
    if (gTCTracer.Trace(TCTrace::TCTraceAssociation))
        Trace("AAssociateACPDU::Write(): sending ");
    WholePDUWrite whole(stream, PDUOutputStream::AAssociateAC, itsPDULength);
    stream.DULWrite(itsProtocolVersion);
    stream.DULWrite(itsReserved2);
    itsCalledAppTitle.Write(stream);
    itsCallingAppTitle.Write(stream);
    stream.Write(itsReserved3, sizeof itsReserved3);
    if (!itsApplicationContext.Write(stream))
        return 0;
    for (PresentationContextAcceptItem* item : itsAccepted)
        if (!item->Write(stream))
            return 0;
    if (!itsUserInformation.Write(stream))
        return 0;
    whole.Send();
    return 1;
}

int AAssociateACPDU::Read(PDUInputStream& stream, unsigned& count) {
    if (!stream.Start())
        PDUCodec::Fail("AAssociateACPDU::Read: EOF while reading PDU Header", TCEndOfFile);
    if (stream.GetPDUType() != itsPDUType)
        PDUCodec::FailWrongType("AAssociateACPDU::Read: incorrect PDU type (", stream.GetPDUType(),
                                itsPDUType, TCPDUTypeMismatch);
    unsigned body = 0;
    ReadDynamic(stream, body);
    count = body + 1;
    return 1;
}

int AAssociateACPDU::ReadDynamic(PDUInputStream& stream, unsigned& count) {
    const char* const shortBody = "AAssociateACPDU::ReadDynamic: EOF while reading body";
    const char* const badLength = "AAssociateACPDU::ReadDynamic: invalid PDU length";
    itsReserved = stream.GetReserved();
    itsPDULength = stream.GetPDULength();
    if (stream.DULRead(itsProtocolVersion) != 2 || stream.DULRead(itsReserved2) != 2 ||
        !itsCalledAppTitle.Read(stream) || !itsCallingAppTitle.Read(stream) ||
        stream.Read(itsReserved3, sizeof itsReserved3) != sizeof itsReserved3)
        PDUCodec::Fail(shortBody, TCEndOfFile);

    ClearPresentationContextAccepts();
    long long left = static_cast<long long>(itsPDULength) - 68;
    long long consumed = 5 + 68;
    while (left > 0) {
        if (left < 4)
            PDUCodec::Fail(badLength, TCPDULengthMismatch);
        unsigned char type = 0;
        if (stream.DULRead(type) != 1)
            PDUCodec::Fail("AAssociateACPDU::ReadDynamic: EOF while reading subitem type", TCEndOfFile);
        unsigned itemCount = 0;
        if (type == ApplicationContextItem::itsType) {
            if (!itsApplicationContext.ReadDynamic(stream, itemCount))
                PDUCodec::Fail("AAssociateACPDU::ReadDynamic: EOF while reading ApplicationContextItem",
                               TCEndOfFile);
        } else if (type == PresentationContextAcceptItem::itsType) {
            std::unique_ptr<PresentationContextAcceptItem> item(new PresentationContextAcceptItem());
            if (!item->ReadDynamic(stream, itemCount))
                PDUCodec::Fail(
                    "AAssociateACPDU::ReadDynamic: EOF while reading PresentationContextAcceptItem",
                    TCEndOfFile);
            itsAccepted.append(item.get());
            item.release();
        } else if (type == UserInformationItem::itsType) {
            if (!itsUserInformation.ReadDynamic(stream, itemCount))
                PDUCodec::Fail("AAssociateACPDU::ReadDynamic: EOF while reading UserInformationItem",
                               TCEndOfFile);
        } else {
            PDUCodec::Fail("AAssociateACPDU::ReadDynamic: Unrecognized item type", TCEndOfFile);
        }
        left -= static_cast<long long>(itemCount) + 1;
        consumed += static_cast<long long>(itemCount) + 1;
    }
    if (consumed != static_cast<long long>(itsPDULength) + 5)
        PDUCodec::Fail(badLength, TCPDULengthMismatch);
    count = static_cast<unsigned>(consumed);
    if (gTCTracer.Trace(TCTrace::TCTraceAssociation))
        Trace("AAssociateACPDU::Read(): read ");
    return 1;
}
