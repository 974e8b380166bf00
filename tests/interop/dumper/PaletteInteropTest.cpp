// Colour palettes read from python3-pydicom's well-known palette files, mapped as pydicom maps them.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tagcore/datamodel/ColorPalette.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/TagcoreException.h"
#include "tests/interop/dumper/InteropSupport.h"

namespace {

// Rebuilds palette data sets from the text a Python script prints and checks ColorPalette against
// the mapped values in the same text. ReadFixture starts a new entry at each "file" line and adds
// the "element" and "expect" lines that follow to the latest entry. The test then runs Init
// through Failure, first without a pixel representation and then, once one has been added, for
// each of the three colour components. Segmented palettes must be refused with a given message;
// the others must map every stored value as expected.
struct PaletteFile {
    std::string name;
    std::unique_ptr<DICOMDataObject> dataSet = std::make_unique<DICOMDataObject>();
    std::vector<int> expected; // r, g, b per stored value 0..255; empty for segmented palettes
    bool segmented = false;
};

// Turns each pair of digits into a byte, so "0A1F" gives 0A and 1F; an odd last digit is ignored.
// A lone "-" stands for an empty value, because reading words from a line cannot yield an empty
// one.
interop::Bytes FromHex(const std::string& hex) {
    interop::Bytes out;
    if (hex == "-")
        return out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::vector<PaletteFile> ReadFixture() {
    std::vector<PaletteFile> files;
    std::istringstream lines(interop::Run("/usr/bin/python3 " QN_SOURCE_DIR "/tests/interop/dumper/palettes.py"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "file") {
            files.emplace_back();
            words >> files.back().name;
        } else if (kind == "element" && !files.empty()) {
            std::string group, element, vr, hex;
            words >> group >> element >> vr >> hex;
            interop::Bytes value = FromHex(hex);
            // Group and element are parsed as hexadecimal, so "0028" becomes 0x28. An element
            // without a value gets its type code but no SetData call.
            auto* made = new VR(static_cast<unsigned short>(std::stoi(group, nullptr, 16)),
                                static_cast<unsigned short>(std::stoi(element, nullptr, 16)));
            if (!value.empty())
                made->SetData(value.data(), static_cast<unsigned int>(value.size()), '\0');
            made->SetTypeCode(VR::MakeTypeCode(vr[0], vr[1]));
            files.back().dataSet->Push(made);
        } else if (kind == "expect" && !files.empty()) {
            std::string first;
            words >> first;
            // The first word is read as text since it may be this keyword or a number. The
            // continue keeps the keyword away from stoi, which would throw on it.
            if (first == "segmented") {
                files.back().segmented = true;
                continue;
            }
            files.back().expected.push_back(std::stoi(first));
            int v;
            while (words >> v)
                files.back().expected.push_back(v);
        }
    }
    return files;
}

// Returns the message of the exception Init throws, or "" when it succeeds, so one comparison
// covers both outcomes. Exceptions of other types pass through to the test.
std::string Failure(ColorPalette& palette, const DICOMDataObject& dataSet) {
    try {
        palette.Init(dataSet);
    } catch (const TagcoreException& e) {
        return e.GetMessageA().data();
    }
    return "";
}

TEST(PaletteInterop, WellKnownPalettesInitialiseAndMapAsPydicomMapsThem) {
    std::vector<PaletteFile> files = ReadFixture();
    // Without this check a script that printed nothing would leave the loop below with nothing to
    // test.
    ASSERT_EQ(files.size(), 8u);
    int mapped = 0, segmented = 0;
    for (PaletteFile& f : files) {
        SCOPED_TRACE(f.name);
        // A palette file alone is not an image: it has no pixel representation.
        ColorPalette alone('R', 0, 0, 8);
        // Must run before the element is pushed below, since its absence is what is being tested.
        EXPECT_EQ(Failure(alone, *f.dataSet), "PaletteColor::Init: unable to retrieve PixelRepresentation");

        // Pixel Representation as US with value 0, meaning unsigned pixels. Both bytes are zero,
        // so byte order does not matter.
        auto* pixelRepresentation = new VR(0x0028, 0x0103);
        const unsigned char zero[2] = {0, 0};
        pixelRepresentation->SetData(zero, 2, '\0');
        pixelRepresentation->SetTypeCode(VR::MakeTypeCode('U', 'S'));
        f.dataSet->Push(pixelRepresentation);

        const char components[3] = {'R', 'G', 'B'};
        for (int c = 0; c < 3; ++c) {
            ColorPalette palette(components[c], 0, 0, 8);
            if (f.segmented) {
                EXPECT_EQ(Failure(palette, *f.dataSet), "PaletteColor::Init: segmented palette not yet supported");
                EXPECT_FALSE(palette.IsValid());
                continue;
            }
            ASSERT_EQ(Failure(palette, *f.dataSet), "");
            ASSERT_TRUE(palette.IsValid());
            EXPECT_EQ(palette.GetNumberOfEntries(), 256);
            EXPECT_EQ(palette.GetFirstValueMapped(), 0);
            EXPECT_EQ(palette.GetLastValueMapped(), 255);
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            EXPECT_EQ(std::string(palette.GetPaletteColorLookupTableUID().data()).rfind("1.2.840.10008.1.5.", 0), 0u)
                << "the well-known palette's lookup table UID";
            // 256 values of three components each. The size is asserted before indexing with v * 3
            // + c: value 10 of blue (c = 2) is entry 32.
            ASSERT_EQ(f.expected.size(), 768u);
            for (int v = 0; v < 256; ++v)
                ASSERT_EQ(palette.MapUnsignedPixel(static_cast<unsigned short>(v)), f.expected[v * 3 + c]) << v;
            // Stored values beyond the table take its last entry.
            EXPECT_EQ(palette.MapUnsignedPixel(256), f.expected[255 * 3 + c]);
            // The largest 16-bit value, well past the table, must give the same entry as 256, the
            // first value beyond it; for blue that is entry 767.
            EXPECT_EQ(palette.MapUnsignedPixel(65535), f.expected[255 * 3 + c]);
        }
        if (f.segmented)
            ++segmented;
        else
            ++mapped;
    }
    // Counts both kinds so that a palette put in the wrong group shows up, even if its own checks
    // pass.
    EXPECT_EQ(mapped, 4);
    EXPECT_EQ(segmented, 4);
}

} // namespace
