// Overlay planes burnt into display images against dcmtk: synthetic images with a graphics plane in group
// 6000 written by pydicom; the display image is dcmtk's own rendering without overlays (dcm2pnm -O), and
// the pixels our overlay changes must be exactly those dcm2pnm +O 1 shows in the overlay's foreground with
// the same window. The window keeps every display value below 219, where both make the pixel 255.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "rastro/drawing/QNOverlayProcessor.h"
#include "rastro/image/QNImage.h"
#include "rastro/image/QNProcessor.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tests/interop/dumper/InteropSupport.h"

namespace {

using interop::Picture;
using interop::ReadPgm;

// Packs a picture's tightly packed rows into a new 8-bit image owned by the caller. Rows are
// copied one at a time because the image advances by getStepBytes(), which may exceed the width:
// with a width of 67 and a step of 72, row 2 starts at byte 144 of the image but at 134 of the
// picture.
std::unique_ptr<QNImage> DisplayImage(const Picture& picture) {
    std::unique_ptr<QNImage> image(QNProcessor::create(picture.width, picture.height, MONOCHROME2_8, false));
    image->setBitsAllocated(8);
    image->setBitsStored(8);
    image->setHighBit(7);
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(static_cast<char*>(image->getData()) + static_cast<std::ptrdiff_t>(y) * image->getStepBytes(),
                    picture.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width),
                    static_cast<std::size_t>(picture.width));
    return image;
}

// The reverse of DisplayImage: only getWidth() bytes of each row are kept, so padding drops out
// and index k means row k / width, column k % width, as in a Picture.
std::vector<std::uint8_t> Pixels(const QNImage& image) {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < image.getHeight(); ++y) {
        const auto* row = static_cast<const std::uint8_t*>(image.getData()) + static_cast<std::ptrdiff_t>(y) * image.getStepBytes();
        pixels.insert(pixels.end(), row, row + image.getWidth());
    }
    return pixels;
}

// Call it only while a test is running, since current_test_info() is null outside one. Files left
// by an earlier run stay in the folder.
std::string Folder() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string dir = std::string(QN_BINARY_DIR) + "/interop-overlays/" + info->name();
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace

TEST(OverlayInteropTest, BurntPixelsAreThoseDcmtkShowsInForeground) {
    ASSERT_TRUE(MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt")));
    struct Case {
        const char* name;
        int rows, columns, planeRows, planeColumns, originRow, originColumn;
    };
    // Origins count from 1. In the third case rows 30 to 59 meet an image of 45 rows and columns
    // 50 to 89 one of 67 columns, so just 16 x 18 plane pixels can land. The fourth plane is 77
    // bits wide, so its row ends within a byte.
    const Case cases[] = {
        {"plane inside, origin 10\\20", 45, 67, 20, 37, 10, 20},
        {"plane as large as the image", 45, 67, 45, 67, 1, 1},
        {"plane reaching past the right and bottom edges", 45, 67, 30, 40, 30, 50},
        {"a 1-row plane of odd width at the last row", 33, 129, 1, 77, 33, 9},
        {"a mammogram-shaped image", 512, 410, 300, 250, 100, 80},
    };
    const std::string folder = Folder();
    const std::string window = " +Ww 1024 2048 +op ";
    int seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name uses the seed before the increment below, so the file number and the seed given
        // to the generator agree.
        const std::string file = folder + "/image" + std::to_string(seed) + ".dcm";
        std::ostringstream make;
        make << "/usr/bin/python3 " << QN_SOURCE_DIR << "/tests/interop/overlays/overlay_image.py " << file << " "
             << c.rows << " " << c.columns << " " << c.planeRows << " " << c.planeColumns << " " << c.originRow << " "
             << c.originColumn << " " << seed++;
        ASSERT_EQ(interop::Status(make.str()), 0) << make.str();
        ASSERT_EQ(interop::Status("dcm2pnm -O" + window + file + " " + file + ".plain.pgm"), 0);
        ASSERT_EQ(interop::Status("dcm2pnm +O 1" + window + file + " " + file + ".overlay.pgm"), 0);
        const Picture plain = ReadPgm(file + ".plain.pgm"), shown = ReadPgm(file + ".overlay.pgm");
        ASSERT_EQ(plain.pixels.size(), static_cast<std::size_t>(c.rows) * static_cast<std::size_t>(c.columns));
        ASSERT_EQ(shown.pixels.size(), plain.pixels.size());

        DICOMDataObject set;
        ASSERT_EQ(set.LoadFromFile(file.c_str()), 1);
        QNOverlayProcessor overlay;
        overlay.initializeOverlayProcessor(&set);
        ASSERT_TRUE(overlay.isOverlayPresent());
        // Starting from dcmtk's own plain pixels keeps rendering differences out: what differs
        // afterwards comes from the overlay alone.
        std::unique_ptr<QNImage> display = DisplayImage(plain);
        std::unique_ptr<QNImage> burnt(overlay.apply(display.get()));
        ASSERT_TRUE(burnt);
        const std::vector<std::uint8_t> ours = Pixels(*burnt);

        std::size_t changed = 0;
        for (std::size_t k = 0; k < ours.size(); ++k) {
            // A pixel already at 255 would not change when burnt, and the comparison below would
            // miss it.
            ASSERT_LT(plain.pixels[k], 219) << "pixel " << k << ": the window must keep display values below 219";
            const bool dcmtkForeground = shown.pixels[k] != plain.pixels[k];
            const bool ourChange = ours[k] != plain.pixels[k];
            // Equality fails both for a pixel we miss and for one we add. The message counts from
            // 0: with 67 columns, k = 622 is row 9, column 19, the plane's corner for origin
            // 10\20.
            ASSERT_EQ(ourChange, dcmtkForeground) << "row " << k / c.columns << ", column " << k % c.columns;
            if (ourChange) {
                ++changed;
                ASSERT_EQ(ours[k], 255);
                ASSERT_EQ(shown.pixels[k], 255);
            }
        }
        // Without this, a plane that neither side draws would pass.
        EXPECT_GT(changed, 0u);
    }
}
