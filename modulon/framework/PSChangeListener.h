#pragma once

#include "modulon/framework/ModulonApi.h"
#include "platform/rw/RWCString.h"

class SequenceBase;
class SequenceItem;
class ReferencedImageSequence;

// Hears the change reports of the containers it is registered with. Every report does nothing
// here; a listener overrides those it wants. A listener must remove itself from every container it
// registered with before it is destroyed.
class MODULON_API PSChangeListener {
public:
    PSChangeListener() = default;
    // Listeners are identities: copying one copies nothing.
    PSChangeListener(const PSChangeListener&) {}
    PSChangeListener& operator=(const PSChangeListener&) { return *this; }
    virtual ~PSChangeListener();

    virtual void sequenceItemAdded(const RWCString& name, const SequenceBase* sequence, const SequenceItem* item,
                                   const ReferencedImageSequence* images);
    virtual void sequenceItemRemoved(const RWCString& name, const SequenceBase* sequence, const SequenceItem* item,
                                     const ReferencedImageSequence* images);
    virtual void sequenceItemUpdated(const RWCString& name, const SequenceBase* sequence, const SequenceItem* item,
                                     const RWCString& elementPath, const ReferencedImageSequence* images);
    virtual void sequenceAllItemsRemoved(const RWCString& name, const SequenceBase* sequence,
                                         const ReferencedImageSequence* images);
    virtual void sequenceAllItemsAdded(const RWCString& name, const SequenceBase* sequence,
                                       const ReferencedImageSequence* images);
    virtual void elementUpdated(const RWCString& path, const ReferencedImageSequence* images);

    bool operator==(const PSChangeListener& other) const { return this == &other; }
    bool operator<(const PSChangeListener& other) const;
};
