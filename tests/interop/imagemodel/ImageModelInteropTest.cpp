// The image model against independent readers: pydicom's test files (every byte order, signed, padded,
// packed 1-bit and RGB) loaded by our toolkit, described by the renderable filler and turned into the first
// image, compared sample by sample with what pydicom decodes (also of a packed 1-bit image of 91 pixels
// that our toolkit writes); and the tissue edge attribute in little- and big-endian files written by our
// toolkit, as dcmtk's dcmdump shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "rastro/image/QNImage.h"
#include "rastro/model/QNImageModel.h"
#include "rastro/model/RenderableFiller.h"
#include "rastro/regions/QNTissueRegionData.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/element/VR.h"
#include "tagcore/tests/ObjectTestSupport.h"
#include "tests/interop/dumper/InteropSupport.h"

namespace {

std::string Folder() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string dir = std::string(QN_BINARY_DIR) + "/interop-imagemodel/" + info->name();
    std::filesystem::create_directories(dir);
    return dir;
}

struct Reference {
    int rows = 0, columns = 0, samples = 0;
    std::vector<std::int32_t> values;
};

// pydicom's decoding of the file's first frame (see pixel_reference.py).
Reference Decode(const std::string& file, const std::string& out) {
    const std::string command =
        "/usr/bin/python3 " QN_SOURCE_DIR "/tests/interop/imagemodel/pixel_reference.py " + file + " " + out;
    EXPECT_EQ(interop::Status(command), 0) << command;
    const interop::Bytes bytes = interop::ReadFile(out);
    Reference reference;
    const auto line = std::find(bytes.begin(), bytes.end(), '\n');
    std::istringstream head(std::string(bytes.begin(), line));
    head >> reference.rows >> reference.columns >> reference.samples;
    const std::size_t start = static_cast<std::size_t>(line - bytes.begin()) + 1;
    reference.values.resize((bytes.size() - start) / 4);
    std::memcpy(reference.values.data(), bytes.data() + start, reference.values.size() * 4);
    return reference;
}

