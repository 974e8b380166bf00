/*
 * Keeps a running byte count for one outgoing message while the PDV base class does the cutting
 * into fragments. Everything decided here rests on that count: at zero the message type and
 * presentation context may still change and destruction sends nothing, while above zero both are
 * fixed until FinishMessage resets it.
 */
#include "tagcore/network/DICOMMessageOutputStream.h"

#include "tagcore/foundation/IOBuffer.h"
#include "tagcore/network/PDUCodec.h"
#include "tagcore/network/PDUOutputStream.h"

DICOMMessageOutputStream::DICOMMessageOutputStream(PDUOutputStream& pduStream)
    : PDVOutputStream(pduStream), itsMessageLength(0) {
    // FinishPDU has to come before SetPDUType, so that bytes already buffered leave under their
    // own type.
    if (pduStream.GetPDUType() != PDUOutputStream::PDataTF) {
        pduStream.FinishPDU();
        pduStream.SetPDUType(PDUOutputStream::PDataTF);
    }
}

DICOMMessageOutputStream::~DICOMMessageOutputStream() {
    if (itsMessageLength == 0)
        return;
    try {
        FinishPDV(1);
        FlushOutput();
    } catch (...) {
        // The stream is being destroyed, typically while a failure is handled: nothing to report to.
    }
}

void DICOMMessageOutputStream::Write(IOBuffer* buffer) {
    // Taken before the hand-over, because the buffer's unread bytes cannot be relied on
    // afterwards. A null buffer counts as 0.
    const unsigned count = buffer ? buffer->GetBytesAvailable() : 0;
    PDVOutputStream::Write(buffer);
    itsMessageLength += count;
}

void DICOMMessageOutputStream::Write(const unsigned char* data, unsigned int count) {
    PDVOutputStream::Write(data, count);
    // Raised only after the base call has returned, so a write that throws is not counted.
    itsMessageLength += count;
}

void DICOMMessageOutputStream::Flush() { FinishPDV(0); }

unsigned int DICOMMessageOutputStream::GetMaximumOutputBlockSize() const {
    return PDVOutputStream::GetMaximumOutputBlockSize();
}

void DICOMMessageOutputStream::SetMessageType(MessageType type) {
    // Checked before the length, so setting the same type again in mid-message is harmless.
    if (type == GetMessageType())
        return;
    if (itsMessageLength != 0)
        PDUCodec::Fail("DICOMMessageOutputStream::SetMessageType(): Invalid attempt to change message type for "
                       "non-empty message",
                       TCInternalError);
    PDVOutputStream::SetMessageType(type);
}

void DICOMMessageOutputStream::SetPresentationContextID(unsigned char id) {
    if (id == GetPresentationContextID())
        return;
    if (itsMessageLength != 0)
        PDUCodec::Fail("DICOMMessageOutputStream::SetPresentationContextID(): Invalid attempt to change "
                       "presentation context ID for non-empty message",
                       TCInternalError);
    PDVOutputStream::SetPresentationContextID(id);
}

void DICOMMessageOutputStream::FinishMessage() {
    FinishPDV(1);
    FlushOutput();
    // Reset last: if either call above throws, the length stays above zero and the destructor
    // tries to finish the message again.
    itsMessageLength = 0;
}
