#pragma once

#include <cstddef>

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/io/InputStream.h"

class DULStream;

// Reads the PDUs of one association from its transport stream: Start opens the next PDU (its 6-byte
// header), and the body can then be read up to, and never beyond, the PDU's end.
//
// Items inside a PDU can narrow the readable part further with an ItemBound: while one is alive,
// Read, Skip and DULRead stop at the end of that item, so a length field from the peer can never make a
// reader run into the next item or the next PDU.
//
// Every failure is a StreamIOException (system error 0); the end of the transport before a header is
// not a failure: Start returns 0.
class TAGCORE_API PDUInputStream : public InputStream {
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

    // Keeps the readable end of the current PDU at the end of one item while it lives. The length must
    // not exceed GetAvailableLength(); a longer one is cut to it (callers check and refuse first).
    class TAGCORE_API ItemBound {
    public:
        ItemBound(PDUInputStream& stream, unsigned length);
        ~ItemBound();
        ItemBound(const ItemBound&) = delete;
        ItemBound& operator=(const ItemBound&) = delete;

    private:
        PDUInputStream& itsStream;
        unsigned itsSavedFloor;
    };

    // No PDU open; the maximum receive length is the current default. The transport stays the caller's.
    explicit PDUInputStream(DULStream& transport);
    ~PDUInputStream() override;
    PDUInputStream(const PDUInputStream&) = delete;
    PDUInputStream& operator=(const PDUInputStream&) = delete;

    // Opens the next PDU, or confirms the open one; 1 when a PDU is open, 0 at the end of the transport.
    int Start();

    // Up to count body bytes of the open PDU (or of the innermost item bound); fewer at its end.
    unsigned int Read(unsigned char* buffer, unsigned int count) override;
    // Skips up to count body bytes the same way; the count skipped.
    unsigned int Skip(unsigned int count) override;
    // Start, then skips the whole body; 1 when both succeeded.
    int DiscardPDU();

    // Big-endian fields of 1, 2 or 4 bytes of the open PDU. A field that does not fit into what is left
    // of the PDU (or of the item bound) is not read at all and 0 is returned; otherwise the count read.
    size_t DULRead(unsigned char& value);
    size_t DULRead(unsigned short& value);
    size_t DULRead(unsigned int& value);

    // The header of the open PDU. The type reads 0 for a stored byte of 8 or more.
    unsigned char GetPDUType() const;
    unsigned char GetReserved() const { return itsReserved; }
    unsigned GetPDULength() const { return itsPDULength; }
    // Body bytes of the open PDU not consumed yet (0: no PDU open).
    long long GetRemainingLength() const override { return itsRemainingLength; }
    // Body bytes that may still be read before the innermost item bound or the PDU's end.
    unsigned GetAvailableLength() const { return itsRemainingLength - itsFloor; }
    int HasMoreData() const { return itsRemainingLength != 0 ? 1 : 0; }
    // 1 once the transport has delivered fewer bytes than asked for: its input has ended. A read that
    // fails while this is 0 failed on the PDU's own contents (a length that does not match them), not
    // because the peer went away.
    int TransportEnded() const { return itsTransportEnded; }

    // 0 means no limit; 1 to 7 are stored as 8.
    unsigned GetMaxPDUReceiveLength() const { return itsMaxPDUReceiveLength; }
    void SetMaxPDUReceiveLength(unsigned length);
    static unsigned GetDefaultMaxPDUReceiveLength();
    static void SetDefaultMaxPDUReceiveLength(unsigned length);

    unsigned int GetPreferredInputBlockSize() const override;
    void SetPreferredInputBlockSize(unsigned int size) override;
    // Closes the transport stream.
    void Close() override;

    // "AAssociateRQ" ... "AAbortRQ", or "Invalid PDU Type (n)".
    static RWCString PDUTypeToString(PDUType type);

    // The maximum receive length that new PDU input streams start with (0: no limit).
    static unsigned itsDefaultMaxPDUReceiveLength;

private:
    int ReadHeader();

    unsigned char itsPDUType;
    unsigned char itsReserved;
    unsigned itsPDULength;
    unsigned itsRemainingLength;
    // Bytes at the end of the open PDU that lie beyond the innermost item bound.
    unsigned itsFloor;
    DULStream& itsTransport;
    unsigned itsMaxPDUReceiveLength;
    int itsTransportEnded = 0;
};
