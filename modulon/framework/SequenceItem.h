#pragma once

#include "modulon/framework/ModulonApi.h"
#include "modulon/framework/PSChangeHandler.h"

class DICOMDataObject;

// Layer of every sequence item. An item tells its own listeners of a change as elementUpdated and
// passes the report unchanged to the sequence that holds it. An item is the parent of the
// sequences it embeds; their reports become changes of the item's own element.
class MODULON_API SequenceItem : public PSChangeHandler {
public:
    SequenceItem() : itsHolder(nullptr) {}
    // No parent, no listeners, held by no sequence.
    SequenceItem(const SequenceItem&) : PSChangeHandler(), itsHolder(nullptr) {}
    // Leaves the parent; keeps the listeners; an item held by a sequence stays held by it.
    SequenceItem& operator=(const SequenceItem& other);
    ~SequenceItem() override;

    // Delivers elementUpdated(elementPath, images) to this item's concerned listeners, then the
    // parent's sequenceItemUpdated with the same five arguments.
    void sequenceItemUpdated(const RWCString& name, const SequenceBase* sequence, const SequenceItem* item,
                             const RWCString& elementPath, const ReferencedImageSequence* images) override;
    RWCString toString(int indent) const override;

    virtual void save(DICOMDataObject& dataSet) const = 0;
    virtual int isEmpty() const = 0;

protected:
    // The report of an attribute setter: ownSequence is the class name of the sequence that holds
    // items of this class, path "<Item>.<Attr>Element".
    void reportAttributeChange(const char* ownSequence, const char* path,
                               const ReferencedImageSequence* images = nullptr);
    // The four list reports of an embedded sequence (added, removed, all removed, all added),
    // reported as a change of ownElementPath ("<Item>.<OwnSequence>Element").
    void reportEmbeddedChange(const char* ownSequence, const char* ownElementPath,
                              const ReferencedImageSequence* images);
    // An item of an embedded sequence changed: reported as ownElementPath + "." + path.
    void reportEmbeddedUpdate(const char* ownSequence, const char* ownElementPath, const RWCString& path,
                              const ReferencedImageSequence* images);

private:
    friend class SequenceBase;

    // The sequence that owns this item, kept apart from the parent: an assigned item leaves its
    // parent but stays in its sequence's list.
    const SequenceBase* itsHolder;
};
