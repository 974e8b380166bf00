#pragma once

#include "tagcore/encoding/OutputStream.h"
#include "tagcore/foundation/TagcoreApi.h"

// The stream of the PDU being sent.
class TAGCORE_API PDUOutputStream : public OutputStream {
public:
    PDUOutputStream();
    ~PDUOutputStream() override;

    // The maximum PDU length that new associations send with.
    static unsigned GetDefaultMaxPDUSendLength();
    // Values below 14 become 14.
    static void SetDefaultMaxPDUSendLength(unsigned length);

    static unsigned itsDefaultMaxPDUSendLength;
};
