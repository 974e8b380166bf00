#pragma once

#include "tagcore/datamodel/DICOMObject.h"
#include "tagcore/foundation/TagcoreApi.h"

// A DIMSE command set: always little-endian, whatever byte order it is asked for.
class TAGCORE_API DICOMCommandObject : public DICOMObject {
public:
    explicit DICOMCommandObject(TCEndian::EndianType endian = TCEndian::LittleEndian);
    // A full copy: the command elements of group 0000 are copied too (its group length is not).
    DICOMCommandObject(const DICOMCommandObject& other);
    DICOMCommandObject& operator=(const DICOMCommandObject&) = delete;
    ~DICOMCommandObject() override;

    DICOMObjectType GetType() const override { return CommandSet; }
};
