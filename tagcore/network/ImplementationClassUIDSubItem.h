#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/dictionary/ULUID.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/network/ULUIDItem.h"

// The implementation class UID sub-item of the user-information item (item type 0x52): one UID of at most 64
// characters.
class TAGCORE_API ImplementationClassUIDSubItem : public ULUIDItem {
public:
    static const unsigned char itsType = 0x52;

    ImplementationClassUIDSubItem();
    explicit ImplementationClassUIDSubItem(const ULUID& uid);
    explicit ImplementationClassUIDSubItem(const RWCString& uid);
    ImplementationClassUIDSubItem(const ImplementationClassUIDSubItem& other) = default;
    // Copies reserved byte, length and UID; the item type stays.
    ImplementationClassUIDSubItem& operator=(const ImplementationClassUIDSubItem& other) = default;

    // Store the text as ULUID::Set does.
    void Set(const RWCString& uid) { SetText(uid); }
    void Set(const ULUID& uid) { SetText(uid); }
    void SetName(const ULUID& uid) { SetText(uid); }
    const ULUID& ImplementationName() const { return itsUID; }

    // Item type, length field and UID.
    int operator==(const ImplementationClassUIDSubItem& other) const;
    int operator!=(const ImplementationClassUIDSubItem& other) const { return !(*this == other); }

private:
    static const Texts itsTexts;
};
