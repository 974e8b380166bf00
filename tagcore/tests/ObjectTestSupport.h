#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
