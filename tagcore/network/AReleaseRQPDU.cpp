/*
 * Encodes and decodes the A-RELEASE-RQ, a header followed by one reserved 4-byte value. Sending
 * goes from Size through WholePDUWrite to Send; receiving goes through PDUCodec::ReadPDU, with
 * ReadDynamic taking the length from the stream's header and then the body.
 */
#include "tagcore/network/AReleaseRQPDU.h"

#include "tagcore/network/PDUCodec.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/WholePDUWrite.h"

AReleaseRQPDU::AReleaseRQPDU() : itsReserved(0), itsPDULength(0), itsReservedBody(0) {}

AReleaseRQPDU::~AReleaseRQPDU() = default;

unsigned AReleaseRQPDU::Size() {
    itsPDULength = 4;
    // The 6 header bytes plus the 4 body bytes; itsPDULength itself leaves the header out.
    return 10;
}

int AReleaseRQPDU::Write(PDUOutputStream& stream) {
    Size();
    WholePDUWrite whole(stream, PDUOutputStream::AReleaseRQ, itsPDULength);
    stream.DULWrite(itsReservedBody);
    // The body has to be written before this call, which sends header and body together.
    whole.Send();
    return 1;
}

int AReleaseRQPDU::Read(PDUInputStream& stream, unsigned& count) {
    return PDUCodec::ReadPDU(*this, itsPDUType, stream, count, "AReleaseRQPDU::Read: ", PDUCodec::TypeText::None);
}

int AReleaseRQPDU::ReadDynamic(PDUInputStream& stream, unsigned& count) {
    itsReserved = stream.GetReserved();
    itsPDULength = stream.GetPDULength();
    if (stream.DULRead(itsReservedBody) != 4)
        PDUCodec::Fail("AReleaseRQPDU::ReadDynamic: EOF while reading body", TCEndOfFile);
    if (itsPDULength != 4)
        PDUCodec::Fail("AReleaseRQPDU::ReadDynamic: invalid PDU length", TCPDULengthMismatch);
    count = 9;
    return 1;
}
