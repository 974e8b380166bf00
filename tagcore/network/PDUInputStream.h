#pragma once

#include "tagcore/encoding/InputStream.h"
#include "tagcore/foundation/TagcoreApi.h"

// The stream of the PDU being received. Read delivers up to the asked count of the current PDU's
// remaining bytes and never passes the end of that PDU: fewer when the PDU ends, 0 when the transport
// delivers nothing at first. A transport that ends after part of a request has been delivered throws
// StreamIOException "PDUInputStream::Read: EOF before end of PDU data" with result code 2.
class TAGCORE_API PDUInputStream : public InputStream {
public:
    PDUInputStream();
    ~PDUInputStream() override;

    // The maximum receive length that new PDU input streams start with (0: no limit).
    static unsigned GetDefaultMaxPDUReceiveLength();
    // 0 is kept, 1 to 7 become 8.
    static void SetDefaultMaxPDUReceiveLength(unsigned length);

    static unsigned itsDefaultMaxPDUReceiveLength;
};
