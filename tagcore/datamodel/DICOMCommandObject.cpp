/*
 * Builds command sets that start out little-endian and, on copying, adds the group 0000 elements
 * through the base class Push.
 */
#include "tagcore/datamodel/DICOMCommandObject.h"

#include "tagcore/datamodel/DICOMNode.h"
#include "tagcore/element/VR.h"

DICOMCommandObject::DICOMCommandObject(TCEndian::EndianType) : DICOMObject(TCEndian::LittleEndian) {}

DICOMCommandObject::DICOMCommandObject(const DICOMCommandObject& other) : DICOMObject(other) {
    // The shared object copy leaves group 0000 out, which holds every command element.
    other.Lock();
    try {
        DICOMNode* source = other.GetNode();
        // Elements come in ascending tag order, so group 0000 is first and the walk can stop at
        // the first other group.
        for (VR* element = source->First(); element && element->GetGroup() == 0x0000; element = source->Next())
            DICOMObject::Push(element->Copy());
    } catch (...) {
        other.Unlock();
        throw;
    }
    other.Unlock();
}

DICOMCommandObject::~DICOMCommandObject() = default;
