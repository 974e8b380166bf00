#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/dictionary/ULUID.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/network/ULUIDItem.h"

// The abstract syntax (SOP class) of a proposed presentation context (item type 0x30): one UID of at most 64
// characters.
class TAGCORE_API AbstractSyntaxSubItem : public ULUIDItem {
public:
    static const unsigned char itsType = 0x30;

    AbstractSyntaxSubItem();
    explicit AbstractSyntaxSubItem(const ULUID& uid);
    explicit AbstractSyntaxSubItem(const RWCString& uid);
    AbstractSyntaxSubItem(const AbstractSyntaxSubItem& other) = default;
    // Copies reserved byte, length and UID; the item type stays.
    AbstractSyntaxSubItem& operator=(const AbstractSyntaxSubItem& other) = default;

    // Store the text as ULUID::Set does.
    void Set(const RWCString& uid) { SetText(uid); }
    void Set(const ULUID& uid) { SetText(uid); }
    void SetName(const ULUID& uid) { SetText(uid); }
    const ULUID& GetName() const { return itsUID; }

    // Item type, length field and UID.
    int operator==(const AbstractSyntaxSubItem& other) const;
    int operator!=(const AbstractSyntaxSubItem& other) const { return !(*this == other); }

private:
    static const Texts itsTexts;
};
