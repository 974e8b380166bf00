#pragma once

#include <gtest/gtest.h>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/element/VR.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/dictionary/PrivateDataDictionaryCatalog.h"

#include <cstring>
#include <initializer_list>
#include <sstream>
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

// Loads the shipped private dictionary of creator "QUORIN0" into the process-wide default catalog, once.
// Tests of a data set without it give the data set a dictionary view over an empty catalog.
inline void LoadPrivateDictionary() {
    static bool loaded = false;
    if (loaded)
        return;
    ASSERT_EQ(1, PrivateDataDictionaryCatalog::AddToDefaultCatalog(RWCString(QN_SOURCE_DIR "/data/QUORIN0.dct")));
    loaded = true;
}

// Puts a string element (padded with a blank to even length) into the data set.
inline void PutText(DICOMDataObject& dataSet, unsigned short group, unsigned short element, const char* text) {
    const char* value = text;
    dataSet.Push(new VR(group, element, value, static_cast<unsigned>(std::strlen(text)), dataSet.GetEndian()));
}

// Puts an element holding exactly these bytes into the data set, of odd length too (as a file may hold
// it), typed by the two letters of `type` when given.
inline void PutRaw(DICOMDataObject& dataSet, unsigned short group, unsigned short element, const std::string& bytes,
                   const char* type = nullptr) {
    auto* made = new VR(group, element, dataSet.GetEndian());
    if (!bytes.empty()) {
        made->SetData(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size()), ' ');
        made->SetLength(static_cast<unsigned>(bytes.size()));
    }
    if (type)
        made->SetTypeCode(VR::MakeTypeCode(type[0], type[1]));
    dataSet.ReplaceVR(made);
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

// Gives the data set a dictionary of its own, loaded from the lines (the dictionary file's format), which
// types the tags it names as the given value representations.
inline void UseDictionary(DICOMDataObject& dataSet, MDataDictionary& dictionary, const char* lines) {
    std::istringstream text(lines);
    ASSERT_TRUE(dictionary.Load(text));
    dataSet.GetDataDictionary() =
        InstanceSpecificDataDictionary(dictionary, PrivateDataDictionaryCatalog::GetDefaultPrivateDataDictionaryCatalog());
}
