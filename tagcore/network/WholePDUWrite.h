#pragma once

#include "tagcore/network/PDUOutputStream.h"

// Writes one association PDU as a whole: sets the PDU type, lets the body exceed the stream's maximum
// send length (that limit is negotiated for P-DATA only), and either sends the PDU (Send) or, when the
// writer gives up half-way, drops the bytes appended so far so that no partial PDU is ever sent.
// Internal to the toolkit.
class WholePDUWrite {
public:
    WholePDUWrite(PDUOutputStream& stream, PDUOutputStream::PDUType type, unsigned pduLength);
    ~WholePDUWrite();
    WholePDUWrite(const WholePDUWrite&) = delete;
    WholePDUWrite& operator=(const WholePDUWrite&) = delete;

    // FinishPDU and FlushOutput.
    void Send();

private:
    PDUOutputStream& itsStream;
    unsigned itsSavedSendLength;
    bool itsSent;
};
