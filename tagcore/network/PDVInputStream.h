#pragma once

#include <cstddef>

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"

class PDUInputStream;

// Reads presentation data values from the P-DATA-TF PDUs of one association: Start opens the next PDV
// (opening the next PDU when the current one is used up), and Read and Skip deliver the data of that
// PDV only.
//
// A PDV whose length field is below 2 or claims more bytes than are left in its PDU is refused with
// result 24 before anything is taken from it. Every failure is a StreamIOException (system error 0).
class TAGCORE_API PDVInputStream {
public:
    enum MessageType { NoMessageType = 0, Command = 1, DataSet = 2 };

    // No PDV open; the previous message counts as finished. The PDU stream stays the caller's.
    explicit PDVInputStream(PDUInputStream& pduStream);
    virtual ~PDVInputStream();
    PDVInputStream(const PDVInputStream&) = delete;
    PDVInputStream& operator=(const PDVInputStream&) = delete;

    // Opens the next PDV, or confirms the open one when none of its data has been read (a PDV partly
    // read fails with result 55). 1 when a PDV is open; 0 when the transport ended between messages.
    virtual int Start();
    // Up to count data bytes of the current PDV; fewer at its end.
    virtual unsigned int Read(unsigned char* buffer, unsigned int count);
    // Skips up to count data bytes of the current PDV; the count skipped. (A message stream overrides
    // Read and Skip with its own, which cross PDVs.)
    virtual unsigned int Skip(unsigned int count);

    unsigned char GetPresentationContextID() const { return itsPresentationContextID; }
    // The PDV's item length: its data length + 2.
    unsigned GetPDVLength() const { return itsPDVLength; }
    MessageType GetMessageType() const { return itsMessageType; }
    // 1 when the current PDV is the last fragment of its message (and before any PDV was read).
    int IsEndOfMessage() const { return itsEndOfMessage; }
    int HasMoreData() const { return itsRemainingLength != 0 ? 1 : 0; }
    // Data bytes of the current PDV not read yet.
    unsigned GetRemainingLength() const { return itsRemainingLength; }

    // The PDU stream's.
    void Close();
    unsigned int GetPreferredInputBlockSize() const;

    // "COMMAND", "DATA", or "Invalid Message Type (n)".
    static RWCString MessageTypeToString(MessageType type);

protected:
    int ReadHeader();
    PDUInputStream& GetPDUStream() const { return itsPDUStream; }

private:
    unsigned itsPDVLength;
    unsigned char itsPresentationContextID;
    MessageType itsMessageType;
    int itsEndOfMessage;
    unsigned itsRemainingLength;
    PDUInputStream& itsPDUStream;
};
