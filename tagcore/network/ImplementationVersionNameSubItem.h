#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/network/ImplementationVersionName.h"

class PDUInputStream;
class PDUOutputStream;

// The implementation version name sub-item (0x55) of the user-information item; written with length
// 0 when no name is set.
class TAGCORE_API ImplementationVersionNameSubItem {
public:
    static const unsigned char itsType = 0x55;

    ImplementationVersionNameSubItem();
    explicit ImplementationVersionNameSubItem(const ImplementationVersionName& name);
    explicit ImplementationVersionNameSubItem(const RWCString& name);
    ImplementationVersionNameSubItem(const ImplementationVersionNameSubItem& other) = default;
    // Copies everything but the item type.
    ImplementationVersionNameSubItem& operator=(const ImplementationVersionNameSubItem& other);

    const ImplementationVersionName& Version() const { return itsName; }
    void SetName(const char* name);
    void Set(const ImplementationVersionName& name);

    unsigned char GetItemType() const { return itsItemType; }
    unsigned short GetItemLength() const { return itsItemLength; }

    // Item type, length field and name.
    int operator==(const ImplementationVersionNameSubItem& other) const;
    int operator!=(const ImplementationVersionNameSubItem& other) const { return !(*this == other); }

    unsigned Size();
    int Write(PDUOutputStream& stream);
    int Read(PDUInputStream& stream, unsigned& count);
    // A length of 0 leaves the stored name as it was.
    int ReadDynamic(PDUInputStream& stream, unsigned& count);

private:
    unsigned char itsItemType;
    unsigned char itsReserved;
    unsigned short itsItemLength;
    ImplementationVersionName itsName;
};
