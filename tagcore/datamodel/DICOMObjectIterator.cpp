/*
 * Weaves freshly made group lengths into the element walk of a DICOMObject. When a group that
 * needs a length opens, Next parks the element in itsPending and hands out the length first. The
 * position in the walk is kept by the object's node, not here. A new iterator may begin with Next,
 * since group -1 makes it start at the front.
 */
#include "tagcore/datamodel/DICOMObjectIterator.h"

#include <memory>

#include "tagcore/datamodel/DICOMNode.h"
#include "tagcore/datamodel/DICOMObject.h"

namespace {
int IsAllGroups(GroupLengthEncodingType encoding) {
    return encoding == ImplicitAllGroups || encoding == ExplicitAllGroups ? 1 : 0;
}
} // namespace

DICOMObjectIterator::DICOMObjectIterator(const DICOMObject& object, GroupLengthEncodingType encoding)
    : itsObject(&object), itsEncoding(encoding),
      itsFactory(object.GetEndian(), VR::itsDefaultMemoryAllocater, VR::itsDefaultMemoryAllocater, 1),
      itsProduced(64), itsAllGroups(IsAllGroups(encoding)), itsPending(nullptr), itsCurrentGroup(-1) {}

DICOMObjectIterator::~DICOMObjectIterator() { DeleteProduced(); }

void DICOMObjectIterator::DeleteProduced() {
    for (size_t i = 0; i < itsProduced.entries(); ++i)
        delete itsProduced(i);
    itsProduced.clear();
}

void DICOMObjectIterator::SetGroupLengthEncoding(GroupLengthEncodingType encoding) {
    itsEncoding = encoding;
    itsAllGroups = IsAllGroups(encoding);
}

VR* DICOMObjectIterator::First() {
    itsPending = nullptr;
    itsCurrentGroup = -1;
    DeleteProduced();
    return Next();
}

VR* DICOMObjectIterator::Next() {
    if (itsPending) {
        VR* pending = itsPending;
        itsPending = nullptr;
        return pending;
    }
    DICOMNode* node = itsObject->GetNode();
    VR* element = itsCurrentGroup == -1 ? node->First() : node->Next();
    if (!element)
        return nullptr;
    long group = element->GetGroup();
    // With ImplicitGroups0To2, the first element of group 0x0002 falls through and gets a length,
    // while one of group 0x0008 is returned at once.
    if (group == itsCurrentGroup || (!itsAllGroups && group > 0x0002)) {
        itsCurrentGroup = group;
        return element;
    }
    // The group length is made before the walk moves on, so that a failure leaves the element to come.
    unsigned length = itsObject->GetGroupLength(static_cast<unsigned short>(group), itsEncoding);
    std::unique_ptr<VR> groupLength(itsFactory.GetVR(static_cast<unsigned short>(group), 0x0000, length));
    groupLength->SetTypeCode(MVRFactoryBase::kUL);
    // Appended before the release below, so that a throwing append still leaves the unique_ptr to
    // delete the element.
    itsProduced.append(groupLength.get());
    itsCurrentGroup = group;
    itsPending = element;
    return groupLength.release();
}
