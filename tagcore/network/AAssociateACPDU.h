/*
 * Declares the acceptance PDU as a value type that can be filled by setters and written, or filled
 * by a read and queried. Copying is written out by hand because the answer list holds owned
 * pointers. The stored length is not kept up to date while items are added; it is brought into
 * line when the size is computed or a PDU is read.
 */
#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTPtrOrderedVector.h"
#include "tagcore/dictionary/AETitle.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/network/ApplicationContextItem.h"
#include "tagcore/network/PresentationContextAcceptItem.h"
#include "tagcore/network/UserInformationItem.h"

class PDUInputStream;
class PDUOutputStream;
// A declaration is enough for the friend line below, so the template's definition is needed only
// in the implementation.
template <class PDU> struct AssociatePDUBody;

// The A-ASSOCIATE-AC PDU (type 2): the layout of the request, with one answer item per proposed
// presentation context.
class TAGCORE_API AAssociateACPDU {
public:
    static const unsigned char itsPDUType = 2;

    // Protocol version 1, blank titles, empty application context, no answers.
    AAssociateACPDU();
    // Both parameters have the same type, so swapped titles compile without complaint: calling
    // comes first.
    AAssociateACPDU(const RWCString& callingTitle, const RWCString& calledTitle);
    AAssociateACPDU(const AAssociateACPDU& other);
    // Replaces the current answers with copies, so pointers taken from the old list become
    // invalid.
    AAssociateACPDU& operator=(const AAssociateACPDU& other);
    virtual ~AAssociateACPDU();

    AETitle& GetCalledAETitle() { return itsCalledAppTitle; }
    AETitle& GetCallingAETitle() { return itsCallingAppTitle; }
    const AETitle& GetCalledAETitle() const { return itsCalledAppTitle; }
    const AETitle& GetCallingAETitle() const { return itsCallingAppTitle; }
    void SetCalledAppTitle(const RWCString& title) { itsCalledAppTitle.Set(title); }
    void SetCallingAppTitle(const RWCString& title) { itsCallingAppTitle.Set(title); }

    unsigned short GetProtocolVersion() const { return itsProtocolVersion; }
    const ApplicationContextItem& GetApplicationContext() const { return itsApplicationContext; }
    void SetApplicationContext(const ApplicationContextItem& item) { itsApplicationContext = item; }

    // The pointers in the list remain owned by the PDU. They must not be deleted by the caller,
    // nor used after the answers are cleared, reassigned or read anew.
    const RWTPtrOrderedVector<PresentationContextAcceptItem>& GetAcceptedContextList() const {
        return itsAccepted;
    }
    // Appends a copy.
    void AddPresentationContextAccept(const PresentationContextAcceptItem& item);
    void ClearPresentationContextAccepts();

    UserInformationItem& GetUserInformationItem() { return itsUserInformation; }
    const UserInformationItem& GetUserInformationItem() const { return itsUserInformation; }
    void SetUserInformationItem(const UserInformationItem& item) { itsUserInformation = item; }

    unsigned GetPDULength() const { return itsPDULength; }
    unsigned char GetReserved() const { return itsReserved; }

    // Uses the same shared computation as AAssociateRQPDU::Size.
    unsigned Size();
    // Sends the PDU whole (see AAssociateRQPDU::Write); 1, or 0 without sending anything.
    int Write(PDUOutputStream& stream);
    int Read(PDUInputStream& stream, unsigned& count);
    // Expects the PDU header to have been read from the stream already; Read is the entry point
    // that starts before it.
    int ReadDynamic(PDUInputStream& stream, unsigned& count);

private:
    // What the request and the acknowledgement share (network/AssociatePDUBody.h).
    friend struct AssociatePDUBody<AAssociateACPDU>;

    void Trace(const char* where) const;

    unsigned char itsReserved;
    unsigned itsPDULength;
    unsigned short itsProtocolVersion;
    unsigned short itsReserved2;
    AETitle itsCalledAppTitle;
    AETitle itsCallingAppTitle;
    // Last piece of the 68 fixed body bytes: 2 for the version, 2 reserved, 16 for each title and
    // these 32.
    unsigned char itsReserved3[32];
    ApplicationContextItem itsApplicationContext;
    // Owning pointers, released through clearAndDestroy.
    RWTPtrOrderedVector<PresentationContextAcceptItem> itsAccepted;
    UserInformationItem itsUserInformation;
};
