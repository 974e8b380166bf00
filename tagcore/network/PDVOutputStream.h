#pragma once

#include <vector>

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"

class IOBuffer;
class PDUOutputStream;

// Cuts one DIMSE message (a command set or a data set) into presentation data values and puts them
// into P-DATA-TF PDUs. A PDV with its 6-byte header exactly fills one PDU body at most, and a PDV never
// spans two PDUs.
//
// One complete PDV is always held back (the pending PDV): only when the next PDV is closed, or the
// message finished, is it known whether the pending one is the last fragment, and it is written with
// the last-fragment bit accordingly. A stream carries exactly one message; once its last fragment is
// written the stream is spent.
//
// Failures are StreamIOExceptions (system error 0).
class TAGCORE_API PDVOutputStream {
public:
    enum MessageType { NoMessageType = 0, Command = 1, DataSet = 2 };

    // Empty current PDV, nothing pending. The maximum PDV data size is fixed here from the PDU stream's
    // maximum user data size. The PDU stream stays the caller's.
    explicit PDVOutputStream(PDUOutputStream& pduStream);
    // Drops the current and the pending PDV unsent.
    virtual ~PDVOutputStream();
    PDVOutputStream(const PDVOutputStream&) = delete;
    PDVOutputStream& operator=(const PDVOutputStream&) = delete;

    // Closes the current PDV; with last set, the message's last fragment is written.
    virtual void FinishPDV(int last);
    // Appends bytes to the message, closing PDVs as they fill.
    virtual void Write(const unsigned char* data, unsigned int count);
    // Takes the buffer and appends its unread bytes to the current PDV as one block, never split: a
    // block that does not fit closes the current PDV first. A block larger than a PDV can carry fails
    // with result 7 (the buffer is deleted).
    virtual void Write(IOBuffer* buffer);
    // The smaller of the maximum PDV data size and the PDU stream's maximum output block size.
    virtual unsigned int GetMaximumOutputBlockSize() const;
    // A change while the current PDV holds data fails with result 6.
    virtual void SetMessageType(MessageType type);
    virtual void SetPresentationContextID(unsigned char id);
    // The PDU stream's FlushOutput.
    virtual void FlushOutput();

    // Sends the PDU built so far.
    void FinishPDU();

    MessageType GetMessageType() const { return itsMessageType; }
    unsigned char GetPresentationContextID() const { return itsPresentationContextID; }
    // Data bytes collected in the current PDV.
    unsigned GetPDVLength() const { return itsPDVLength; }
    unsigned GetAvailableFreeSpace() const { return itsMaxPDVDataSize - itsPDVLength; }
    // The most data bytes one PDV carries.
    unsigned GetMaxUserDataSize() const { return itsMaxPDVDataSize; }
    // The PDU stream's maximum user data size.
    unsigned GetMaxPDVSize() const;
    // True once the message's last fragment has been handed to the PDU stream.
    int IsLastFragmentWritten() const { return itsLastFragmentWritten; }

    // "COMMAND", "DATA", or "Invalid Message Type (n)".
    static RWCString MessageTypeToString(MessageType type);

protected:
    PDUOutputStream& GetPDUStream() const { return itsPDUStream; }

private:
    void WritePendingPDV(int last);
    unsigned NewBufferCapacity() const;
    static void DeleteBuffers(std::vector<IOBuffer*>& buffers);

    unsigned itsPDVLength;
    unsigned char itsPresentationContextID;
    MessageType itsMessageType;
    int itsLastFragmentWritten;
    unsigned itsMaxPDVDataSize;
    std::vector<IOBuffer*> itsBuffers;
    PDUOutputStream& itsPDUStream;

    MessageType itsPendingMessageType;
    unsigned itsPendingLength;
    std::vector<IOBuffer*> itsPendingBuffers;
    unsigned char itsPendingPresentationContextID;
};
