#pragma once

#include <cstddef>
#include <vector>

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"

class DULStream;
class IOBuffer;

// Builds the PDUs of one association: the body of the PDU being built is collected in a list of
// buffers and sent, behind its own 6-byte header, when it is finished or full. A body never exceeds
// the maximum user data size (the maximum send length minus the header); longer writes are cut into
// several PDUs of the same type. An empty PDU is never sent.
class TAGCORE_API PDUOutputStream {
public:
    enum PDUType {
        AAssociateRQ = 1,
        AAssociateAC = 2,
        AAssociateRJ = 3,
        PDataTF = 4,
        AReleaseRQ = 5,
        AReleaseRP = 6,
        AAbortRQ = 7,
    };

    // An empty PDU of type 0; the maximum user data size is maxSendLength - 6 (a send length below 14
    // counts as 14). The transport stays the caller's.
    PDUOutputStream(DULStream& transport, unsigned maxSendLength);
    // Drops a buffered body without sending it.
    virtual ~PDUOutputStream();
    PDUOutputStream(const PDUOutputStream&) = delete;
    PDUOutputStream& operator=(const PDUOutputStream&) = delete;

    // Changing the type while body bytes are buffered fails with result 6.
    void SetPDUType(PDUType type);
    unsigned char GetPDUType() const { return itsPDUType >= 8 ? 0 : itsPDUType; }

    // Appends bytes to the body, sending each PDU as it fills.
    void Write(const unsigned char* data, size_t count);
    // Takes the buffer and appends its unread bytes as one block, never split: a block that does not fit
    // sends the PDU built so far first. A block above the maximum user data size fails with result 7
    // (the buffer is deleted).
    void Write(IOBuffer* buffer);
    // Big-endian fields through Write.
    void DULWrite(unsigned char value);
    void DULWrite(unsigned short value);
    void DULWrite(unsigned int value);

    // Sends the PDU built so far; nothing when its body is empty. The type stays.
    void FinishPDU();
    // Drops the body built so far without sending it. The type stays.
    void DiscardPDU();
    virtual void FlushOutput();
    // The smaller of the maximum user data size and the transport's maximum output block size.
    virtual unsigned GetMaximumOutputBlockSize() const;

    unsigned GetMaxUserDataSize() const { return itsMaxUserDataSize; }
    unsigned GetAvailableFreeSpace() const { return itsMaxUserDataSize - itsPDULength; }
    unsigned GetPDULength() const { return itsPDULength; }
    unsigned GetMaxPDUSendLength() const { return itsMaxUserDataSize + 6; }
    // Below 14 counts as 14. Lowering it below the buffered body sends that body first.
    void SetMaxPDUSendLength(unsigned length);

    // The maximum send length of new associations; values below 14 are stored as 14.
    static unsigned GetDefaultMaxPDUSendLength();
    static void SetDefaultMaxPDUSendLength(unsigned length);
    static RWCString PDUTypeToString(PDUType type);

    static unsigned itsDefaultMaxPDUSendLength;

private:
    unsigned NewBufferCapacity() const;

    unsigned char itsPDUType;
    unsigned char itsReserved;
    unsigned itsPDULength;
    std::vector<IOBuffer*> itsBuffers;
    DULStream& itsTransport;
    unsigned itsBlockSize;
    unsigned itsMaxUserDataSize;
};
