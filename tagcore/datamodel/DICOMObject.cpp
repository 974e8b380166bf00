#include "tagcore/datamodel/DICOMObject.h"

#include "tagcore/datamodel/DICOMNode.h"
#include "tagcore/foundation/CriticalSectionWhileInScope.h"

DICOMObject::DICOMObject(TCEndian::EndianType) : itsLock(2000), itsNode(new DICOMNode()) {}

DICOMObject::~DICOMObject() {
    CriticalSectionWhileInScope hold(itsLock);
    delete itsNode;
    itsNode = nullptr;
}

void DICOMObject::Lock() const { itsLock.Enter(); }

void DICOMObject::Unlock() const { itsLock.Leave(); }

unsigned DICOMObject::GetGroupLength(unsigned short group, GroupLengthEncodingType type) const {
    CriticalSectionWhileInScope hold(itsLock);
    return itsNode->GetGroupLength(group, type);
}

unsigned DICOMObject::GetEncodedLength(GroupLengthEncodingType type) const {
    CriticalSectionWhileInScope hold(itsLock);
    return itsNode->GetGroupLength(-1, type);
}