// A packed 1-bit image saved by our toolkit: rows x columns pixels of a pattern whose last pixel is set,
// packed as the standard packs them (the first pixel in the lowest bit), so that a pixel count that is not
// a multiple of 8 leaves the last byte partly used.
void SavePacked(const std::string& file, int rows, int columns) {
    const int count = rows * columns;
    std::vector<unsigned char> packed(static_cast<std::size_t>((count + 7) / 8));
    for (int i = 0; i < count; ++i) {
        const int y = i / columns, x = i % columns;
        if ((y * 5 + x * 3) % 7 < 3 || i == count - 1)
            packed[static_cast<std::size_t>(i / 8)] |= static_cast<unsigned char>(1 << (i % 8));
    }
    DICOMDataObject data;
    auto push = [&](unsigned short group, unsigned short element, std::vector<unsigned char> bytes, const char* vr) {
        VR* made = new VR(group, element, TCEndian::LittleEndian);
        made->SetData(bytes.data(), static_cast<unsigned>(bytes.size()), '\0');
        made->SetTypeCode(VR::MakeTypeCode(vr[0], vr[1]));
        data.Push(made);
    };
    auto text = [](const std::string& value) {
        std::vector<unsigned char> bytes(value.begin(), value.end());
        if (bytes.size() % 2)
            bytes.push_back(' ');
        return bytes;
    };
    auto word = [](int value) {
        return std::vector<unsigned char>{static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    };
    push(0x0008, 0x0060, text("OT"), "CS");
    push(0x0028, 0x0002, word(1), "US");
    push(0x0028, 0x0004, text("MONOCHROME2"), "CS");
    push(0x0028, 0x0010, word(rows), "US");
    push(0x0028, 0x0011, word(columns), "US");
    push(0x0028, 0x0100, word(1), "US");
    push(0x0028, 0x0101, word(1), "US");
    push(0x0028, 0x0102, word(0), "US");
    push(0x0028, 0x0103, word(0), "US");
    push(0x7FE0, 0x0010, packed, "OB");
    TCResultCode result = TCNoError;
    int systemError = 0;
    ASSERT_EQ(data.SaveToFile(file.c_str(), DICOMFileExplicitLittleEndian, RWCString("INTEROP"), result, systemError,
                              RWCString("1.2.840.10008.5.1.4.1.1.7"), RWCString("1.2.840.987654.46.2"), nullptr),
              1)
        << result;
}

// The image's samples in the reference's order, read with the image's sign and width.
std::vector<std::int32_t> Samples(const QNImage& image) {
    std::vector<std::int32_t> values;
    const int perPixel = image.isColor() ? 3 : 1;
    for (int y = 0; y < image.getHeight(); ++y) {
        const char* row = static_cast<const char*>(image.getData()) + static_cast<std::ptrdiff_t>(y) * image.getStepBytes();
        for (int i = 0; i < image.getWidth() * perPixel; ++i) {
            if (image.getBytesPerPixel() == 2)
                values.push_back(image.isSigned() ? reinterpret_cast<const std::int16_t*>(row)[i]
                                                  : reinterpret_cast<const std::uint16_t*>(row)[i]);
            else
                values.push_back(image.isSigned() ? reinterpret_cast<const std::int8_t*>(row)[i]
                                                  : reinterpret_cast<const std::uint8_t*>(row)[i]);
        }
    }
    return values;
}

TEST(ImageModelInteropTest, FirstImagesEqualWhatPydicomDecodes) {
    LoadShippedDictionaries();
    struct Case {
        const char* file;      // in pydicom's test files, or null for a packed image our toolkit writes
        int packedRows, packedColumns;
        bool bigEndian;        // the data set is made in the file's byte order, as the toolkit's callers do
        QNCOLORMODEL model;
        bool borrowed;         // the image uses the filler's bytes (the data set's own when the filler copies none)
        int min, max;          // the model's stored range (Smallest/Largest Image Pixel Value, else a scan)
    };
    const Case cases[] = {
        {"CT_small.dcm", 0, 0, false, MONOCHROME2_16, true, 128, 2191}, // signed, with a padding value
        {"MR_small.dcm", 0, 0, false, MONOCHROME2_16, true, 0, 4000},   // smallest/largest SS 0 and 4000
        {"MR_small_bigendian.dcm", 0, 0, true, MONOCHROME2_16, true, 0, 4000}, // swapped into a copy
        {"MR_small_implicit.dcm", 0, 0, false, MONOCHROME2_16, true, 0, 4000},
        {"liver_1frame.dcm", 0, 0, false, MONOCHROME2_8, false, 0, 1},
        {"liver_expb_1frame.dcm", 0, 0, true, MONOCHROME2_8, false, 0, 1},
        {"SC_rgb_small_odd.dcm", 0, 0, false, RGB_24, true, 0, 255},
        {"ExplVR_BigEnd.dcm", 0, 0, true, RGB_24, true, 0, 255},        // planar, interleaved by the filler
        {nullptr, 7, 13, false, MONOCHROME2_8, false, 0, 1},              // 91 pixels: the last byte partly used
    };
    const std::string dir = Folder();
    for (const Case& c : cases) {
        const std::string name = c.file ? c.file : "packed " + std::to_string(c.packedColumns) + " x " +
                                                       std::to_string(c.packedRows);
        SCOPED_TRACE(name);
        const std::string file =
            c.file ? interop::PydicomFile(std::string("test_files/") + c.file) : dir + "/packed.dcm";
        if (c.file && !std::filesystem::exists(file)) {
            ADD_FAILURE() << file << " is missing";
            continue;
        }
        if (!c.file)
            SavePacked(file, c.packedRows, c.packedColumns);
        const Reference reference = Decode(file, dir + "/reference.raw");
        DICOMDataObject data(c.bigEndian ? TCEndian::BigEndian : TCEndian::LittleEndian);
        ASSERT_EQ(data.LoadFromFile(file.c_str()), 1);
        RenderableFiller filler;
        ASSERT_TRUE(filler.fill(data)) << filler.getFailure();
        Renderable* record = filler.getRenderable();
        EXPECT_EQ(record->rows, reference.rows);
        EXPECT_EQ(record->columns, reference.columns);
        QNImageModel model;
        std::unique_ptr<QNImage> image(model.createImage(&data, record));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getColorModel(), c.model);
        EXPECT_EQ(image->getData() == record->pixelData, c.borrowed);
        EXPECT_EQ(Samples(*image), reference.values);
        EXPECT_EQ(model.getMinPixelValue(), c.min);
        EXPECT_EQ(model.getMaxPixelValue(), c.max);
    }
}

// CT_small's window and rescale as the model reads them, against the values dcmdump shows.
TEST(ImageModelInteropTest, CTRescaleAndWindowFromTheFile) {
    LoadShippedDictionaries();
    const std::string file = interop::PydicomFile("test_files/CT_small.dcm");
    const std::string dump = interop::Run("dcmdump +P 0028,1052 +P 0028,1053 +P 0028,0120 " + file);
    ASSERT_NE(dump.find("[-1024]"), std::string::npos) << dump;
    ASSERT_NE(dump.find("SS -2000"), std::string::npos) << dump;
    DICOMDataObject data;
    ASSERT_EQ(data.LoadFromFile(file.c_str()), 1);
    RenderableFiller filler;
    ASSERT_TRUE(filler.fill(data));
    QNImageModel model;
    std::unique_ptr<QNImage> image(model.createImage(&data, filler.getRenderable()));
    ASSERT_TRUE(image);
    double slope = 0, intercept = 0;
    EXPECT_TRUE(model.getRescaleSlopeIntercept(slope, intercept, true));
    EXPECT_DOUBLE_EQ(slope, 1.0);
    EXPECT_DOUBLE_EQ(intercept, -1024.0);
    EXPECT_EQ(model.getPixelPaddingValue(), -2000);
    EXPECT_EQ(model.getMinModalityValue(), 128 - 1024);
    EXPECT_EQ(model.getMaxModalityValue(), 2191 - 1024);
}

