/*
 * Supplies what sequences share whatever their item type: the holder mark that ties an item to one
 * sequence, the forwarding of item updates, and the text layout of an item. A sequence checks the
 * mark before taking an item and sets it afterwards.
 */
#include "modulon/framework/SequenceBase.h"

#include "modulon/framework/ContainerUtils.h"
#include "modulon/framework/SequenceItem.h"

SequenceBase& SequenceBase::operator=(const SequenceBase& other) {
    if (this != &other) {
        leavePSChangeHandler();
        itsPresent = other.itsPresent;
    }
    return *this;
}

SequenceBase::~SequenceBase() = default;

void SequenceBase::sequenceItemUpdated(const RWCString& name, const SequenceBase*, const SequenceItem* item,
                                       const RWCString& elementPath, const ReferencedImageSequence* images) {
    // The name gains "Element." and the inner path: "A" and "B" become "AElement.B". The extra 8
    // reserved is the length of "Element.".
    RWCString path(name);
    path.reserve(name.length() + 8 + elementPath.length());
    path += "Element.";
    path += elementPath;
    PSChangeHandler::sequenceItemUpdated(name, this, item, path, images);
}

RWCString SequenceBase::toString(int) const { return "Unspecialized Sequence"; }

bool SequenceBase::isAdoptable(const SequenceItem* item) { return item && !item->itsHolder; }

void SequenceBase::hold(SequenceItem* item, const SequenceBase* holder) { item->itsHolder = holder; }

bool SequenceBase::isHeldBy(const SequenceItem* item, const SequenceBase* holder) {
    return item && item->itsHolder == holder;
}

void SequenceBase::appendItemBlock(RWCString& out, int indent, unsigned index, const SequenceItem& item, bool last) {
    // Two spaces per level, so indent 2 pads by 4; a negative indent pads by none.
    RWCString pad(' ', indent > 0 ? 2 * static_cast<size_t>(indent) : 0);
    out += pad;
    out += "  Item ";
    out += ContainerUtils::toString(static_cast<int>(index));
    out += ":\n";
    out += pad;
    out += "  {\n";
    out += pad;
    out += "    ";
    out += item.toString(indent + 2);
    out += '\n';
    out += pad;
    out += "  }";
    if (!last)
        out += ',';
    out += '\n';
}
