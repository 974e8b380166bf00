/*
 * Binds the shared UID item code to one item type and one set of error texts; the constructors
 * pass both to the base, with or without a starting UID, and comparison is left to the base's
 * SameItem.
 */
#include "tagcore/network/ImplementationClassUIDSubItem.h"

const ULUIDItem::Texts ImplementationClassUIDSubItem::itsTexts = {
    "ImplementationClassUIDSubItem::Read: EOF while reading item type",
    "ImplementationClassUIDSubItem::Read: incorrect item type (",
    "ImplementationClassUIDSubItem::ReadDynamic: EOF while reading body",
};

ImplementationClassUIDSubItem::ImplementationClassUIDSubItem() : ULUIDItem(itsType, itsTexts) {}

ImplementationClassUIDSubItem::ImplementationClassUIDSubItem(const ULUID& uid)
    : ULUIDItem(itsType, itsTexts, uid) {}

ImplementationClassUIDSubItem::ImplementationClassUIDSubItem(const RWCString& uid)
    : ULUIDItem(itsType, itsTexts, uid) {}

int ImplementationClassUIDSubItem::operator==(const ImplementationClassUIDSubItem& other) const {
    return SameItem(other);
}
