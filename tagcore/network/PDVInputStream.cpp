/*
 * Parses the PDV headers inside P-DATA-TF PDUs and meters out the data behind each one. Start goes
 * through ReadHeader, which opens another PDU when the current one is used up, checks the length
 * and fills the header fields. Read and Skip then count the remaining length down, and once it
 * reaches zero Start may move on to the next PDV. The end-of-message flag outlives its PDV,
 * because it decides whether an ending transport is a normal end or a failure.
 */
#include "tagcore/network/PDVInputStream.h"

#include <algorithm>

#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/network/PDUCodec.h"
#include "tagcore/network/PDUInputStream.h"

// The end-of-message flag starts at 1 so that a transport ending before the first PDV makes Start
// return 0 instead of failing.
PDVInputStream::PDVInputStream(PDUInputStream& pduStream)
    : itsPDVLength(0), itsPresentationContextID(0), itsMessageType(NoMessageType), itsEndOfMessage(1),
      itsRemainingLength(0), itsPDUStream(pduStream) {}

PDVInputStream::~PDVInputStream() = default;

RWCString PDVInputStream::MessageTypeToString(MessageType type) {
    switch (type) {
    case Command: return "COMMAND";
    case DataSet: return "DATA";
    default: break;
    }
    return RWCString("Invalid Message Type (") + PDUCodec::Decimal(static_cast<int>(type)) + ")";
}

int PDVInputStream::Start() {
    if (itsRemainingLength != 0) {
        // An untouched PDV still has its item length minus the two header bytes left. With item
        // length 102, 100 bytes remaining means nothing was read and the open PDV is confirmed; 99
        // means it was partly read and Start fails. The test for more than 1 keeps the subtraction
        // from wrapping.
        if (itsPDVLength > 1 && itsPDVLength - 2 == itsRemainingLength)
            return 1;
        PDUCodec::Fail("PDVInputStream::Start(): Previous PDV not finished when attempting to start reading next PDV",
                       TCPDVNotFullyRead);
    }
    return ReadHeader();
}

int PDVInputStream::ReadHeader() {
    // Cleared first so that any failure below leaves no PDV open. The end-of-message flag is left
    // alone, since the check at the end of the transport needs its value from the previous PDV.
    itsPDVLength = 0;
    itsRemainingLength = 0;
    itsPresentationContextID = 0;
    itsMessageType = NoMessageType;

    // One PDU may hold several PDVs, so a new PDU is opened, and its type checked, only when the
    // current one has no bytes left.
    if (itsPDUStream.GetRemainingLength() == 0) {
        if (!itsPDUStream.Start()) {
            if (itsEndOfMessage)
                return 0;
            PDUCodec::Fail("PDVInputStream::ReadHeader(): EOF while reading PDV header", TCEndOfFile);
        }
        if (itsPDUStream.GetPDUType() != PDUInputStream::PDataTF)
            PDUCodec::Fail("PDVInputStream::ReadHeader(): Unexpected PDU type received - Expected PDataTF PDU but got " +
                               PDUInputStream::PDUTypeToString(
                                   static_cast<PDUInputStream::PDUType>(itsPDUStream.GetPDUType())),
                           TCUnexpectedPDUType);
    }

    unsigned char field[4];
    const unsigned got = itsPDUStream.Read(field, sizeof field);
    if (got == 0)
        PDUCodec::Fail("PDVInputStream::ReadHeader(): EOF while reading length", TCEndOfFile);
    if (got != sizeof field)
        PDUCodec::Fail("PDVInputStream::ReadHeader(): Short read while reading length", TCInternalError);
    // Most significant byte first: 00 00 01 02 gives 258. The casts make the shifts unsigned,
    // because a first byte of 0x80 or more would not fit a signed int.
    const unsigned itemLength = (unsigned(field[0]) << 24) | (unsigned(field[1]) << 16) |
                                (unsigned(field[2]) << 8) | unsigned(field[3]);
    // A length that cannot even hold the two header bytes would make the data length wrap around; the
    // message is broken and nothing more of it is read.
    if (itemLength < 2) {
        itsEndOfMessage = 1;
        PDUCodec::Fail("PDVInputStream::ReadHeader(): Invalid PDV length " + PDUCodec::Decimal(itemLength) +
                           " (smaller than 2)",
                       TCPDULengthMismatch);
    }

    unsigned char id = 0;
    if (itsPDUStream.Read(&id, 1) != 1)
        PDUCodec::Fail("PDVInputStream::ReadHeader(): EOF while reading presentation context ID", TCEndOfFile);
    unsigned char control = 0;
    if (itsPDUStream.Read(&control, 1) != 1)
        PDUCodec::Fail("PDVInputStream::ReadHeader(): EOF while reading PDV message header", TCEndOfFile);

    // A PDV never spans two PDUs: one that claims more than its PDU holds would read the next PDU's
    // header as data.
    const unsigned dataLength = itemLength - 2;
    // The ID and control byte are already consumed here, so data length is compared with data
    // length. With item length 102 and 90 bytes left, 100 exceeds 90 and the message reports 92,
    // the two bytes added back.
    const long long leftInPDU = itsPDUStream.GetRemainingLength();
    if (static_cast<long long>(dataLength) > leftInPDU) {
        itsEndOfMessage = 1;
        PDUCodec::Fail("PDVInputStream::ReadHeader(): PDV length " + PDUCodec::Decimal(itemLength) +
                           " exceeds the " + PDUCodec::Decimal(leftInPDU + 2) + " bytes left in its PDU",
                       TCPDULengthMismatch);
    }

    // The members are set only after every check has passed, so a refused header is never visible
    // through the getters.
    itsPDVLength = itemLength;
    itsPresentationContextID = id;
    // Bit 0 marks a command and bit 1 the last fragment: 3 is the end of a command, 2 the end of a
    // data set, 0 a data set fragment with more to follow. Other bits are ignored.
    itsMessageType = (control & 1) ? Command : DataSet;
    itsEndOfMessage = (control & 2) ? 1 : 0;
    itsRemainingLength = dataLength;

    if (gTCTracer.Trace(TCTrace::TCTracePDUVerbose))
        gTCTracer << startinfoentry << "PDVInputStream::ReadHeader(): read PDV header\n"
                  << "\tPDV Length:              " << itsPDVLength
                  << "\n\tRemaining PDV Length:    " << itsRemainingLength
                  << "\n\tPresentation Context ID: " << static_cast<unsigned>(itsPresentationContextID)
                  << "\n\tMessage Type:            " << MessageTypeToString(itsMessageType)
                  << "\n\tEnd of Message:          " << (itsEndOfMessage ? "Yes" : "No") << endentry;
    return 1;
}

