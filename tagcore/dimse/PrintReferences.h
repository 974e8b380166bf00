#pragma once

#include "platform/rw/RWTPtrOrderedVector.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/foundation/TagcoreApi.h"

// The reference sequences of the print objects: items of (0008,1150) Referenced SOP Class UID and
// (0008,1155) Referenced SOP Instance UID that tie a parent to its children.
class TAGCORE_API PrintReferences {
public:
    // Appends an item for the instance to the sequence element (in its byte order): 0 when the element is no
    // sequence or an item lacks (0008,1155) before one names the instance; 1 when an item names it already
    // or the new item is in.
    static int AddItem(VR* sequence, const UID& sopClass, const UID& instance);
    // The sequence of the parent, or null.
    static SequenceVR* Sequence(DICOMDataObject& parent, unsigned short group, unsigned short element);

    // Rebuilds the parent's sequence from the children in list order (each instance once): 0 when the parent
    // has no such sequence.
    template <class Child>
    static int Resync(DICOMDataObject& parent, unsigned short group, unsigned short element,
                      const RWTPtrOrderedVector<Child>& children) {
        SequenceVR* sequence = Sequence(parent, group, element);
        if (!sequence)
            return 0;
        sequence->Reset();
        for (size_t i = 0; i < children.entries(); ++i)
            if (const Child* child = children[i])
                AddItem(sequence, child->State().ClassUID(), child->State().InstanceUID());
        return 1;
    }

    // The children take their UIDs from the items of the parent's sequence, child i from item i while both
    // last (each UID only when the item has it); then, for each child that took them, prepare(child). 1
    // without children or with an empty item list; 0 when the sequence or its item list is missing.
    template <class Child, class Prepare>
    static int TakeInstanceUIDs(DICOMDataObject& parent, unsigned short group, unsigned short element,
                                RWTPtrOrderedVector<Child>& children, Prepare prepare) {
        if (children.entries() == 0)
            return 1;
        SequenceVR* sequence = Sequence(parent, group, element);
        if (!sequence)
            return 0;
        if (!sequence->GetSequenceArray())
            return 1; // an empty sequence: the printer made none
        const RWTPtrOrderedVector<DICOMDataObject>& items = *sequence->GetSequenceArray();
        for (size_t i = 0; i < children.entries() && i < items.entries(); ++i) {
            Child* child = children[i];
            const DICOMDataObject* item = items[i];
            if (!child || !item)
                continue;
            RWCString uid;
            if (item->GetString(0x0008, 0x1155, uid))
                child->State().InstanceUID().Set(uid);
            if (item->GetString(0x0008, 0x1150, uid))
                child->State().ClassUID().Set(uid);
            prepare(*child);
        }
        return 1;
    }
};
