#pragma once

#include "platform/rw/RWTPtrOrderedVector.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/network/ImplementationClassUIDSubItem.h"
#include "tagcore/network/ImplementationVersionNameSubItem.h"
#include "tagcore/network/MaximumLengthSubItem.h"
#include "tagcore/network/SCPSCURoleSelectSubItem.h"

class LogStream;
class PDUInputStream;
class PDUOutputStream;

// The user-information item (0x50) that ends every A-ASSOCIATE-RQ and -AC: maximum receive length,
// implementation class UID and version name, and SCP/SCU role selections.
//
// Sub-items this toolkit does not negotiate (asynchronous operations window, extended negotiation,
// user identity and any other type) are read past and counted in the ignored length; they are
// neither kept nor written, and never fail a read.
class TAGCORE_API UserInformationItem {
public:
    static const unsigned char itsType = 0x50;

    UserInformationItem();
    UserInformationItem(const UserInformationItem& other);
    UserInformationItem& operator=(const UserInformationItem& other);
    ~UserInformationItem();

    void SetMax(const MaximumLengthSubItem& max) { itsMaximumLengthSubItem = max; }
    unsigned GetMax() const { return itsMaximumLengthSubItem.Get(); }
    void SetClass(const ImplementationClassUIDSubItem& item) { itsImplementationClassUIDSubItem = item; }
    const ImplementationClassUIDSubItem& GetClass() const { return itsImplementationClassUIDSubItem; }
    void SetVersion(const ImplementationVersionNameSubItem& item) {
        itsImplementationVersionNameSubItem = item;
    }
    const ImplementationVersionNameSubItem& GetVersion() const { return itsImplementationVersionNameSubItem; }

    // Appends a copy unless one for the same SOP class is stored already (that one stays as it is).
    void AddSCPSCURole(const SCPSCURoleSelectSubItem& role);
    void ClearSCPSCURoles();
    // By item type and SOP class UID.
    int ContainsSCPSCURole(const SCPSCURoleSelectSubItem& role) const;
    const SCPSCURoleSelectSubItem* GetSCPSCURole(const SCPSCURoleSelectSubItem& role) const;
    const RWTPtrOrderedVector<SCPSCURoleSelectSubItem>& GetSCPSCURoleList() const { return itsRoles; }

    unsigned char GetItemType() const { return itsItemType; }
    unsigned short GetItemLength() const { return itsItemLength; }
    // Bytes of the sub-items the last read passed over, with their headers.
    unsigned GetIgnoredSubitemsLength() const { return itsIgnoredLength; }

    // Writes the item and its role selections as lines of a trace entry.
    void Dump(LogStream& log) const;

    int operator==(const UserInformationItem& other) const;
    int operator!=(const UserInformationItem& other) const { return !(*this == other); }

    // Sets the ignored length to 0 and the item length to the sub-items' sizes; returns that + 4.
    unsigned Size();
    // 1; 0 without writing anything when the sub-items would not fit the 16-bit length field.
    int Write(PDUOutputStream& stream);
    int Read(PDUInputStream& stream, unsigned& count);
    // Sub-items absent from the received item keep their values (except the role list, emptied first).
    int ReadDynamic(PDUInputStream& stream, unsigned& count);

private:
    unsigned long EncodedLength();

    unsigned char itsItemType;
    unsigned char itsReserved;
    unsigned short itsItemLength;
    unsigned itsIgnoredLength;
    MaximumLengthSubItem itsMaximumLengthSubItem;
    ImplementationClassUIDSubItem itsImplementationClassUIDSubItem;
    ImplementationVersionNameSubItem itsImplementationVersionNameSubItem;
    RWTPtrOrderedVector<SCPSCURoleSelectSubItem> itsRoles;
};
