#pragma once

#include <gtest/gtest.h>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/element/VR.h"

#include <cstring>
#include <initializer_list>
#include <string>

// Loads the shipped data dictionary into the process-wide default, once, so that elements made by
// the element factory get their value representations.
inline void LoadDataDictionary() {
    static bool loaded = false;
    if (loaded)
        return;
    ASSERT_TRUE(MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt")));
    loaded = true;
}

// Puts a string element (padded with a blank to even length) into the data set.
inline void PutText(DICOMDataObject& dataSet, unsigned short group, unsigned short element, const char* text) {
    const char* value = text;
    dataSet.Push(new VR(group, element, value, static_cast<unsigned>(std::strlen(text)), dataSet.GetEndian()));
}

// Puts a sequence element holding the given item data sets (taken over) into the data set.
inline void PutSequence(DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                        std::initializer_list<DICOMDataObject*> items) {
    auto* sequence = new SequenceVR(group, element, dataSet.GetEndian());
    for (DICOMDataObject* item : items)
        sequence->AddSequenceItem(item);
    dataSet.Push(sequence);
}

// The value bytes of an element as text (empty when the element is absent).
inline std::string ValueText(const DICOMDataObject& dataSet, unsigned short group, unsigned short element) {
    const VR* found = dataSet.GetVR(group, element);
    if (!found || !found->GetData())
        return std::string();
    return std::string(reinterpret_cast<const char*>(found->GetData()), found->GetLength());
}

inline std::string TypeOf(const DICOMDataObject& dataSet, unsigned short group, unsigned short element) {
    const VR* found = dataSet.GetVR(group, element);
    if (!found)
        return "absent";
    unsigned short code = found->GetTypeCode();
    return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}
