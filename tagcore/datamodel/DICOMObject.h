#pragma once

#include "tagcore/datamodel/GroupLengthEncodingType.h"
#include "tagcore/foundation/CriticalSection.h"
#include "tagcore/foundation/TCEndian.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMNode;

// The abstract container of DICOM elements: a data set, a sequence item or a command set. It owns its
// elements, kept in tag order in one DICOMNode, and a critical section that every operation takes.
// (Only what element storage needs so far.)
class TAGCORE_API DICOMObject {
public:
    enum DICOMObjectType { CommandSet = 0, DataSet = 1 };

    explicit DICOMObject(TCEndian::EndianType endian = static_cast<TCEndian::EndianType>(1));
    virtual ~DICOMObject();
    DICOMObject& operator=(const DICOMObject&) = delete;

    virtual DICOMObjectType GetType() const = 0;

    void Lock() const;
    void Unlock() const;

    // The encoded length of one group, and of all elements, with the group-length elements that the
    // encoding type produces.
    unsigned GetGroupLength(unsigned short group, GroupLengthEncodingType type) const;
    unsigned GetEncodedLength(GroupLengthEncodingType type) const;

protected:
    mutable CriticalSection itsLock;
    DICOMNode* itsNode;
};