// Files whose pixels the decoding library cannot describe: a clear failure, nothing filled.
TEST(ImageModelInteropTest, UnusablePixelDataIsRefused) {
    LoadShippedDictionaries();
    struct Case {
        const char* file;
        const char* failure;
    };
    const Case cases[] = {
        {"rtdose_1frame.dcm", "Bits Allocated of a monochrome image is not 1 to 8 or 16"},
        {"rtplan.dcm", "Rows or Columns missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DICOMDataObject data;
        ASSERT_EQ(data.LoadFromFile(interop::PydicomFile(std::string("test_files/") + c.file).c_str()), 1);
        RenderableFiller filler;
        EXPECT_FALSE(filler.fill(data));
        EXPECT_STREQ(filler.getFailure(), c.failure);
        EXPECT_EQ(filler.getRenderable()->pixelData, nullptr);
    }
}

// The edge attribute written into little- and big-endian data sets and saved by our toolkit: dcmdump shows
// the creator and the US values; the files load back to the same edge data.
TEST(ImageModelInteropTest, EdgeAttributeAsDcmdumpShowsIt) {
    LoadShippedDictionaries();
    const std::string dir = Folder();
    QNTissueRegionData edges;
    edges.setVersion(8);
    edges.setStatus(0);
    edges.setRegion(1, 2, 300, 400);
    edges.setRowCount(3);
    const std::uint16_t starts[3] = {0, 1, 2};
    const std::uint16_t ends[3] = {10, 11, 258};
    edges.setRowwiseEdgeStartPoints(starts);
    edges.setRowwiseEdgeEndPoints(ends);
    struct Case {
        TCEndian::EndianType endian;
        DICOMFileType type;
        const char* what;
    };
    const Case cases[] = {{TCEndian::LittleEndian, DICOMFileExplicitLittleEndian, "little-endian"},
                          {TCEndian::BigEndian, DICOMFileExplicitBigEndian, "big-endian"},
                          {TCEndian::BigEndian, DICOMFileExplicitLittleEndian, "big-endian set, little-endian file"},
                          {TCEndian::LittleEndian, DICOMFileImplicitLittleEndian, "implicit"}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DICOMDataObject data(c.endian);
        ASSERT_TRUE(edges.saveEdgeData(&data));
        const std::string file = dir + "/edges" + std::to_string(index++) + ".dcm";
        TCResultCode result = TCNoError;
        int systemError = 0;
        ASSERT_EQ(data.SaveToFile(file.c_str(), c.type, RWCString("INTEROP"), result, systemError,
                                  RWCString("1.2.840.10008.5.1.4.1.1.1.2"), RWCString("1.2.840.987654.46.1"), nullptr),
                  1)
            << result;
        const std::string dump = interop::Run("dcmdump " + file);
        EXPECT_NE(dump.find("(0023,0010) LO [QUORIN0]"), std::string::npos) << dump;
        // Implicit VR: dcmdump does not know the private element, so it shows its bytes.
        const std::string expected = c.type == DICOMFileImplicitLittleEndian
                                         ? "(0023,1040) ?? 08\\00\\00\\00\\01\\00\\02\\00\\2c\\01\\90\\01\\03\\00"
                                         : "(0023,1040) US 8\\0\\1\\2\\300\\400\\3\\0\\1\\2\\10\\11\\258";
        EXPECT_NE(dump.find(expected), std::string::npos) << dump;
        EXPECT_NE(dump.find("#  26,"), std::string::npos) << dump;

        DICOMDataObject loaded(c.type == DICOMFileExplicitBigEndian ? TCEndian::BigEndian : TCEndian::LittleEndian);
        ASSERT_EQ(loaded.LoadFromFile(file.c_str()), 1);
        QNTissueRegionData back;
        ASSERT_TRUE(back.readEdgeData(&loaded));
        EXPECT_EQ(back.getRowCount(), 3);
        EXPECT_EQ(back.getRegion().bottom, 400);
        std::unique_ptr<std::uint16_t[]> readEnds(back.takeRowwiseEdgeEndPoints());
        EXPECT_EQ(std::vector<int>(readEnds.get(), readEnds.get() + 3), (std::vector<int>{10, 11, 258}));
    }
}

} // namespace
