/*
 * Cuts the transport's byte stream into PDUs and keeps readers inside the one that is open. A
 * header sets itsRemainingLength to the body length, reads and skips lower it by the bytes
 * delivered, and at zero the next Start reads a new header. itsFloor counts the remaining bytes
 * that lie beyond the current item, so the readable amount is itsRemainingLength minus itsFloor. A
 * body has to be consumed or discarded completely before the next PDU can be opened.
 */
#include "tagcore/network/PDUInputStream.h"

#include <algorithm>

#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/network/DULStream.h"
#include "tagcore/network/PDUCodec.h"

unsigned PDUInputStream::itsDefaultMaxPDUReceiveLength = 32768;

namespace {

unsigned NormalisedReceiveLength(unsigned length) {
    return (length != 0 && length < 8) ? 8 : length;
}

void TraceHeader(const char* where, const PDUInputStream& stream) {
    gTCTracer << startinfoentry << where << "\n"
              << "\tPDU Type:             "
              << PDUInputStream::PDUTypeToString(static_cast<PDUInputStream::PDUType>(stream.GetPDUType()))
              << "\n\tReserved:             " << static_cast<unsigned>(stream.GetReserved())
              << "\n\tPDU Length:           " << stream.GetPDULength()
              << "\n\tRemaining PDU Length: " << static_cast<unsigned>(stream.GetRemainingLength())
              << endentry;
}

} // namespace

// The floor is measured from the PDU's end, so it stays right while bytes are consumed. With 100
// bytes remaining, no outer bound and an item of 30, the floor becomes 70; after 10 bytes are
// read, 90 remain and 20 are available.
PDUInputStream::ItemBound::ItemBound(PDUInputStream& stream, unsigned length)
    : itsStream(stream), itsSavedFloor(stream.itsFloor) {
    const unsigned available = stream.GetAvailableLength();
    // A length at or above what is available keeps the outer floor, so a nested bound can narrow
    // the readable part but not widen it.
    if (length < available)
        stream.itsFloor = stream.itsRemainingLength - length;
}

// The cap keeps the floor at or below itsRemainingLength; above it, the unsigned subtraction in
// GetAvailableLength would wrap to a huge count.
PDUInputStream::ItemBound::~ItemBound() {
    // The bound never outlives the PDU it was set in; a new header resets the floor anyway.
    itsStream.itsFloor = std::min(itsSavedFloor, itsStream.itsRemainingLength);
}

PDUInputStream::PDUInputStream(DULStream& transport)
    : itsPDUType(0), itsReserved(0), itsPDULength(0), itsRemainingLength(0), itsFloor(0),
      itsTransport(transport), itsMaxPDUReceiveLength(itsDefaultMaxPDUReceiveLength) {}

PDUInputStream::~PDUInputStream() = default;

unsigned char PDUInputStream::GetPDUType() const {
    return itsPDUType >= 8 ? 0 : itsPDUType;
}

RWCString PDUInputStream::PDUTypeToString(PDUType type) {
    switch (type) {
    case AAssociateRQ:
        return "AAssociateRQ";
    case AAssociateAC:
        return "AAssociateAC";
    case AAssociateRJ:
        return "AAssociateRJ";
    case PDataTF:
        return "PDataTF";
    case AReleaseRQ:
        return "AReleaseRQ";
    case AReleaseRP:
        return "AReleaseRP";
    case AAbortRQ:
        return "AAbortRQ";
    }
    return RWCString("Invalid PDU Type (") + PDUCodec::Decimal(static_cast<int>(type)) + ")";
}

