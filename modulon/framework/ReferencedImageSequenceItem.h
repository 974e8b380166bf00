#pragma once

#include "modulon/framework/ModulonApi.h"
#include "modulon/framework/SequenceItem.h"
#include "platform/rw/RWCString.h"

class DICOMDataObject;

// One item of a Referenced Image Sequence (0008,1140): the referenced SOP class (0008,1150) and
// instance (0008,1155) and the referenced frame numbers (0008,1160).
class MODULON_API ReferencedImageSequenceItem : public SequenceItem {
public:
    ReferencedImageSequenceItem();
    // A deep copy with no parent and no listeners.
    ReferencedImageSequenceItem(const ReferencedImageSequenceItem& other);
    // Leaves the parent, copies the values and presence; reports nothing.
    ReferencedImageSequenceItem& operator=(const ReferencedImageSequenceItem& other);
    ~ReferencedImageSequenceItem() override;

    // A new item (owned by the caller) from the item data set; never fails on content.
    static ReferencedImageSequenceItem* create(const DICOMDataObject& dataSet);
    void save(DICOMDataObject& dataSet) const override;
    int isEmpty() const override { return itsPresence == 0; }
    RWCString toString(int indent) const override;

    // Changes of the embedded sequences (this item embeds none) as changes of its own element.
    void sequenceItemAdded(const RWCString& name, const SequenceBase* sequence, const SequenceItem* item,
                           const ReferencedImageSequence* images) override;
    void sequenceItemRemoved(const RWCString& name, const SequenceBase* sequence, const SequenceItem* item,
                             const ReferencedImageSequence* images) override;
    void sequenceItemUpdated(const RWCString& name, const SequenceBase* sequence, const SequenceItem* item,
                             const RWCString& elementPath, const ReferencedImageSequence* images) override;
    void sequenceAllItemsRemoved(const RWCString& name, const SequenceBase* sequence,
                                 const ReferencedImageSequence* images) override;
    void sequenceAllItemsAdded(const RWCString& name, const SequenceBase* sequence,
                               const ReferencedImageSequence* images) override;

    RWCString getReferencedSOPClassUIDElement() const { return itsReferencedSOPClassUIDElement; }
    RWCString getReferencedSOPInstanceUIDElement() const { return itsReferencedSOPInstanceUIDElement; }
    // The frame numbers (null when there are none) and their count; i must be below the count.
    const int* getReferencedFrameNumberElement() const { return itsReferencedFrameNumberElement; }
    int getReferencedFrameNumberElement(unsigned i) const { return itsReferencedFrameNumberElement[i]; }
    unsigned getReferencedFrameNumberElementLength() const { return itsReferencedFrameNumberElementLength; }

    void setReferencedSOPClassUIDElement(const RWCString& value);
    void setReferencedSOPInstanceUIDElement(const RWCString& value);
    // Takes over `frames` (allocated with new[]); the array already held changes nothing.
    void setReferencedFrameNumberElement(int* frames, unsigned count);
    // Frame `index` of the array held; nothing without an array or for an index past its end.
    void setReferencedFrameNumberElement(int value, unsigned index);

    int isReferencedSOPClassUIDElementPresent() const { return (itsPresence & kClassBit) != 0; }
    int isReferencedSOPInstanceUIDElementPresent() const { return (itsPresence & kInstanceBit) != 0; }
    int isReferencedFrameNumberElementPresent() const { return (itsPresence & kFramesBit) != 0; }
    void setReferencedSOPClassUIDElementPresent(int present) { setBit(kClassBit, present); }
    void setReferencedSOPInstanceUIDElementPresent(int present) { setBit(kInstanceBit, present); }
    void setReferencedFrameNumberElementPresent(int present) { setBit(kFramesBit, present); }

private:
    static constexpr unsigned char kClassBit = 1;
    static constexpr unsigned char kInstanceBit = 2;
    static constexpr unsigned char kFramesBit = 4;

    void setBit(unsigned char bit, int present) {
        itsPresence = static_cast<unsigned char>(present ? (itsPresence | bit) : (itsPresence & ~bit));
    }

    RWCString itsReferencedSOPClassUIDElement;
    RWCString itsReferencedSOPInstanceUIDElement;
    int* itsReferencedFrameNumberElement;
    unsigned itsReferencedFrameNumberElementLength;
    unsigned char itsPresence;
};
