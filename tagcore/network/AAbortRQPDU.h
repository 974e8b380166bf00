#pragma once

#include "tagcore/foundation/TagcoreApi.h"

class PDUInputStream;
class PDUOutputStream;

// The A-ABORT PDU (type 7): source and reason of an aborted association.
class TAGCORE_API AAbortRQPDU {
public:
    static const unsigned char itsPDUType = 7;

    enum AbortSource { ServiceUser = 0, Reserved = 1, ServiceProvider = 2 };
    enum AbortReason {
        NotSpecified = 0,
        UnrecognizedPDU = 1,
        UnexpectedPDU = 2,
        ReservedReason = 3,
        UnrecognizedPDUParameter = 4,
        UnexpectedPDUParameter = 5,
        InvalidPDUParameter = 6,
    };

    // Source 3, reason 1 until set.
    AAbortRQPDU();
    AAbortRQPDU(AbortSource source, AbortReason reason);
    AAbortRQPDU(const AAbortRQPDU& other) = default;
    AAbortRQPDU& operator=(const AAbortRQPDU& other) = default;
    virtual ~AAbortRQPDU();

    unsigned char GetSource() const { return itsSource; }
    void SetSource(unsigned char source) { itsSource = source; }
    unsigned char GetReason() const { return itsReason; }
    void SetReason(unsigned char reason) { itsReason = reason; }
    unsigned GetPDULength() const { return itsPDULength; }

    static const char* SourceToString(unsigned char source);
    static const char* ReasonToString(unsigned char reason);

    // Sets the length to 4; returns 10.
    unsigned Size();
    // Sends the 10 bytes; 1. Fails with result 6 while another PDU type has body bytes buffered.
    int Write(PDUOutputStream& stream);
    int Read(PDUInputStream& stream, unsigned& count);
    int ReadDynamic(PDUInputStream& stream, unsigned& count);

private:
    void Trace(const char* where) const;

    unsigned char itsReserved;
    unsigned itsPDULength;
    unsigned char itsReserved2;
    unsigned char itsReserved3;
    unsigned char itsSource;
    unsigned char itsReason;
};
