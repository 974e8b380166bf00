#pragma once

#include "modulon/framework/ModulonApi.h"
#include "modulon/framework/SequenceItem.h"
#include "platform/rw/RWCString.h"

#include <memory>

class DICOMDataObject;
class ReferencedImageSequence;
class SequenceBase;

// An item of ModifiedAttributesSequence: attributes of the main data set as they were before a change
// recorded in the Original Attributes Sequence. The item may hold any attribute, so it keeps a copy of
// every element of the item data set it is read from, sequences with their items included, and writes
// them back unchanged; it is empty when it holds none.
class MODULON_API ModifiedAttributesSequenceItem : public SequenceItem {
public:
    ModifiedAttributesSequenceItem();
    ModifiedAttributesSequenceItem(const ModifiedAttributesSequenceItem& other);
    ModifiedAttributesSequenceItem& operator=(const ModifiedAttributesSequenceItem& other);
    ~ModifiedAttributesSequenceItem() override;

    // A new item holding a copy of every element of the item data set.
    static ModifiedAttributesSequenceItem* create(const DICOMDataObject& dataSet);

    // The elements held, lent for as long as the item keeps them; null when it holds none.
    const DICOMDataObject* getAttributes() const { return itsAttributes.get(); }

    void sequenceItemAdded(const RWCString& name, const SequenceBase* sequence, const SequenceItem* item,
                           const ReferencedImageSequence* images) override;
    void sequenceItemRemoved(const RWCString& name, const SequenceBase* sequence, const SequenceItem* item,
                             const ReferencedImageSequence* images) override;
    void sequenceItemUpdated(const RWCString& name, const SequenceBase* sequence, const SequenceItem* item,
                             const RWCString& path, const ReferencedImageSequence* images) override;
    void sequenceAllItemsRemoved(const RWCString& name, const SequenceBase* sequence,
                                 const ReferencedImageSequence* images) override;
    void sequenceAllItemsAdded(const RWCString& name, const SequenceBase* sequence,
                               const ReferencedImageSequence* images) override;
    // One line per element held, its tag and value representation ("(0010,0010) PN"); the values are not
    // printed. Empty when the item holds nothing.
    RWCString toString(int indent) const override;
    // Writes a copy of every element held; each replaces an element of its tag in the data set.
    void save(DICOMDataObject& dataSet) const override;
    int isEmpty() const override;

private:
    // Null, or a data set holding at least one element.
    std::unique_ptr<DICOMDataObject> itsAttributes;
};
