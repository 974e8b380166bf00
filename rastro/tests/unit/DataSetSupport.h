#pragma once

// Data sets and decoded-pixel records for the image model and body-part detection tests (the shipped
// dictionaries come from the toolkit tests' LoadShippedDictionaries).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "rastro/image/Renderable.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/element/VR.h"
#include "tagcore/tests/ObjectTestSupport.h"

namespace rastro_test {

// A data set in one byte order, filled element by element.
class DataSet {
public:
    explicit DataSet(TCEndian::EndianType endian = TCEndian::LittleEndian)
        : itsObject(std::make_unique<DICOMDataObject>(endian)), itsEndian(endian) {}

    DICOMDataObject* get() { return itsObject.get(); }
    DICOMDataObject& operator*() { return *itsObject; }
    DICOMDataObject* operator->() { return itsObject.get(); }

    DataSet& text(unsigned short group, unsigned short element, const std::string& value, const char* vr) {
        std::string padded = value;
        if (padded.size() % 2)
            padded += std::strcmp(vr, "UI") == 0 ? '\0' : ' ';
        return raw(group, element, std::vector<std::uint8_t>(padded.begin(), padded.end()), vr);
    }
    DataSet& us(unsigned short group, unsigned short element, std::uint16_t value, const char* vr = "US") {
        return raw(group, element, word(value), vr);
    }
    DataSet& sl(unsigned short group, unsigned short element, std::int32_t value) {
        return raw(group, element, dword(static_cast<std::uint32_t>(value)), "SL");
    }
    // An element of the QUORIN0 private dictionary, placed in the creator's block.
    DataSet& quorin(const char* keyword, std::vector<std::uint8_t> bytes) {
        VR* made = new VR(0x0023, 0x0000, itsEndian);
        made->SetData(bytes.data(), static_cast<unsigned>(bytes.size()), '\0');
        EXPECT_EQ(itsObject->Push(RWCString("QUORIN0"), RWCString(keyword), made), 1) << keyword;
        return *this;
    }
    DataSet& raw(unsigned short group, unsigned short element, const std::vector<std::uint8_t>& bytes,
                 const char* vr) {
        VR* made = new VR(group, element, itsEndian);
        if (!bytes.empty())
            made->SetData(bytes.data(), static_cast<unsigned>(bytes.size()), '\0');
        made->SetTypeCode(VR::MakeTypeCode(vr[0], vr[1]));
        EXPECT_EQ(itsObject->Push(made), 1);
        return *this;
    }

    // A 16- or 32-bit number as the data set stores it.
    std::vector<std::uint8_t> word(std::uint16_t value) const {
        return itsEndian == TCEndian::BigEndian
                   ? std::vector<std::uint8_t>{static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)}
                   : std::vector<std::uint8_t>{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    }
    std::vector<std::uint8_t> dword(std::uint32_t value) const {
        std::vector<std::uint8_t> bytes(4);
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<std::size_t>(itsEndian == TCEndian::BigEndian ? 3 - i : i)] =
                static_cast<std::uint8_t>(value >> (8 * i));
        return bytes;
    }

private:
    std::unique_ptr<DICOMDataObject> itsObject;
    TCEndian::EndianType itsEndian;
};

// A monochrome record over pixels the test keeps (exactly their bytes: reading past them is an error the
// address sanitizer reports).
template <class T>
Renderable Monochrome(std::vector<T>& pixels, int rows, int columns, int bitsAllocated, int bitsStored,
                      bool isSigned, int photometric = 2) {
    Renderable r{};
    r.imageKind = 1;
    r.photometric = photometric;
    r.rows = rows;
    r.columns = columns;
    r.bitsAllocated = static_cast<std::uint16_t>(bitsAllocated);
    r.bitsStored = static_cast<std::uint16_t>(bitsStored);
    r.highBit = static_cast<std::uint16_t>(bitsStored - 1);
    r.isSigned = isSigned ? 1 : 0;
    r.pixelData = pixels.data();
    r.pixelDataLength = pixels.size() * sizeof(T);
    return r;
}

// An 8-bit RGB record (interleaved samples) over pixels the test keeps.
inline Renderable Colour(std::vector<std::uint8_t>& pixels, int rows, int columns) {
    Renderable r = Monochrome(pixels, rows, columns, 8, 8, false, 0);
    r.imageKind = 3;
    return r;
}

} // namespace rastro_test
