#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/dictionary/ULUID.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/network/ULUIDItem.h"

// The application-context item of the association PDUs (item type 0x10): one UID of at most 64 characters.
class TAGCORE_API ApplicationContextItem : public ULUIDItem {
public:
    static const unsigned char itsType = 0x10;

    ApplicationContextItem();
    explicit ApplicationContextItem(const ULUID& uid);
    explicit ApplicationContextItem(const RWCString& uid);
    ApplicationContextItem(const ApplicationContextItem& other) = default;
    // Copies reserved byte, length and UID; the item type stays.
    ApplicationContextItem& operator=(const ApplicationContextItem& other) = default;

    // Store the text as ULUID::Set does.
    void Set(const RWCString& uid) { SetText(uid); }
    void Set(const ULUID& uid) { SetText(uid); }
    void SetName(const ULUID& uid) { SetText(uid); }
    const ULUID& GetName() const { return itsUID; }

    // Item type, length field and UID.
    int operator==(const ApplicationContextItem& other) const;
    int operator!=(const ApplicationContextItem& other) const { return !(*this == other); }

private:
    static const Texts itsTexts;
};
