#pragma once

#include "tagcore/datamodel/DICOMObject.h"
#include "tagcore/foundation/TagcoreApi.h"

// A data set or a sequence item. (Only what element storage needs so far.)
class TAGCORE_API DICOMDataObject : public DICOMObject {
public:
    explicit DICOMDataObject(TCEndian::EndianType endian = static_cast<TCEndian::EndianType>(1));
    ~DICOMDataObject() override;

    DICOMObjectType GetType() const override { return DataSet; }
};
