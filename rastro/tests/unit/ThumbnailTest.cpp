// The thumbnail renderer: the icon palette, when an icon is needed, thumbnails into caller arrays (packed
// rows, short arrays refused), and icons read back (MONOCHROME1 inverted, palette colour to blue-green-red).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "rastro/image/QNImage.h"
#include "rastro/pipeline/QNTransformation.h"
#include "rastro/renderer/QNIconPalette.h"
#include "rastro/renderer/QNThumbnailRenderer.h"
#include "rastro/tests/unit/DataSetSupport.h"
#include "rastro/tests/unit/RastroTestSupport.h"
#include "tagcore/datamodel/SequenceVR.h"

namespace {

using rastro_test::DataSet;

// The dictionaries are loaded before each test. The tests call lines(), from the base class, to
// take the log lines recorded so far, either to check them or just to drop them.
class ThumbnailTest : public RecordedLogTest {
protected:
    void SetUp() override { LoadShippedDictionaries(); }
};

} // namespace

TEST_F(ThumbnailTest, IconPaletteHasItsFixedEntries) {
    const auto& p = QNIconPalette::entries();
    using RGB = std::tuple<int, int, int>;
    // Widens the components to int, so that they compare with the table below and print as numbers
    // on failure.
    auto at = [&](int i) { return RGB{p[i][0], p[i][1], p[i][2]}; };
    // Entries 10 to 15 fix the order of the cube: red runs fastest in steps of 51, then green.
    // After 51, 102, 153 and 204 at 10 to 13, the corner (255, 0, 0) is skipped, so 14 is already
    // (0, 51, 0).
    const struct {
        int index;
        RGB rgb;
    } rows[] = {{0, {0, 0, 0}},         {9, {240, 202, 166}},  {10, {51, 0, 0}},     {11, {102, 0, 0}},
                {14, {0, 51, 0}},       {15, {51, 51, 0}},       {213, {204, 255, 255}}, {214, {8, 8, 8}},     {242, {248, 248, 248}},
                {243, {153, 153, 0}},   {245, {153, 153, 0}},  {246, {240, 251, 255}}, {255, {255, 255, 255}}};
    for (const auto& row : rows)
        EXPECT_EQ(at(row.index), row.rgb) << row.index;
    // The grey run leaves out 128 and 192; the cube part leaves out its corners and inner greys.
    std::set<int> greys;
    // Multiples of 8 from 8 to 248 are 31 values; without 128 and 192 there are 29, just the
    // number of entries from 214 to 242. Collecting them in a set shows that none is repeated.
    for (int i = 214; i <= 242; ++i) {
        EXPECT_EQ(p[i][0], p[i][1]);
        greys.insert(p[i][0]);
    }
    EXPECT_EQ(greys.size(), 29u);
    EXPECT_EQ(greys.count(128) + greys.count(192), 0u);
    for (int i = 10; i <= 213; ++i) {
        // A remainder of 0 means the component is 0 or 255. A 6 x 6 x 6 cube has 216 colours; less
        // 8 corners and 4 inner greys, 204 remain, which fill 10 to 213 exactly.
        const bool corner = (p[i][0] % 255 == 0) && (p[i][1] % 255 == 0) && (p[i][2] % 255 == 0);
        const bool innerGrey = p[i][0] == p[i][1] && p[i][1] == p[i][2] && p[i][0] % 255 != 0;
        EXPECT_FALSE(corner || innerGrey) << i;
    }
    // Pure red is a cube corner, so it has to be found among the last entries and not in the cube.
    EXPECT_EQ(QNIconPalette::nearest(255, 0, 0), 252);
    EXPECT_EQ(QNIconPalette::nearest(1, 2, 3), 0);
}

