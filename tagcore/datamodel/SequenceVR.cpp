#include "tagcore/datamodel/SequenceVR.h"

#include "tagcore/datamodel/DICOMDataObject.h"

namespace {
const unsigned short kSQ = 0x5351;
}

SequenceVR::SequenceVR(unsigned short group, unsigned short element, TCEndian::EndianType endian,
                       MemoryAllocater& allocater)
    : VR(group, element, endian, allocater), itsItems(nullptr) {
    SetTypeCode(kSQ);
}

SequenceVR::~SequenceVR() { DeleteItems(); }

void SequenceVR::DeleteItems() {
    if (!itsItems)
        return;
    for (size_t i = 0; i < itsItems->entries(); ++i)
        delete (*itsItems)[i];
    delete itsItems;
    itsItems = nullptr;
}

void SequenceVR::Reset() {
    VR::Reset();
    DeleteItems();
}

int SequenceVR::IsEmpty() const { return !itsItems || itsItems->entries() == 0; }

int SequenceVR::AddSequenceItem(DICOMDataObject* item) {
    if (GetTypeCode() != kSQ)
        return 0;
    if (!itsItems)
        itsItems = new RWTPtrOrderedVector<DICOMDataObject>(64);
    itsItems->append(item);
    return 1;
}
