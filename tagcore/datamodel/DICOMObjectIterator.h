#pragma once

#include "platform/rw/RWTPtrOrderedVector.h"
#include "tagcore/datamodel/GroupLengthEncodingType.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMObject;

// Walks an object's elements in tag order and, where the encoding asks for it, puts a group-length element
// (gggg,0000) of type UL before the first element of each group: for every group with ImplicitAllGroups and
// ExplicitAllGroups, for groups 0000 to 0002 only with the other two. The elements returned are lent: the
// object's stay the object's, the group lengths stay the iterator's until the next First or its end.
// It has no lock: who iterates holds the object's lock when other threads may change the object.
class TAGCORE_API DICOMObjectIterator {
public:
    DICOMObjectIterator(const DICOMObject& object, GroupLengthEncodingType encoding);
    DICOMObjectIterator(const DICOMObjectIterator&) = delete;
    DICOMObjectIterator& operator=(const DICOMObjectIterator&) = delete;
    ~DICOMObjectIterator();

    // Applies from the next step on.
    void SetGroupLengthEncoding(GroupLengthEncodingType encoding);
    GroupLengthEncodingType GetGroupLengthEncoding() const { return itsEncoding; }
    // Starts again (the group lengths made so far are deleted) and returns the first element; null when empty.
    VR* First();
    // The following element; null at the end.
    VR* Next();

private:
    void DeleteProduced();

    const DICOMObject* itsObject;
    GroupLengthEncodingType itsEncoding;
    MVRFactory<VR> itsFactory;
    RWTPtrOrderedVector<VR> itsProduced;
    int itsAllGroups;
    VR* itsPending;
    long itsCurrentGroup;
};
