#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/dictionary/PrivateDataDictionaryCatalog.h"
#include "tagcore/element/VR.h"

// Loads the shipped data dictionary and the QUORIN0 private dictionary into the process-wide defaults, once.
inline void LoadShippedDictionaries() {
    static bool loaded = false;
    if (loaded)
        return;
    ASSERT_TRUE(MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt")));
    if (!PrivateDataDictionaryCatalog::itsDefaultPrivateDataDictionaryCatalog.Contains("QUORIN0")) {
        ASSERT_TRUE(PrivateDataDictionaryCatalog::AddToDefaultCatalog(RWCString(QN_SOURCE_DIR "/data/QUORIN0.dct")));
    }
    loaded = true;
}

inline unsigned short Code(const char* two) { return VR::MakeTypeCode(two[0], two[1]); }

// A string element with a type code (empty code: untyped).
inline VR* Text(unsigned short group, unsigned short element, const char* text, const char* code = "",
                TCEndian::EndianType endian = TCEndian::LittleEndian) {
    const char* value = text;
    VR* made = new VR(group, element, value, static_cast<unsigned>(std::strlen(text)), endian);
    if (code[0])
        made->SetTypeCode(Code(code));
    return made;
}

// An element holding exactly these bytes.
inline VR* Bytes(unsigned short group, unsigned short element, std::vector<unsigned char> bytes,
                 const char* code = "", TCEndian::EndianType endian = TCEndian::LittleEndian) {
    VR* made = new VR(group, element, endian);
    if (!bytes.empty())
        made->SetData(bytes.data(), static_cast<unsigned>(bytes.size()), '\0');
    if (code[0])
        made->SetTypeCode(Code(code));
    return made;
}

inline std::vector<unsigned char> ValueOf(const VR* element) {
    if (!element || !element->GetData())
        return {};
    return std::vector<unsigned char>(element->GetData(), element->GetData() + element->GetLength());
}

inline std::string TagText(const VR* element) {
    char text[16];
    std::snprintf(text, sizeof text, "(%04X,%04X)", element->GetGroup(), element->GetElement());
    return text;
}

// Element number -> value bytes of a command set (all group 0000).
using CommandElements = std::map<unsigned short, std::string>;

inline CommandElements CollectCommand(DICOMCommandObject& command) {
    CommandElements all;
    DICOMObjectIterator& iterator = command.GetIterator();
    for (VR* element = iterator.First(); element; element = iterator.Next()) {
        EXPECT_EQ(element->GetGroup(), 0x0000);
        if (element->GetElement() == 0x0000)
            continue; // a group length the iterator makes up; the command holds none
        const char* data = reinterpret_cast<const char*>(element->GetData());
        all[element->GetElement()] = data ? std::string(data, element->GetLength()) : std::string();
    }
    return all;
}

// The value bytes of a US (little endian) and of a UI (padded to even length with a NUL) in a command set.
inline std::string CommandUS(unsigned short value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

inline std::string CommandUI(const char* uid) {
    std::string text(uid);
    if (text.size() % 2)
        text.push_back('\0');
    return text;
}
