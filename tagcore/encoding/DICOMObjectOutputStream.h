#pragma once

#include "tagcore/foundation/TagcoreApi.h"

class DICOMObject;

// A sink of whole objects.
class TAGCORE_API DICOMObjectOutputStream {
public:
    virtual ~DICOMObjectOutputStream();
    // Writes every element of the object.
    virtual void SaveDICOMObject(DICOMObject& object) = 0;
};
