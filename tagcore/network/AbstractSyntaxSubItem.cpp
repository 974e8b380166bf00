/*
 * Binds the shared ULUIDItem code to the abstract syntax item: each constructor hands the base
 * this class's item type and failure texts, and equality is left to the base's SameItem.
 */
#include "tagcore/network/AbstractSyntaxSubItem.h"

const ULUIDItem::Texts AbstractSyntaxSubItem::itsTexts = {
    "AbstractSyntaxSubItem::Read: EOF while reading subitem type",
    "AbstractSyntaxSubItem::Read: incorrect subitem type (",
    "AbstractSyntaxSubItem::ReadDynamic: EOF while reading body",
};

AbstractSyntaxSubItem::AbstractSyntaxSubItem() : ULUIDItem(itsType, itsTexts) {}

AbstractSyntaxSubItem::AbstractSyntaxSubItem(const ULUID& uid) : ULUIDItem(itsType, itsTexts, uid) {}

AbstractSyntaxSubItem::AbstractSyntaxSubItem(const RWCString& uid) : ULUIDItem(itsType, itsTexts, uid) {}

int AbstractSyntaxSubItem::operator==(const AbstractSyntaxSubItem& other) const {
    return SameItem(other);
}
