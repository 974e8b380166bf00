/*
 * Encodes and decodes the A-RELEASE-RP, whose only content after the header is a reserved 4-byte
 * value. Write fixes the length and sends through WholePDUWrite, while Read leaves the header to
 * PDUCodec::ReadPDU and the body to ReadDynamic.
 */
#include "tagcore/network/AReleaseRPPDU.h"

#include "tagcore/network/PDUCodec.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/WholePDUWrite.h"

AReleaseRPPDU::AReleaseRPPDU() : itsReserved(0), itsPDULength(0), itsReservedBody(0) {}

AReleaseRPPDU::~AReleaseRPPDU() = default;

unsigned AReleaseRPPDU::Size() {
    itsPDULength = 4;
    return 10;
}

int AReleaseRPPDU::Write(PDUOutputStream& stream) {
    // Has to come first, because WholePDUWrite is given itsPDULength on the next line.
    Size();
    WholePDUWrite whole(stream, PDUOutputStream::AReleaseRP, itsPDULength);
    stream.DULWrite(itsReservedBody);
    whole.Send();
    return 1;
}

int AReleaseRPPDU::Read(PDUInputStream& stream, unsigned& count) {
    return PDUCodec::ReadPDU(*this, itsPDUType, stream, count, "AReleaseRPPDU::Read: ", PDUCodec::TypeText::Hex);
}

int AReleaseRPPDU::ReadDynamic(PDUInputStream& stream, unsigned& count) {
    itsReserved = stream.GetReserved();
    itsPDULength = stream.GetPDULength();
    if (stream.DULRead(itsReservedBody) != 4)
        PDUCodec::Fail("AReleaseRPPDU::ReadDynamic: EOF while reading body", TCEndOfFile);
    if (itsPDULength != 4)
        PDUCodec::Fail("AReleaseRPPDU::ReadDynamic: invalid PDU length", TCPDULengthMismatch);
    // The type byte is not counted: 5 further header bytes and 4 of body.
    count = 9;
    return 1;
}