TEST_F(ThumbnailTest, IconIsNeededFromFourMebibytesOfGreyPixels) {
    struct Case {
        const char* photometric;
        std::uint16_t rows, columns, bits;
        bool needed;
    };
    // The limit is rows x columns x bytes per pixel, and it is inclusive: 2048 x 1024 x 2 and 2048
    // x 2048 x 1 are both exactly 4 MiB and count as needed, while 1024 x 1024 x 2 is 2 MiB and
    // does not. Colour is never needed, whatever its size. The last row is about 8.6 billion
    // bytes; in signed 32-bit arithmetic it would wrap to -262142 and wrongly fall below the
    // limit.
    const Case cases[] = {{"MONOCHROME2", 2560, 2048, 16, true},  {"MONOCHROME2", 1024, 1024, 16, false},
                          {"MONOCHROME1", 2048, 1024, 16, true},  {"MONOCHROME2", 2048, 2048, 8, true},
                          {"RGB", 4096, 4096, 8, false},          {"MONOCHROME2", 65535, 65535, 16, true}};
    for (const Case& c : cases) {
        DataSet dataSet;
        dataSet.text(0x0028, 0x0004, c.photometric, "CS").us(0x0028, 0x0010, c.rows).us(0x0028, 0x0011, c.columns)
            .us(0x0028, 0x0100, c.bits);
        EXPECT_EQ(QNThumbnailRenderer::isIconImageSequenceGenerationRequired(dataSet.get()), c.needed)
            << c.photometric << " " << c.rows << " x " << c.columns;
    }
    DataSet without;
    // Missing attributes, like a null data set, must give false.
    without.us(0x0028, 0x0010, 10);
    EXPECT_FALSE(QNThumbnailRenderer::isIconImageSequenceGenerationRequired(without.get()));
    EXPECT_FALSE(QNThumbnailRenderer::isIconImageSequenceGenerationRequired(nullptr));
    lines();
}

TEST_F(ThumbnailTest, ThumbnailRowsArePackedAndShortArraysRefused) {
    const int w = 300, h = 200;
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(w * h));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint16_t>(i % 4096);
    DataSet dataSet;
    dataSet.text(0x0008, 0x0016, "1.2.840.10008.5.1.4.1.1.1.2", "UI").text(0x0028, 0x0004, "MONOCHROME2", "CS");
    // The support function takes height before width, while getRenderedPixelData below takes width
    // first.
    Renderable record = rastro_test::Monochrome(pixels, h, w, 16, 12, false);
    QNThumbnailRenderer renderer;
    ASSERT_TRUE(renderer.setImageModel(dataSet.get(), &record));
    // 101 is not a multiple of 4, so an image with aligned rows would have padding that must not
    // reach the caller's array.
    const int tw = 101, th = 37;
    // The 0xEE filling makes a byte that was never written stand out in the comparison below.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(tw * th), 0xEE);
    ASSERT_TRUE(renderer.getRenderedPixelData(tw, th, out.data(), static_cast<std::int64_t>(out.size())));
    const QNImage* thumbnail = renderer.getTransformation()->getTransformedImage();
    ASSERT_EQ(thumbnail->getWidth(), tw);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x)
            ASSERT_EQ(out[static_cast<std::size_t>(y * tw + x)], PixelAt<std::uint8_t>(*thumbnail, x, y)) << x << "," << y;
    // Asking again for the same size transforms nothing.
    EXPECT_FALSE(renderer.isTransformPending());
    // One byte less than the 3737 needed: the call must fail and leave a log line.
    std::vector<std::uint8_t> shortArray(static_cast<std::size_t>(tw * th - 1));
    EXPECT_FALSE(renderer.getRenderedPixelData(tw, th, shortArray.data(), static_cast<std::int64_t>(shortArray.size())));
    EXPECT_FALSE(lines().empty());
}

// A PET image whose slope is below 1 displays with slope 1 in the thumbnail as in the buffer renderer: a 64 x 64
// ramp of 12 bits with slope 0.25 and no window shows its whole range, not a quarter of it.
TEST_F(ThumbnailTest, PetThumbnailsShowWithTheDisplaySlope) {
    const int side = 64;
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(side * side));
    // Columns run from 0 to 63 x 64 = 4032, inside the 12-bit range. All rows are alike, so one
    // row is enough to judge the result.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            pixels[static_cast<std::size_t>(y * side + x)] = static_cast<std::uint16_t>(x * 64);
    DataSet dataSet;
    dataSet.text(0x0008, 0x0016, "1.2.840.10008.5.1.4.1.1.128", "UI").text(0x0028, 0x0004, "MONOCHROME2", "CS")
        .text(0x0028, 0x1052, "0", "DS").text(0x0028, 0x1053, "0.25", "DS");
    Renderable record = rastro_test::Monochrome(pixels, side, side, 16, 12, false);
    QNThumbnailRenderer renderer;
    ASSERT_TRUE(renderer.setImageModel(dataSet.get(), &record));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(side * side));
    ASSERT_TRUE(renderer.getRenderedPixelData(side, side, out.data(), static_cast<std::int64_t>(out.size())));
    std::vector<int> row;
    for (int x = 0; x < side; x += 8)
        row.push_back(out[static_cast<std::size_t>(10 * side + x)]);
    // Column 56 holds 3584, and 3584 / 4095 x 255 is about 223, close to the 224 expected. With
    // the slope of 0.25 applied, it would come out near 56.
    EXPECT_EQ(row, (std::vector<int>{0, 30, 62, 95, 127, 159, 192, 224}));
}

