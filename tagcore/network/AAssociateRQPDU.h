#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTPtrOrderedVector.h"
#include "tagcore/dictionary/AETitle.h"
#include "tagcore/dictionary/ULUID.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/network/ApplicationContextItem.h"
#include "tagcore/network/PresentationContextItem.h"
#include "tagcore/network/UserInformationItem.h"

class PDUInputStream;
class PDUOutputStream;
template <class PDU> struct AssociatePDUBody;

// The A-ASSOCIATE-RQ PDU (type 1): titles, application context, up to 128 proposed presentation
// contexts with the odd IDs 1 to 255 in order of addition, and the user-information item. An index
// from ID to context is kept consistent with the list by every operation that fills it.
class TAGCORE_API AAssociateRQPDU {
public:
    static const unsigned char itsPDUType = 1;
    static const unsigned itsMaxPresentationContexts = 128;

    // Protocol version 1, blank called title, calling title = AETitle::GetDefaultAETitle(), application
    // context "1.2.840.10008.3.1.1.1", no presentation context.
    AAssociateRQPDU();
    AAssociateRQPDU(const RWCString& callingTitle, const RWCString& calledTitle);
    AAssociateRQPDU(const AAssociateRQPDU& other);
    AAssociateRQPDU& operator=(const AAssociateRQPDU& other);
    virtual ~AAssociateRQPDU();

    AETitle& CalledAppTitle() { return itsCalledAppTitle; }
    AETitle& CallingAppTitle() { return itsCallingAppTitle; }
    const AETitle& CalledAppTitle() const { return itsCalledAppTitle; }
    const AETitle& CallingAppTitle() const { return itsCallingAppTitle; }
    RWCString GetCalledAppTitle() const { return itsCalledAppTitle.GetTitle(); }
    RWCString GetCallingAppTitle() const { return itsCallingAppTitle.GetTitle(); }
    // An empty text gives a blank title.
    void SetCalledAppTitle(const RWCString& title);
    void SetCallingAppTitle(const RWCString& title);

    unsigned short GetProtocolVersion() const { return itsProtocolVersion; }
    const ApplicationContextItem& GetApplicationContext() const { return itsApplicationContext; }
    void SetApplicationContext(const ULUID& name);
    void SetApplicationContext(const ApplicationContextItem& item);

    const RWTPtrOrderedVector<PresentationContextItem>& PresentationContextList() const {
        return itsContexts;
    }
    unsigned GetPresentationContextCount() const { return static_cast<unsigned>(itsContexts.entries()); }
    // The context with that ID; null for an even ID or one not proposed.
    PresentationContextItem* GetPresentationContextItem(unsigned char id) const;
    // Takes the item and gives it the next odd ID. A 129th context throws TCRuntimeException (the
    // item is deleted).
    void AddPresentationContext(PresentationContextItem* item);
    void AddPresentationContext(const PresentationContextItem& item);
    void ClearPresentationContexts();

    UserInformationItem& GetUserInformationItem() { return itsUserInformation; }
    const UserInformationItem& GetUserInformationItem() const { return itsUserInformation; }
    void SetUserInformationItem(const UserInformationItem& item) { itsUserInformation = item; }

    unsigned GetPDULength() const { return itsPDULength; }
    unsigned char GetReserved() const { return itsReserved; }

    // Recomputes the PDU length (68 + the items' sizes); returns it + 6.
    unsigned Size();
    // Sends the PDU whole, also when it is longer than the stream's maximum send length (that limit
    // is for P-DATA). 1; 0 without sending anything when a context has no transfer syntax or an item
    // cannot be encoded.
    int Write(PDUOutputStream& stream);
    // Start, type check (result 22), ReadDynamic; count = PDU length + 6.
    int Read(PDUInputStream& stream, unsigned& count);
    // The body of a PDU whose header Start has read; count = PDU length + 5.
    int ReadDynamic(PDUInputStream& stream, unsigned& count);

private:
    // What the request and the acknowledgement share (network/AssociatePDUBody.h).
    friend struct AssociatePDUBody<AAssociateRQPDU>;

    void RebuildIndex();
    void Trace(const char* where) const;

    unsigned char itsReserved;
    unsigned itsPDULength;
    unsigned short itsProtocolVersion;
    unsigned short itsReserved2;
    AETitle itsCalledAppTitle;
    AETitle itsCallingAppTitle;
    unsigned char itsReserved3[32];
    ApplicationContextItem itsApplicationContext;
    RWTPtrOrderedVector<PresentationContextItem> itsContexts;
    PresentationContextItem* itsIndex[128];
    UserInformationItem itsUserInformation;
};
