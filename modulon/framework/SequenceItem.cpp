/*
 * Sends a change of an item upwards: the report helpers settle the element path and pass it, with
 * this item and a null sequence, to sequenceItemUpdated, which serves the item's own listeners
 * before the parent.
 */
#include "modulon/framework/SequenceItem.h"

SequenceItem& SequenceItem::operator=(const SequenceItem& other) {
    // Assigning an item to itself must not detach it from its parent.
    if (this != &other)
        leavePSChangeHandler();
    return *this;
}

SequenceItem::~SequenceItem() = default;

void SequenceItem::sequenceItemUpdated(const RWCString& name, const SequenceBase* sequence,
                                       const SequenceItem* item, const RWCString& elementPath,
                                       const ReferencedImageSequence* images) {
    RWTPtrSlist<PSChangeListener> concerned;
    getPSChangeListeners(concerned, images);
    for (PSChangeListener* listener : concerned)
        listener->elementUpdated(elementPath, images);
    // Looked up only after the listeners have run, so a parent changed by one of them counts.
    if (PSChangeHandler* parent = getPSChangeHandler())
        parent->sequenceItemUpdated(name, sequence, item, elementPath, images);
}

RWCString SequenceItem::toString(int) const { return "Unspecialized SequenceItem"; }

void SequenceItem::reportAttributeChange(const char* ownSequence, const char* path,
                                         const ReferencedImageSequence* images) {
    // The qualified call bypasses virtual dispatch, so an override in a derived class does not run
    // for this report.
    SequenceItem::sequenceItemUpdated(ownSequence, nullptr, this, path, images);
}

void SequenceItem::reportEmbeddedChange(const char* ownSequence, const char* ownElementPath,
                                        const ReferencedImageSequence* images) {
    SequenceItem::sequenceItemUpdated(ownSequence, nullptr, this, ownElementPath, images);
}

void SequenceItem::reportEmbeddedUpdate(const char* ownSequence, const char* ownElementPath, const RWCString& path,
                                        const ReferencedImageSequence* images) {
    RWCString full(ownElementPath);
    // "A.BElement" and "C.DElement" need 10 + 1 + 10 = 21 characters.
    full.reserve(full.length() + 1 + path.length());
    full += '.';
    full += path;
    SequenceItem::sequenceItemUpdated(ownSequence, nullptr, this, full, images);
}