TEST_F(ThumbnailTest, IconsReadBackInvertedOrThroughTheirPalette) {
    // Builds an icon item of a single row, with one 8-bit pixel for each byte given.
    auto icon = [](const char* photometric, const std::vector<std::uint8_t>& bytes) {
        auto item = std::make_unique<DataSet>();
        item->text(0x0028, 0x0004, photometric, "CS").us(0x0028, 0x0010, 1)
            .us(0x0028, 0x0011, static_cast<std::uint16_t>(bytes.size())).us(0x0028, 0x0100, 8)
            .us(0x0028, 0x0103, 0).raw(0x7FE0, 0x0010, bytes, "OB");
        return item;
    };
    // The same vector is passed to each call, so the exact sizes compared below also show that old
    // contents are replaced and not appended to.
    std::vector<std::uint8_t> read;
    auto mono1 = icon("MONOCHROME1", {0, 10, 255, 128});
    ASSERT_TRUE(QNThumbnailRenderer::readIconPixels(mono1->get(), read));
    // Inversion is 255 - value: 10 becomes 245 and 128 becomes 127.
    EXPECT_EQ(read, (std::vector<std::uint8_t>{255, 245, 0, 127}));

    auto palette = icon("PALETTE COLOR", {0, 1, 2, 3});
    // Four 8-bit entries a component: red = 10 x i, green = 20 x i, blue = 30 x i.
    for (unsigned short element : {0x1101, 0x1102, 0x1103}) {
        // The descriptor is three little-endian US values: 4 entries, first mapped index 0, 8 bits
        // an entry.
        palette->raw(0x0028, element, {4, 0, 0, 0, 8, 0}, "US");
    }
    palette->raw(0x0028, 0x1201, {0, 10, 20, 30}, "OW").raw(0x0028, 0x1202, {0, 20, 40, 60}, "OW")
        .raw(0x0028, 0x1203, {0, 30, 60, 90}, "OW");
    ASSERT_TRUE(QNThumbnailRenderer::readIconPixels(palette->get(), read));
    // Three bytes a pixel, blue first: index 1 looks up red 10, green 20, blue 30 and is stored as
    // 30, 20, 10.
    EXPECT_EQ(read, (std::vector<std::uint8_t>{0, 0, 0, 30, 20, 10, 60, 40, 20, 90, 60, 30}));

    auto noPalette = icon("PALETTE COLOR", {0, 1});
    EXPECT_FALSE(QNThumbnailRenderer::readIconPixels(noPalette->get(), read));
    EXPECT_FALSE(QNThumbnailRenderer::readIconPixels(nullptr, read));
    lines();
}

TEST_F(ThumbnailTest, ColourImagesGiveAPaletteIcon) {
    std::unique_ptr<QNImage> image(QNProcessor::create(64, 48, RGB_24, false));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // Rows are found by the image's own step, which may be more than 64 x 3 bytes.
            auto* p = static_cast<std::uint8_t*>(image->getData()) + y * image->getStepBytes() + 3 * x;
            p[0] = 255;  // red
            p[1] = 0;
            p[2] = 0;
        }
    DataSet source;
    source.text(0x0028, 0x0004, "RGB", "CS");
    DataSet destination;
    QNThumbnailRenderer renderer;
    ASSERT_TRUE(renderer.addIconImageSequenceToDestDDO(image.get(), source.get(), true, destination.get()));
    DICOMDataObject* item = QNThumbnailRenderer::getIconImageSequenceItemDDO(destination.get());
    ASSERT_NE(item, nullptr);
    RWCString photometric;
    ASSERT_TRUE(item->GetString(0x0028, 0x0004, photometric));
    // "PALETTE COLOR" has 13 characters and DICOM pads values to an even length, so the blank is
    // stripped before comparing.
    EXPECT_EQ(photometric.strip(RWCString::both), RWCString("PALETTE COLOR"));
    std::vector<std::uint8_t> read;
    ASSERT_TRUE(QNThumbnailRenderer::readIconPixels(item, read));
    // The icon is 128 x 128 although the source is 64 x 48.
    ASSERT_EQ(read.size(), 3u * 128 * 128);
    // The centre is pure red in blue, green, red order.
    const std::size_t centre = 3 * (64 * 128 + 64);
    EXPECT_EQ(read[centre], 0);
    EXPECT_EQ(read[centre + 1], 0);
    EXPECT_EQ(read[centre + 2], 255);
    lines();
}
