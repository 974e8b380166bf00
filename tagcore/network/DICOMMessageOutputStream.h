#pragma once

#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/io/OutputStream.h"
#include "tagcore/network/PDVOutputStream.h"

class IOBuffer;
class PDUOutputStream;

// An output stream that carries one DIMSE message (a command set or a data set) to the peer: the
// element writers write into it, and it cuts what they write into PDVs (see PDVOutputStream).
//
//   DICOMMessageOutputStream message(pduStream);
//   message.SetMessageType(PDVOutputStream::DataSet);
//   message.SetPresentationContextID(id);
//   ... writes ...
//   message.FinishMessage();   // the PDU holding the last fragment stays buffered in pduStream
//
// Writes through either base reach the same stream and are counted in the message length.
class TAGCORE_API DICOMMessageOutputStream : public OutputStream, public PDVOutputStream {
public:
    // A PDU of another type still buffered in the PDU stream is sent first; the PDU type becomes
    // P-DATA-TF.
    explicit DICOMMessageOutputStream(PDUOutputStream& pduStream);
    // A message that was begun and not finished is finished here (its held-back fragment is sent as the
    // last one); failures of that are swallowed.
    ~DICOMMessageOutputStream() override;

    void Write(IOBuffer* buffer) override;
    void Write(const unsigned char* data, unsigned int count) override;
    // Closes the current PDV (it becomes the held-back one); nothing is sent as the last fragment.
    void Flush() override;
    unsigned int GetMaximumOutputBlockSize() const override;
    // No effect when unchanged; a change after any byte of the message was written fails with result 6.
    void SetMessageType(MessageType type) override;
    void SetPresentationContextID(unsigned char id) override;

    // Writes the last fragment and flushes the transport; the message length returns to 0. The PDU
    // holding the last fragment is not sent, so the next message may share it: FinishPDU sends it.
    void FinishMessage();
    // Bytes written into the current message.
    unsigned GetLength() const { return itsMessageLength; }

private:
    unsigned itsMessageLength;
};
