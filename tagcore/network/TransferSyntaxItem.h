#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/dictionary/ULUID.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/network/ULUIDItem.h"

// A transfer syntax of a presentation context (item type 0x40): one UID of at most 64 characters.
class TAGCORE_API TransferSyntaxItem : public ULUIDItem {
public:
    static const unsigned char itsType = 0x40;

    TransferSyntaxItem();
    explicit TransferSyntaxItem(const ULUID& uid);
    explicit TransferSyntaxItem(const RWCString& uid);
    TransferSyntaxItem(const TransferSyntaxItem& other) = default;
    // Copies reserved byte, length and UID; the item type stays.
    TransferSyntaxItem& operator=(const TransferSyntaxItem& other) = default;

    // Store the text as ULUID::Set does.
    void Set(const RWCString& uid) { SetText(uid); }
    void Set(const ULUID& uid) { SetText(uid); }
    void SetUID(const ULUID& uid) { SetText(uid); }
    const ULUID& GetUID() const { return itsUID; }

    // The UIDs alone.
    int operator==(const TransferSyntaxItem& other) const;
    int operator!=(const TransferSyntaxItem& other) const { return !(*this == other); }

private:
    static const Texts itsTexts;
};
