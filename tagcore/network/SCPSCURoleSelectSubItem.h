#pragma once

#include "tagcore/dictionary/ULUID.h"
#include "tagcore/foundation/TagcoreApi.h"

class PDUInputStream;
class PDUOutputStream;
class UID;

// The SCU and SCP roles asked for or granted for one SOP class (sub-item 0x54 of the
// user-information item). A role byte of 0 means not proposed or rejected, anything else proposed or
// accepted.
class TAGCORE_API SCPSCURoleSelectSubItem {
public:
    static const unsigned char itsType = 0x54;

    SCPSCURoleSelectSubItem();
    SCPSCURoleSelectSubItem(const SCPSCURoleSelectSubItem& other) = default;
    // Copies everything but the item type.
    SCPSCURoleSelectSubItem& operator=(const SCPSCURoleSelectSubItem& other);

    const ULUID& Uid() const { return itsUID; }
    const ULUID& GetName() const { return itsUID; }
    void SetName(const ULUID& uid);
    void SetName(const UID& uid);
    unsigned char SCURole() const { return itsSCURole; }
    unsigned char SCPRole() const { return itsSCPRole; }
    void SetSCURole(unsigned char role) { itsSCURole = role; }
    void SetSCPRole(unsigned char role) { itsSCPRole = role; }

    unsigned char GetItemType() const { return itsItemType; }
    unsigned short GetItemLength() const { return itsItemLength; }

    // "Not Proposed/Rejected" for 0, else "Proposed/Accepted".
    static const char* RoleToString(unsigned char role);

    // Item type and SOP class UID; the roles are not compared.
    int operator==(const SCPSCURoleSelectSubItem& other) const;
    int operator!=(const SCPSCURoleSelectSubItem& other) const { return !(*this == other); }

    // The length becomes UID length + 4; returns that + 4.
    unsigned Size();
    int Write(PDUOutputStream& stream);
    int Read(PDUInputStream& stream, unsigned& count);
    int ReadDynamic(PDUInputStream& stream, unsigned& count);

private:
    unsigned char itsItemType;
    unsigned char itsReserved;
    unsigned short itsItemLength;
    ULUID itsUID;
    unsigned char itsSCURole;
    unsigned char itsSCPRole;
};
