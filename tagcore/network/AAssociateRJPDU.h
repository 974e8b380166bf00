/*
 * Declares the rejection PDU as a small value type with no owned resources, so the default copy
 * operations suffice. The enums name the known codes, but storage and accessors use raw bytes so
 * that a received PDU can hold unknown values.
 */
#pragma once

#include "tagcore/foundation/TagcoreApi.h"

class PDUInputStream;
class PDUOutputStream;

// The A-ASSOCIATE-RJ PDU (type 3): result, source and reason of a rejected association.
class TAGCORE_API AAssociateRJPDU {
public:
    static const unsigned char itsPDUType = 3;

    enum Result { RejectedPermanent = 1, RejectedTransient = 2 };
    enum Source { ServiceUser = 1, ServiceProviderACSE = 2, ServiceProviderPresentation = 3 };
    // Several names share a value, which an unscoped enum allows: 2 stands for three different
    // reasons. A switch cannot list them side by side, and a reason must be read along with its
    // source.
    enum Reason {
        // Source 1 (service user)
        NoReasonGiven = 1,
        ApplicationContextNameNotSupported = 2,
        CallingAETitleNotRecognized = 3,
        // The value jumps from 3 to 7; ReasonToString treats the codes between as reserved or
        // invalid.
        CalledAETitleNotRecognized = 7,
        // Source 2 (service provider, ACSE)
        ProtocolVersionNotSupported = 2,
        // Source 3 (service provider, presentation)
        TemporaryCongestion = 1,
        LocalLimitExceeded = 2,
    };

    // Result 1, source 3, reason 1.
    AAssociateRJPDU();
    AAssociateRJPDU(unsigned char result, unsigned char source, unsigned char reason);
    AAssociateRJPDU(const AAssociateRJPDU& other) = default;
    AAssociateRJPDU& operator=(const AAssociateRJPDU& other) = default;
    virtual ~AAssociateRJPDU();

    unsigned char GetResult() const { return itsResult; }
    void SetResult(unsigned char result) { itsResult = result; }
    unsigned char GetSource() const { return itsSource; }
    void SetSource(unsigned char source) { itsSource = source; }
    unsigned char GetReason() const { return itsReason; }
    void SetReason(unsigned char reason) { itsReason = reason; }
    // 4 after construction or Size, and the length announced by the header after a read.
    unsigned GetPDULength() const { return itsPDULength; }

    static const char* ResultToString(unsigned char result);
    static const char* SourceToString(unsigned char source);
    // The reason's meaning depends on the source.
    static const char* ReasonToString(unsigned char source, unsigned char reason);

    // Sets the length to 4; returns 10.
    unsigned Size();
    int Write(PDUOutputStream& stream);
    int Read(PDUInputStream& stream, unsigned& count);
    // Continues after the header has been read and sets count to 9.
    int ReadDynamic(PDUInputStream& stream, unsigned& count);

private:
    void Trace(const char* where) const;

    // Taken from the header on reading, whereas itsReserved2 is the first body byte.
    unsigned char itsReserved;
    unsigned itsPDULength;
    unsigned char itsReserved2;
    unsigned char itsResult;
    unsigned char itsSource;
    unsigned char itsReason;
};
