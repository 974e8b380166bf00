/*
 * Keeps an ordered list of data sets as the value of an element and manages the life of that list.
 * The list pointer stays null until AddSequenceItem first needs it, and the other methods treat
 * null as having no items. Copying and assigning both go through CopyItemsFrom, which expects the
 * target to have no list yet; destruction, assignment and Reset share DeleteItems.
 */
#include "tagcore/datamodel/SequenceVR.h"

#include <memory>

#include "tagcore/datamodel/DICOMDataObject.h"

namespace {
const unsigned short kSQ = VR::MakeTypeCode('S', 'Q');
const size_t kInitialRoom = 64;
} // namespace

SequenceVR::SequenceVR(TCEndian::EndianType endian, MemoryAllocater& allocater)
    : VR(endian, allocater), itsItems(nullptr) {
    SetTypeCode(kSQ);
}

SequenceVR::SequenceVR(const MAttributeTag& tag, TCEndian::EndianType endian, MemoryAllocater& allocater)
    : VR(tag, endian, allocater), itsItems(nullptr) {
    SetTypeCode(kSQ);
}

SequenceVR::SequenceVR(unsigned short group, unsigned short element, TCEndian::EndianType endian,
                       MemoryAllocater& allocater)
    : VR(group, element, endian, allocater), itsItems(nullptr) {
    SetTypeCode(kSQ);
}

SequenceVR::SequenceVR(const SequenceVR& other) : VR(other), itsItems(nullptr) { CopyItemsFrom(other); }

SequenceVR& SequenceVR::operator=(const SequenceVR& other) {
    if (this == &other)
        return *this;
    VR::operator=(other);
    // CopyItemsFrom overwrites the pointer without freeing anything, so the old list has to go
    // first. If a copy then throws, the sequence is left without a list.
    DeleteItems();
    CopyItemsFrom(other);
    return *this;
}

SequenceVR::~SequenceVR() { DeleteItems(); }

void SequenceVR::CopyItemsFrom(const SequenceVR& other) {
    if (!other.itsItems)
        return;
    size_t count = other.itsItems->entries();
    // Built aside, so that a failing item copy leaves nothing half made behind.
    std::unique_ptr<RWTPtrOrderedVector<DICOMDataObject>> items(
        new RWTPtrOrderedVector<DICOMDataObject>(count ? count : 1));
    try {
        for (size_t i = 0; i < count; ++i) {
            const DICOMDataObject* item = (*other.itsItems)(i);
            items->append(item ? new DICOMDataObject(*item) : nullptr);
        }
    } catch (...) {
        // The unique_ptr frees only the vector. The items are raw pointers in it, so the copies
        // made so far are deleted here.
        for (size_t i = 0; i < items->entries(); ++i)
            delete (*items)(i);
        throw;
    }
    itsItems = items.release();
}

void SequenceVR::DeleteItems() {
    if (!itsItems)
        return;
    RWTPtrOrderedVector<DICOMDataObject>* items = itsItems;
    itsItems = nullptr;
    for (size_t i = 0; i < items->entries(); ++i)
        delete (*items)(i);
    delete items;
}

VR* SequenceVR::Copy() const { return new SequenceVR(*this); }

int SequenceVR::ValueEquals(const VR& other) const {
    const SequenceVR* that = other.GetAsSequenceVR();
    if (!that)
        return 0;
    if (that == this)
        return 1;
    // A missing list and an empty one differ here, although IsEmpty returns 1 for both.
    if (!itsItems)
        return that->itsItems ? 0 : 1;
    if (!that->itsItems)
        return 0;
    size_t count = itsItems->entries();
    if (count != that->itsItems->entries())
        return 0;
    for (size_t i = 0; i < count; ++i) {
        const DICOMDataObject* mine = (*itsItems)(i);
        const DICOMDataObject* theirs = (*that->itsItems)(i);
        // Slots may hold null; two nulls at the same index count as equal.
        if (!mine && !theirs)
            continue;
        if (!mine || !theirs)
            return 0;
        if (!mine->ValueEquals(*theirs))
            return 0;
    }
    return 1;
}

void SequenceVR::Reset() {
    VR::Reset();
    DeleteItems();
}

int SequenceVR::IsEmpty() const { return !itsItems || itsItems->entries() == 0; }

int SequenceVR::AddSequenceItem(DICOMDataObject* item) {
    if (GetTypeCode() != kSQ)
        return 0;
    // The 64 is starting room, not a limit on items.
    if (!itsItems)
        itsItems = new RWTPtrOrderedVector<DICOMDataObject>(kInitialRoom);
    itsItems->append(item);
    return 1;
}
