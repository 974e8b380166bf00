/*
 * Binds the shared ULUIDItem code to the application context item: each constructor passes this
 * class's item type and failure texts to the base, which holds the UID, and comparison goes to
 * SameItem.
 */
#include "tagcore/network/ApplicationContextItem.h"

const ULUIDItem::Texts ApplicationContextItem::itsTexts = {
    "ApplicationContextItem::ReadDynamic: EOF while reading item type",
    "ApplicationContextItem::Read: incorrect item type (",
    "ApplicationContextItem::ReadDynamic: EOF while reading body",
};

ApplicationContextItem::ApplicationContextItem() : ULUIDItem(itsType, itsTexts) {}

ApplicationContextItem::ApplicationContextItem(const ULUID& uid) : ULUIDItem(itsType, itsTexts, uid) {}

ApplicationContextItem::ApplicationContextItem(const RWCString& uid) : ULUIDItem(itsType, itsTexts, uid) {}

int ApplicationContextItem::operator==(const ApplicationContextItem& other) const {
    return SameItem(other);
}