// Loops because the PDU stream may deliver less than asked. It stops at the end of the PDV without
// opening the next: asking for 50 with 30 remaining returns 30, and the next call returns 0.
// Capping the result at the amount wanted keeps the remaining length from wrapping below zero.
unsigned int PDVInputStream::Read(unsigned char* buffer, unsigned int count) {
    unsigned int total = 0;
    while (total < count && itsRemainingLength != 0) {
        const unsigned want = std::min(count - total, itsRemainingLength);
        const unsigned got = std::min(itsPDUStream.Read(buffer + total, want), want);
        if (got == 0)
            PDUCodec::Fail("PDVInputStream::Read(uchar_t* theBuffer, size_t theLength): EOF before end of PDV data "
                           "(expected " +
                               PDUCodec::Decimal(want) + " bytes, got 0)",
                           TCEndOfFile);
        itsRemainingLength -= got;
        total += got;
    }
    if (total != 0 && gTCTracer.Trace(TCTrace::TCTracePDU))
        gTCTracer << startinfoentry << "PDVInputStream::Read(): read " << total << " bytes, " << itsRemainingLength
                  << " left in PDV" << endentry;
    return total;
}

// Keeps the same accounting as Read, so the two can be mixed freely within one PDV.
unsigned int PDVInputStream::Skip(unsigned int count) {
    unsigned int total = 0;
    while (total < count && itsRemainingLength != 0) {
        const unsigned want = std::min(count - total, itsRemainingLength);
        const unsigned got = std::min(itsPDUStream.Skip(want), want);
        if (got == 0)
            PDUCodec::Fail("PDVInputStream::Skip(): EOF before end of PDV data (expected " + PDUCodec::Decimal(want) +
                               " bytes, got 0)",
                           TCEndOfFile);
        itsRemainingLength -= got;
        total += got;
    }
    return total;
}

void PDVInputStream::Close() { itsPDUStream.Close(); }

unsigned int PDVInputStream::GetPreferredInputBlockSize() const { return itsPDUStream.GetPreferredInputBlockSize(); }
