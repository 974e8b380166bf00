/*
 * Finds reference sequences in a parent and adds items to them, at most one per instance UID in
 * AddItem.
 */
#include "tagcore/dimse/PrintReferences.h"

#include <memory>

#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/element/VR.h"

// Null covers both a missing element and one that is not a sequence.
SequenceVR* PrintReferences::Sequence(DICOMDataObject& parent, unsigned short group, unsigned short element) {
    VR* found = parent.GetVR(group, element);
    return found ? found->GetAsSequenceVR() : nullptr;
}

int PrintReferences::AddItem(VR* element, const UID& sopClass, const UID& instance) {
    SequenceVR* sequence = element ? element->GetAsSequenceVR() : nullptr;
    if (!sequence)
        return 0;
    // A reference to the sequence's own pointer, so the list created below is stored in the
    // sequence itself.
    RWTPtrOrderedVector<DICOMDataObject>*& items = sequence->GetSequenceArray();
    if (items) {
        for (size_t i = 0; i < items->entries(); ++i) {
            const DICOMDataObject* item = (*items)[i];
            VR* named = item ? item->GetVR(0x0008, 0x1155) : nullptr;
            if (!named)
                return 0;
            if (UID(*named) == instance)
                return 1;
        }
    }
    const TCEndian::EndianType order = sequence->GetEndian();
    std::unique_ptr<DICOMDataObject> item(new DICOMDataObject(order));
    MVRFactory<VR> factory(*item);
    item->Push(factory.GetVR(0x0008, 0x1150, sopClass));
    item->Push(factory.GetVR(0x0008, 0x1155, instance));
    if (!items)
        items = new RWTPtrOrderedVector<DICOMDataObject>();
    // release ends the unique_ptr's ownership; until then an exception would still delete the
    // item.
    items->append(item.release());
    return 1;
}
