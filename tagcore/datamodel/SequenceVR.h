#pragma once

#include "platform/rw/RWTPtrOrderedVector.h"
#include "tagcore/datamodel/VR.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMDataObject;

// The element of value representation SQ: an ordered list of items, owned with the items in it.
// It keeps no value bytes. (Only what element storage needs so far.)
class TAGCORE_API SequenceVR : public VR {
public:
    SequenceVR(unsigned short group, unsigned short element,
               TCEndian::EndianType endian = TCEndian::itsNativeEndian,
               MemoryAllocater& allocater = VR::itsDefaultMemoryAllocater);
    ~SequenceVR() override;

    void Reset() override;
    int IsEmpty() const override;
    const SequenceVR* GetAsSequenceVR() const override { return this; }
    SequenceVR* GetAsSequenceVR() override { return this; }

    // The list pointer; null until the first item. The sequence owns whatever list it points to.
    RWTPtrOrderedVector<DICOMDataObject>*& GetSequenceArray() { return itsItems; }
    const RWTPtrOrderedVector<DICOMDataObject>* GetSequenceArray() const { return itsItems; }
    // Appends and takes the item while the type code is SQ (1); otherwise leaves it with the caller (0).
    int AddSequenceItem(DICOMDataObject* item);

private:
    void DeleteItems();

    RWTPtrOrderedVector<DICOMDataObject>* itsItems;
};
