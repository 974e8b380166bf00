#pragma once

#include "tagcore/foundation/TagcoreApi.h"

class PDUInputStream;
class PDUOutputStream;

// The A-RELEASE-RP PDU (type 6): a header and a reserved 4-byte body.
class TAGCORE_API AReleaseRPPDU {
public:
    static const unsigned char itsPDUType = 6;

    AReleaseRPPDU();
    AReleaseRPPDU(const AReleaseRPPDU& other) = default;
    AReleaseRPPDU& operator=(const AReleaseRPPDU& other) = default;
    virtual ~AReleaseRPPDU();

    unsigned GetPDULength() const { return itsPDULength; }

    // Sets the length to 4; returns 10.
    unsigned Size();
    // Sends the 10 bytes; 1.
    int Write(PDUOutputStream& stream);
    // Start, type check (result 22), ReadDynamic; count 10.
    int Read(PDUInputStream& stream, unsigned& count);
    // The body after the header; a PDU length other than 4 fails with result 24 once the 4 body bytes
    // are read. count 9.
    int ReadDynamic(PDUInputStream& stream, unsigned& count);

private:
    unsigned char itsReserved;
    unsigned itsPDULength;
    unsigned itsReservedBody;
};
