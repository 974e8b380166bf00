#include "tagcore/datamodel/DICOMDataObject.h"

DICOMDataObject::DICOMDataObject(TCEndian::EndianType endian) : DICOMObject(endian) {}

DICOMDataObject::~DICOMDataObject() = default;
