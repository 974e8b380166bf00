/*
 * Gives listeners empty report handlers and an ordering by address. Since the handlers ignore
 * their arguments, a subclass that overrides one has no need to call the base version.
 */
#include "modulon/framework/PSChangeListener.h"

#include <functional>

// Defined out of line, which under the usual GCC and Clang ABI keeps the class's vtable in this
// one file.
PSChangeListener::~PSChangeListener() = default;

void PSChangeListener::sequenceItemAdded(const RWCString&, const SequenceBase*, const SequenceItem*,
                                         const ReferencedImageSequence*) {}

void PSChangeListener::sequenceItemRemoved(const RWCString&, const SequenceBase*, const SequenceItem*,
                                           const ReferencedImageSequence*) {}

void PSChangeListener::sequenceItemUpdated(const RWCString&, const SequenceBase*, const SequenceItem*,
                                           const RWCString&, const ReferencedImageSequence*) {}

void PSChangeListener::sequenceAllItemsRemoved(const RWCString&, const SequenceBase*,
                                               const ReferencedImageSequence*) {}

void PSChangeListener::sequenceAllItemsAdded(const RWCString&, const SequenceBase*, const ReferencedImageSequence*) {}

void PSChangeListener::elementUpdated(const RWCString&, const ReferencedImageSequence*) {}

bool PSChangeListener::operator<(const PSChangeListener& other) const {
    // Agrees with operator==: two listeners of which neither is less are the same object.
    return std::less<const PSChangeListener*>()(this, &other);
}
