/*
 * Builds, sends, parses and traces the rejection PDU, whose body is always four bytes behind a
 * 6-byte header. Both directions use the same field order, and the length is set before writing
 * and verified after reading. Result, source and reason travel as unchecked raw bytes. They gain
 * meaning only in the text lookups used for tracing, where the reason has to be interpreted
 * together with the source.
 */
#include "tagcore/network/AAssociateRJPDU.h"

#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/network/PDUCodec.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/WholePDUWrite.h"

AAssociateRJPDU::AAssociateRJPDU()
    : itsReserved(0), itsPDULength(4), itsReserved2(0), itsResult(RejectedPermanent),
      itsSource(ServiceProviderPresentation), itsReason(1) {}

// The arguments follow the wire order. Values outside the enums are stored as given and show up as
// invalid only in the trace text.
AAssociateRJPDU::AAssociateRJPDU(unsigned char result, unsigned char source, unsigned char reason)
    : AAssociateRJPDU() {
    itsResult = result;
    itsSource = source;
    itsReason = reason;
}

AAssociateRJPDU::~AAssociateRJPDU() = default;

const char* AAssociateRJPDU::ResultToString(unsigned char result) {
    switch (result) {
    case 1:
        return "Rejected-Permanent";
    case 2:
        return "Rejected-Transient";
    default:
        return "Invalid Result Code";
    }
}

const char* AAssociateRJPDU::SourceToString(unsigned char source) {
    switch (source) {
    case 1:
        return "Service User";
    case 2:
        return "Service Provider (ASCE Related)";
    case 3:
        return "Service Provider (Presentation Related)";
    default:
        return "Invalid source";
    }
}

// The same number means different things per source: reason 2 is an unsupported application
// context for source 1, an unsupported protocol version for source 2 and an exceeded local limit
// for source 3.
const char* AAssociateRJPDU::ReasonToString(unsigned char source, unsigned char reason) {
    if (source == 1) {
        switch (reason) {
        case 1:
            return "Not Given";
        case 2:
            return "Application Context Name Not Supported";
        case 3:
            return "Calling Application Entity Title Not Recognized";
        case 7:
            return "Called Application Entity Title Not Recognized";
        // Unlisted codes, such as 4 to 6 here, leave the switch and reach the common fallback at
        // the end, as does an unknown source.
        default:
            break;
        }
    } else if (source == 2) {
        switch (reason) {
        case 1:
            return "Not Given";
        case 2:
            return "Protocol version not supported";
        default:
            break;
        }
    } else if (source == 3) {
        switch (reason) {
        case 1:
            return "Temporary Congestion";
        case 2:
            return "Local Limit Exceeded";
        default:
            break;
        }
    }
    return "Invalid or Reserved Reason Code";
}

// The length field leaves out the 6 header bytes, which the returned total includes: 4 + 6 = 10.
unsigned AAssociateRJPDU::Size() {
    itsPDULength = 4;
    return 10;
}

void AAssociateRJPDU::Trace(const char* where) const {
    gTCTracer << startinfoentry << where << "AAssociateRJPDU:\n"
              << "\tResult:     " << ResultToString(itsResult) << "\n"
              << "\tSource:     " << SourceToString(itsSource) << "\n"
              << "\tReason:     " << ReasonToString(itsSource, itsReason) << endentry;
}

int AAssociateRJPDU::Write(PDUOutputStream& stream) {
    // Resets the length to 4 before it goes into the header, whatever an earlier read stored.
    Size();
    if (gTCTracer.Trace(TCTrace::TCTraceAssociation))
        Trace("AAssociateRJPDU::Write(): sending ");
    WholePDUWrite whole(stream, PDUOutputStream::AAssociateRJ, itsPDULength);
    // One reserved byte precedes the result, unlike the abort PDU, which has two reserved bytes
    // and no result.
    const unsigned char body[4] = {itsReserved2, itsResult, itsSource, itsReason};
    stream.Write(body, sizeof body);
    // The body has been handed to the stream by now; this step completes the PDU.
    whole.Send();
    return 1;
}

int AAssociateRJPDU::Read(PDUInputStream& stream, unsigned& count) {
    return PDUCodec::ReadPDU(*this, itsPDUType, stream, count, "AAssociateRJPDU::Read: ", PDUCodec::TypeText::Hex);
}

int AAssociateRJPDU::ReadDynamic(PDUInputStream& stream, unsigned& count) {
    // The header was consumed before this call, so its values are fetched from the stream object
    // instead of being read.
    itsReserved = stream.GetReserved();
    itsPDULength = stream.GetPDULength();
    if (stream.DULRead(itsReserved2) != 1 || stream.DULRead(itsResult) != 1 ||
        stream.DULRead(itsSource) != 1 || stream.DULRead(itsReason) != 1)
        PDUCodec::Fail("AAssociateRJPDU::ReadDynamic: EOF while reading body", TCEndOfFile);
    // Checked after the four bytes are taken, so a header announcing 5 still has four body bytes
    // consumed before the mismatch is reported.
    if (itsPDULength != 4)
        PDUCodec::Fail("AAssociateRJPDU::ReadDynamic: invalid PDU length", TCPDULengthMismatch);
    // The 4 body bytes and 5 of the 6 header bytes.
    count = 9;
    // Tracing waits until the length is accepted, so a malformed PDU is not logged as read.
    if (gTCTracer.Trace(TCTrace::TCTraceAssociation))
        Trace("AAssociateRJPDU::Read(): read ");
    return 1;
}
