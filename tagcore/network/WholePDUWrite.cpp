/*
 * Brackets the writing of one PDU: the constructor lifts the stream's send limit if the body needs
 * it, and the destructor restores it after dropping whatever was not sent.
 */
#include "tagcore/network/WholePDUWrite.h"

WholePDUWrite::WholePDUWrite(PDUOutputStream& stream, PDUOutputStream::PDUType type, unsigned pduLength)
    : itsStream(stream), itsSavedSendLength(stream.GetMaxPDUSendLength()), itsSent(false) {
    itsStream.SetPDUType(type);
    // The second test keeps the sum below from wrapping past 32 bits; otherwise the limit stays as
    // it is.
    if (pduLength > itsStream.GetAvailableFreeSpace() &&
        pduLength <= 0xFFFFFFFFu - 6 - itsStream.GetPDULength())
        itsStream.SetMaxPDUSendLength(itsStream.GetPDULength() + pduLength + 6);
}

WholePDUWrite::~WholePDUWrite() {
    if (!itsSent)
        itsStream.DiscardPDU();
    itsStream.SetMaxPDUSendLength(itsSavedSendLength);
}

void WholePDUWrite::Send() {
    // Set first, so if a call below throws, the destructor restores the limit without discarding.
    itsSent = true;
    itsStream.FinishPDU();
    itsStream.FlushOutput();
}
