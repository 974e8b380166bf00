/*
 * Binds the generic UID item to the transfer syntax type and its failure texts. The base keeps a
 * pointer to those texts, so they are static and outlive ordinary items.
 */
#include "tagcore/network/TransferSyntaxItem.h"

const ULUIDItem::Texts TransferSyntaxItem::itsTexts = {
    "TransferSyntaxItem::Read: EOF while reading item type",
    "TransferSyntaxItem::Read: incorrect item type (",
    "TransferSyntaxItem::ReadDynamic: EOF while reading body",
};

TransferSyntaxItem::TransferSyntaxItem() : ULUIDItem(itsType, itsTexts) {}

TransferSyntaxItem::TransferSyntaxItem(const ULUID& uid) : ULUIDItem(itsType, itsTexts, uid) {}

TransferSyntaxItem::TransferSyntaxItem(const RWCString& uid) : ULUIDItem(itsType, itsTexts, uid) {}

int TransferSyntaxItem::operator==(const TransferSyntaxItem& other) const {
    return itsUID == other.itsUID;
}
