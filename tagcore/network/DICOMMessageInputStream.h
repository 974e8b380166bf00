#pragma once

#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/io/InputStream.h"
#include "tagcore/network/PDVInputStream.h"

class PDUInputStream;

// An input stream that delivers one DIMSE message (a command set or a data set) as one continuous run
// of bytes across its PDVs and PDUs; the element readers read from it. Start begins a message; Read
// returns fewer bytes than asked only at the message's end. Every PDV of a message must name the
// presentation context of its first PDV (result 32 otherwise).
class TAGCORE_API DICOMMessageInputStream : public InputStream, public PDVInputStream {
public:
    // Ready for a first message. The PDU stream stays the caller's.
    explicit DICOMMessageInputStream(PDUInputStream& pduStream);
    // Reads and drops the rest of an unfinished message; failures of that are swallowed.
    ~DICOMMessageInputStream() override;

    // Begins the next message: its first PDV is opened (a new PDU when needed). A message not read to
    // its end fails with result 58. 1 when a PDV was opened, 0 when the transport ended between messages.
    int Start() override;
    // Message bytes across PDVs and PDUs; fewer than count only at the end of the message.
    unsigned int Read(unsigned char* buffer, unsigned int count) override;
    // Skips message bytes the way Read delivers them; the count skipped.
    unsigned int Skip(unsigned int count) override;
    // Consumes and drops the rest of the current message.
    void Flush();
    // The PDU stream's Close.
    void Close() override;
    unsigned int GetPreferredInputBlockSize() const override;
    // Exact once the message's last PDV is open; -1 (unknown) before.
    long long GetRemainingLength() const override;

    // Bytes of the current message consumed.
    unsigned GetLength() const { return itsMessageLength; }
    // The presentation context of the message (that of its first PDV).
    unsigned char GetCurrentPresentationContextID() const { return itsCurrentPresentationContextID; }

private:
    unsigned int Consume(unsigned char* buffer, unsigned int count);

    unsigned itsMessageLength;
    unsigned char itsCurrentPresentationContextID;
};
