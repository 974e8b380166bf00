#pragma once

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/element/VR.h"

// The elements of source copied into target, whose own elements are dropped first (the assignment of the
// print objects, whose data set class has none).
inline void CopyElements(DICOMDataObject& target, const DICOMDataObject& source) {
    target.Reset();
    target.SetEndian(source.GetEndian());
    DICOMObjectIterator walk(source, ExplicitGroups0To2);
    for (VR* element = walk.First(); element; element = walk.Next()) {
        if (element->GetElement() == 0x0000)
            continue;
        target.Push(element->Copy()); // a refused copy is deleted by Push
    }
}
