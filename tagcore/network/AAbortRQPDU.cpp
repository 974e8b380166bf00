/*
 * Builds, sends, parses and traces the fixed-size abort PDU, which is a 6-byte header followed by
 * a 4-byte body. Writing sets the length, traces if association tracing is on, and hands the body
 * to a WholePDUWrite that is finished by Send. Reading goes through PDUCodec::ReadPDU, while
 * ReadDynamic takes over once the header has been consumed. Source and reason are kept as raw
 * bytes and are not checked against the enums, so the text lookups have a fallback for unknown
 * values.
 */
#include "tagcore/network/AAbortRQPDU.h"

#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/network/PDUCodec.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/WholePDUWrite.h"

AAbortRQPDU::AAbortRQPDU()
    : itsReserved(0), itsPDULength(0), itsReserved2(0), itsReserved3(0), itsSource(3), itsReason(1) {}

// Delegating first zeroes the reserved bytes, then the two given values replace the defaults.
AAbortRQPDU::AAbortRQPDU(AbortSource source, AbortReason reason) : AAbortRQPDU() {
    itsSource = static_cast<unsigned char>(source);
    itsReason = static_cast<unsigned char>(reason);
}

AAbortRQPDU::~AAbortRQPDU() = default;

const char* AAbortRQPDU::SourceToString(unsigned char source) {
    switch (source) {
    case 0:
        return "Service User";
    case 1:
        return "Reserved (Shouldn't use)";
    case 2:
        return "Service Provider";
    default:
        return "Invalid Source";
    }
}

const char* AAbortRQPDU::ReasonToString(unsigned char reason) {
    switch (reason) {
    case 0:
        return "Not Specified";
    case 1:
        return "Unrecognized PDU";
    case 2:
        return "Unexpected PDU";
    case 3:
        return "Reserved (Shouldn't use)";
    case 4:
        return "Unrecognized PDU Parameter";
    case 5:
        return "Unexpected PDU Parameter";
    case 6:
        return "Invalid PDU Parameter";
    default:
        return "Invalid Reason Code";
    }
}

// The length field counts only the body, so it is 4, while the return value adds the 6 header
// bytes.
unsigned AAbortRQPDU::Size() {
    itsPDULength = 4;
    return 10;
}

void AAbortRQPDU::Trace(const char* where) const {
    gTCTracer << startinfoentry << where << "AAbortRQPDU: \n"
              << "\tSource:     " << SourceToString(itsSource) << "\n"
              << "\tReason:     " << ReasonToString(itsReason) << endentry;
}

int AAbortRQPDU::Write(PDUOutputStream& stream) {
    // Must run before the length is used below, since a default-constructed object still holds 0.
    Size();
    if (gTCTracer.Trace(TCTrace::TCTraceAssociation))
        Trace("AAbortRQPDU::Write(): sending AAbortRQPDU: ");
    WholePDUWrite whole(stream, PDUOutputStream::AAbortRQ, itsPDULength);
    // The array order is the wire order, and ReadDynamic reads the same four fields in the same
    // sequence.
    const unsigned char body[4] = {itsReserved2, itsReserved3, itsSource, itsReason};
    stream.Write(body, sizeof body);
    whole.Send();
    return 1;
}

int AAbortRQPDU::Read(PDUInputStream& stream, unsigned& count) {
    return PDUCodec::ReadPDU(*this, itsPDUType, stream, count, "AAbortRQPDU::Read: ", PDUCodec::TypeText::None);
}

int AAbortRQPDU::ReadDynamic(PDUInputStream& stream, unsigned& count) {
    itsReserved = stream.GetReserved();
    itsPDULength = stream.GetPDULength();
    // The tests short-circuit, so reading stops at the first byte that is not delivered.
    if (stream.DULRead(itsReserved2) != 1 || stream.DULRead(itsReserved3) != 1 ||
        stream.DULRead(itsSource) != 1 || stream.DULRead(itsReason) != 1)
        PDUCodec::Fail("AAbortRQPDU::ReadDynamic: EOF while reading body", TCEndOfFile);
    if (itsPDULength != 4)
        PDUCodec::Fail("AAbortRQPDU::Read: invalid PDU length", TCPDULengthMismatch);
    // Four body bytes plus five of the six header bytes.
    count = 9;
    if (gTCTracer.Trace(TCTrace::TCTraceAssociation))
        Trace("AAbortRQPDU::Read(): read AAbortRQPDU: ");
    return 1;
}
