/*
 * Supplies the factory helpers that need the full DICOMObject or no template, and instantiates
 * MVRFactory for VR, members without a caller included.
 */
#include "tagcore/datamodel/MVRFactory.h"

#include "tagcore/datamodel/DICOMObject.h"

TCEndian::EndianType MVRFactoryBase::EndianOf(const DICOMObject& object) { return object.GetEndian(); }

const InstanceSpecificDataDictionary* MVRFactoryBase::DictionaryOf(const DICOMObject& object) {
    return &object.GetDataDictionary();
}

int MVRFactoryBase::AcceptsString(unsigned short code) {
    return code == kUN || MDDEntry::IsStringType(MDDEntry::UShortToValueType(code)) ? 1 : 0;
}

template class MVRFactory<VR>;