// Tells three states apart: an untouched body has its header checked again, a partly read body is
// accepted as it is, and with nothing remaining the next header is read. A PDU with an empty body
// leaves nothing remaining, so the following Start already moves past it.
int PDUInputStream::Start() {
    if (itsRemainingLength != 0 && itsRemainingLength == itsPDULength) {
        // The header is read but no body byte yet: check it again.
        if (gTCTracer.Trace(TCTrace::TCTracePDUVerbose))
            TraceHeader("PDUInputStream::Start(): PDU header already read", *this);
        const RWCString typeText = PDUTypeToString(static_cast<PDUType>(GetPDUType()));
        if (itsPDUType == 0 || itsPDUType > 7)
            PDUCodec::Fail("PDUInputStream::ReadHeader(): Received " + typeText + " with invalid PDU type",
                           TCInvalidPDU);
        // SetMaxPDUReceiveLength may have lowered the limit since the header was read, so the
        // length is compared again.
        if (itsMaxPDUReceiveLength != 0 && itsPDULength > itsMaxPDUReceiveLength)
            PDUCodec::Fail("PDUInputStream::ReadHeader(): Received " + typeText +
                               " with length exceeding allowed maximum length",
                           TCPDULengthMismatch);
        return 1;
    }
    if (itsRemainingLength != 0)
        return 1;
    return ReadHeader();
}

// Returns 0 when the transport ends before the length field begins, and throws when it ends inside
// that field.
int PDUInputStream::ReadHeader() {
    itsFloor = 0;
    itsTransport.SetReadAheadLimit(10);
    unsigned char type = 0;
    if (itsTransport.Read(&type, 1) != 1) {
        itsTransportEnded = 1;
        return 0;
    }
    if (type == 0 || type > 7) {
        itsPDUType = type;
        PDUCodec::Fail("PDUInputStream::ReadHeader(): Received " + PDUTypeToString(static_cast<PDUType>(0)),
                       TCInvalidPDU);
    }
    unsigned char reserved = 0;
    if (itsTransport.Read(&reserved, 1) != 1) {
        itsTransportEnded = 1;
        return 0;
    }
    unsigned char field[4];
    const size_t got = itsTransport.Read(field, sizeof field);
    if (got != sizeof field)
        itsTransportEnded = 1;
    if (got == 0)
        return 0;
    const RWCString typeText = PDUTypeToString(static_cast<PDUType>(type));
    if (got != sizeof field)
        PDUCodec::Fail("PDUInputStream::ReadHeader(): Short read while reading PDU length of " + typeText,
                       TCEndOfFile);
    // The length is big-endian: the bytes 00 00 01 0A give 266.
    const unsigned length = (unsigned(field[0]) << 24) | (unsigned(field[1]) << 16) |
                            (unsigned(field[2]) << 8) | unsigned(field[3]);
    itsPDUType = type;
    itsReserved = reserved;
    itsPDULength = length;
    // itsRemainingLength is still 0 here, so a refused PDU does not count as open, while its type
    // and length can already be asked for in a trace.
    if (itsMaxPDUReceiveLength != 0 && length > itsMaxPDUReceiveLength)
        PDUCodec::Fail("PDUInputStream::ReadHeader(): Received " + typeText +
                           " with length exceeding allowed maximum length",
                       TCPDULengthMismatch);
    itsRemainingLength = length;
    itsTransport.SetReadAheadLimit(length);
    if (gTCTracer.Trace(TCTrace::TCTracePDU))
        TraceHeader("PDUInputStream::ReadHeader(): read PDU header", *this);
    return 1;
}

// Loops because the transport may deliver less than was asked for. A transport that ends before
// the first byte gives 0 and one that ends later throws, so a smaller count above 0 means that the
// item or the PDU ended.
unsigned int PDUInputStream::Read(unsigned char* buffer, unsigned int count) {
    unsigned int total = 0;
    while (total < count) {
        const unsigned available = GetAvailableLength();
        if (available == 0)
            break;
        const size_t want = std::min<size_t>(count - total, available);
        size_t got = itsTransport.Read(buffer + total, want);
        if (got < want)
            itsTransportEnded = 1;
        if (got == 0) {
            if (total == 0)
                return 0;
            PDUCodec::Fail("PDUInputStream::Read: EOF before end of PDU data", TCEndOfFile);
        }
        // Without this cap, a transport reporting more than was asked for would make
        // itsRemainingLength wrap below zero.
        got = std::min(got, want);
        itsRemainingLength -= static_cast<unsigned>(got);
        total += static_cast<unsigned int>(got);
    }
    if (total != 0 && gTCTracer.Trace(TCTrace::TCTracePDU))
        gTCTracer << startinfoentry << "PDUInputStream::Read(): read " << total << " bytes, "
                  << itsRemainingLength << " left in PDU" << endentry;
    return total;
}

