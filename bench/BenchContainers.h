#pragma once

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/element/VR.h"

#include <memory>
#include <string>

// Helpers of the container benchmarks: the shipped data dictionary, loaded once, and a data set holding one
// element of given bytes.

inline void LoadDictionary() {
    static const bool loaded =
        MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt"));
    (void)loaded;
}

// A data set of the byte order given, holding one element of these bytes typed by the two letters of `type`
// (an odd count padded with `pad`).
inline std::unique_ptr<DICOMDataObject> OneElement(unsigned short group, unsigned short element, const void* bytes,
                                                   size_t length, const char* type, char pad,
                                                   TCEndian::EndianType order = TCEndian::LittleEndian) {
    auto dataSet = std::make_unique<DICOMDataObject>(order);
    auto* made = new VR(group, element, order);
    made->SetData(static_cast<const unsigned char*>(bytes), static_cast<unsigned>(length), pad);
    made->SetTypeCode(VR::MakeTypeCode(type[0], type[1]));
    dataSet->ReplaceVR(made);
    return dataSet;
}

inline std::unique_ptr<DICOMDataObject> OneElement(unsigned short group, unsigned short element, const std::string& text,
                                                   const char* type) {
    return OneElement(group, element, text.data(), text.size(), type, ' ');
}
