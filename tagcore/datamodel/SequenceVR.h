#pragma once

#include "platform/rw/RWTPtrOrderedVector.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMDataObject;

// The element of value representation SQ: an ordered list of items (data sets), owned with the items in
// it. It keeps no value bytes: its length is 0 and it has no value. The list is made with the first item.
// A sequence has no lock of its own; it is used under the lock of the object that holds it.
class TAGCORE_API SequenceVR : public VR {
public:
    explicit SequenceVR(TCEndian::EndianType endian = TCEndian::itsNativeEndian,
                        MemoryAllocater& allocater = VR::itsDefaultMemoryAllocater);
    explicit SequenceVR(const MAttributeTag& tag, TCEndian::EndianType endian = TCEndian::itsNativeEndian,
                        MemoryAllocater& allocater = VR::itsDefaultMemoryAllocater);
    SequenceVR(unsigned short group, unsigned short element, TCEndian::EndianType endian = TCEndian::itsNativeEndian,
               MemoryAllocater& allocater = VR::itsDefaultMemoryAllocater);
    // A deep copy: a new copy of every item, in order. No list in the source: no list in the copy.
    SequenceVR(const SequenceVR& other);
    // Its own items are deleted and replaced by copies of the other's.
    SequenceVR& operator=(const SequenceVR& other);
    ~SequenceVR() override;

    VR* Copy() const override;
    // Item by item with DICOMObject::ValueEquals; a sequence without a list equals only one without a list.
    int ValueEquals(const VR& other) const override;
    // Deletes every item and the list.
    void Reset() override;
    // 1 when there is no list or it holds no item.
    int IsEmpty() const override;
    const SequenceVR* GetAsSequenceVR() const override { return this; }
    SequenceVR* GetAsSequenceVR() override { return this; }

    // The list pointer, null until the first item. The caller may read, fill or replace the list; the
    // sequence owns whatever list it then points to, with its items.
    RWTPtrOrderedVector<DICOMDataObject>*& GetSequenceArray() { return itsItems; }
    const RWTPtrOrderedVector<DICOMDataObject>* GetSequenceArray() const { return itsItems; }
    // Appends and takes the item while the type code is SQ (1); otherwise the item stays with the caller (0).
    int AddSequenceItem(DICOMDataObject* item);
    // The number of items (0 without a list).
    size_t Entries() const { return itsItems ? itsItems->entries() : 0; }

private:
    void DeleteItems();
    void CopyItemsFrom(const SequenceVR& other);

    RWTPtrOrderedVector<DICOMDataObject>* itsItems;
};