unsigned int PDUInputStream::Skip(unsigned int count) {
    unsigned int total = 0;
    while (total < count) {
        const unsigned available = GetAvailableLength();
        if (available == 0)
            break;
        const size_t want = std::min<size_t>(count - total, available);
        size_t got = itsTransport.Skip(want);
        if (got < want)
            itsTransportEnded = 1;
        if (got == 0) {
            if (total == 0)
                return 0;
            PDUCodec::Fail("PDUInputStream::Skip: EOF before end of PDU data", TCEndOfFile);
        }
        got = std::min(got, want);
        itsRemainingLength -= static_cast<unsigned>(got);
        total += static_cast<unsigned int>(got);
    }
    return total;
}

// A PDU that is already partly read is accepted too, and then just its rest is skipped. An
// ItemBound still alive would stop the skip at the item's end.
int PDUInputStream::DiscardPDU() {
    if (!Start())
        return 0;
    // An empty body needs its own answer, because Skip returns 0 for it, which would look like a
    // failure.
    if (itsRemainingLength == 0)
        return 1;
    return Skip(itsRemainingLength) != 0 ? 1 : 0;
}

size_t PDUInputStream::DULRead(unsigned char& value) {
    if (GetAvailableLength() < 1)
        return 0;
    const size_t got = std::min<size_t>(itsTransport.DULRead(value), 1);
    if (got < 1)
        itsTransportEnded = 1;
    itsRemainingLength -= static_cast<unsigned>(got);
    return got;
}

size_t PDUInputStream::DULRead(unsigned short& value) {
    if (GetAvailableLength() < 2)
        return 0;
    const size_t got = std::min<size_t>(itsTransport.DULRead(value), 2);
    if (got < 2)
        itsTransportEnded = 1;
    itsRemainingLength -= static_cast<unsigned>(got);
    return got;
}

// Callers compare the result with the field size, since a transport ending inside the field may
// give a smaller count above 0.
size_t PDUInputStream::DULRead(unsigned int& value) {
    if (GetAvailableLength() < 4)
        return 0;
    const size_t got = std::min<size_t>(itsTransport.DULRead(value), 4);
    if (got < 4)
        itsTransportEnded = 1;
    itsRemainingLength -= static_cast<unsigned>(got);
    return got;
}

// The new limit counts from the next header check; a body that is already partly read goes on
// unaffected.
void PDUInputStream::SetMaxPDUReceiveLength(unsigned length) {
    itsMaxPDUReceiveLength = NormalisedReceiveLength(length);
}

unsigned PDUInputStream::GetDefaultMaxPDUReceiveLength() {
    return itsDefaultMaxPDUReceiveLength;
}

// Streams that exist already keep the limit they copied when they were constructed.
void PDUInputStream::SetDefaultMaxPDUReceiveLength(unsigned length) {
    itsDefaultMaxPDUReceiveLength = NormalisedReceiveLength(length);
}

unsigned int PDUInputStream::GetPreferredInputBlockSize() const {
    return itsTransport.GetPreferredInputBlockSize();
}

void PDUInputStream::SetPreferredInputBlockSize(unsigned int size) {
    itsTransport.SetPreferredInputBlockSize(size);
}

void PDUInputStream::Close() {
    itsTransport.Close();
}
