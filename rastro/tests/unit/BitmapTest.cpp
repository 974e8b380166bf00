// Section bitmaps made from renderer images: the header and colour table, the copied rows for odd widths,
// 24-bit sections of grey images, and what fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiDiagnostics.h"
#include "platform/gdi/GdiFaults.h"
#include "rastro/drawing/QNAnnotationBitmap.h"
#include "rastro/drawing/QNBitmap.h"
#include "rastro/tests/unit/RastroTestSupport.h"

namespace {

using BitmapTest = RecordedLogTest;

// Rounds a row up to whole 32-bit units and returns bytes. For 13 pixels of 8 bits, 104 + 31 =
// 135, which gives 4 units or 16 bytes.
int Stride(int bits, int width) { return (bits * width + 31) / 32 * 4; }

// Finds row y by counting from the start of the data, which holds only for sections stored top row
// first. The stride comes from the bitmap's own header, so it serves 8-bit and 24-bit sections
// alike.
const BYTE* SectionRow(const QNBitmap& bitmap, int y) {
    const BITMAPINFOHEADER& header = bitmap.getBitmapInfo()->bmiHeader;
    return static_cast<const BYTE*>(bitmap.getBitmapData()) +
           static_cast<std::ptrdiff_t>(y) * Stride(header.biBitCount, header.biWidth);
}

// A palette of 768 16-bit values whose entry j is (j, 255 - j, j / 2) with garbage in the high bytes.
std::vector<std::uint16_t> Palette() {
    std::vector<std::uint16_t> palette;
    for (int j = 0; j < 256; ++j) {
        // The high bytes must not reach the colour table. Entry 7 is stored as 0xAB07, 0xCDF8 and
        // 0xEF03 and should read as 7, 248 and 3.
        palette.push_back(static_cast<std::uint16_t>(0xAB00 | j));
        palette.push_back(static_cast<std::uint16_t>(0xCD00 | (255 - j)));
        palette.push_back(static_cast<std::uint16_t>(0xEF00 | (j / 2)));
    }
    return palette;
}

} // namespace

TEST_F(BitmapTest, GreySectionHasATopDownHeaderAGreyRampAndTheImageRows) {
    // These widths leave 3, 1, 1, 3 and 0 bytes of padding per row at 8 bits, so both padded and
    // unpadded rows are covered.
    for (int width : {1, 3, 7, 13, 64}) {
        SCOPED_TRACE(width);
        ImagePtr image = MakeImage<std::uint8_t>(width, 3, MONOCHROME2_8, false, [](int x, int y) { return x * 17 + y; });
        QNBitmap bitmap;
        ASSERT_TRUE(bitmap.create(image.get(), nullptr, nullptr, true, false));
        const BITMAPINFO& info = *bitmap.getBitmapInfo();
        EXPECT_EQ(info.bmiHeader.biSize, 40u);
        EXPECT_EQ(info.bmiHeader.biWidth, width);
        // A negative height marks a section whose first row in memory is the top one.
        EXPECT_EQ(info.bmiHeader.biHeight, -3);
        EXPECT_EQ(info.bmiHeader.biPlanes, 1);
        EXPECT_EQ(info.bmiHeader.biBitCount, 8);
        EXPECT_EQ(info.bmiHeader.biCompression, 0u);
        // Zero stands for the full table of 256 entries at this depth, not for an empty one.
        EXPECT_EQ(info.bmiHeader.biClrUsed, 0u);
        for (int j = 0; j < 256; ++j) {
            const RGBQUAD& entry = info.bmiColors[j];
            ASSERT_EQ((std::vector<int>{entry.rgbBlue, entry.rgbGreen, entry.rgbRed, entry.rgbReserved}),
                      (std::vector<int>{j, j, j, 0}));
        }
        BITMAP described{};
        // For a section, GetObjectA reports the stride and the address of the pixels as GDI holds
        // them, which checks Stride and getBitmapData against an independent source.
        ASSERT_EQ(GetObjectA(bitmap.getHandle(), sizeof described, &described), static_cast<int>(sizeof described));
        EXPECT_EQ(described.bmWidthBytes, Stride(8, width));
        EXPECT_EQ(described.bmBits, bitmap.getBitmapData());
        // Rows are compared one at a time and only over the pixels, because the image and the
        // section may pad their rows differently.
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(std::memcmp(SectionRow(bitmap, y), static_cast<const char*>(image->getData()) + y * image->getStepBytes(),
                                  static_cast<std::size_t>(width)),
                      0)
                << "row " << y;
    }
    expectNone();
}

TEST_F(BitmapTest, PaletteFillsTheColourTableFromItsLowBytes) {
    ImagePtr image = MakeImage<std::uint8_t>(5, 1, MONOCHROME2_8, false, [](int x, int) { return x; });
    const std::vector<std::uint16_t> palette = Palette();
    QNBitmap bitmap;
    ASSERT_TRUE(bitmap.create(image.get(), nullptr, palette.data(), false, false));
    for (int j = 0; j < 256; ++j) {
        const RGBQUAD& entry = bitmap.getBitmapInfo()->bmiColors[j];
        // The three values of a palette entry land in blue, green and red in that order. The grey
        // ramp cannot show a swap, since its three values are equal.
        ASSERT_EQ((std::vector<int>{entry.rgbBlue, entry.rgbGreen, entry.rgbRed}), (std::vector<int>{j, 255 - j, j / 2}));
    }

    // Forced to 24 bits, a grey image keeps its table and its pixels go through it; a 1-row image is -1 high.
    QNBitmap wide;
    // The last argument forces 24 bits. Each grey value is then replaced by its table entry: pixel
    // 4 becomes 4, 251, 2.
    ASSERT_TRUE(wide.create(image.get(), nullptr, palette.data(), true, true));
    EXPECT_EQ(wide.getBitmapInfo()->bmiHeader.biBitCount, 24);
    EXPECT_EQ(wide.getBitmapInfo()->bmiHeader.biHeight, -1);
    EXPECT_EQ(wide.getBitmapInfo()->bmiColors[7].rgbGreen, 248);
    const BYTE* row = SectionRow(wide, 0);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ((std::vector<int>{row[3 * x], row[3 * x + 1], row[3 * x + 2]}), (std::vector<int>{x, 255 - x, x / 2}));
    expectNone();
}

TEST_F(BitmapTest, ColourImagesGiveTableless24BitSections) {
    ImagePtr image(QNProcessor::create(5, 2, RGB_24, false));
    // Five pixels of three bytes make 15 bytes, while the section's row takes 16. Values run from
    // 0 to 71, so they fit a byte, and neighbouring bytes differ enough to show a shifted copy.
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 15; ++i)
            static_cast<BYTE*>(image->getData())[y * image->getStepBytes() + i] = static_cast<BYTE>(i * 5 + y);
    QNBitmap bitmap;
    ASSERT_TRUE(bitmap.create(image.get(), nullptr, nullptr, true, false));
    EXPECT_EQ(bitmap.getBitmapInfo()->bmiHeader.biBitCount, 24);
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(std::memcmp(SectionRow(bitmap, y), static_cast<const char*>(image->getData()) + y * image->getStepBytes(), 15),
                  0);
    expectNone();
}

// A section filled again from a later image of the same size, kind, depth and colour table holds exactly what
// a new one would; any difference is refused and leaves the section as it was.
TEST_F(BitmapTest, RefillTakesOnlyAMatchingImage) {
    // The largest value is 6 * 30 + 2 + 5 = 187, so nothing wraps. The offset changes every pixel,
    // so one left over from the first image would show.
    const auto ramp = [](int offset) {
        return MakeImage<std::uint8_t>(7, 3, MONOCHROME2_8, false, [offset](int x, int y) { return x * 30 + y + offset; });
    };
    // Holds 256 entries of three values, falling from 255 and starting over every 256 values.
    // Entry 0 is 255, 254, 253, which no grey ramp contains.
    std::vector<std::uint16_t> palette(768);
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<std::uint16_t>(255 - i % 256);
    for (const bool force24 : {false, true}) {
        SCOPED_TRACE(force24 ? "24 bits" : "8 bits");
        ImagePtr first = ramp(0), second = ramp(5);
        QNBitmap reused, fresh;
        ASSERT_TRUE(reused.create(first.get(), nullptr, nullptr, true, force24));
        ASSERT_TRUE(reused.refill(second.get(), nullptr, force24));
        ASSERT_TRUE(fresh.create(second.get(), nullptr, nullptr, true, force24));
        // A row of 7 pixels takes 8 bytes at 8 bits and 24 bytes at 24 bits, so three rows take 24
        // or 72. The comparison includes the padding, which must match as well.
        const std::size_t bytes = static_cast<std::size_t>((force24 ? 24 : 8) * 7 + 31) / 32 * 4 * 3;
        EXPECT_EQ(std::memcmp(reused.getBitmapData(), fresh.getBitmapData(), bytes), 0);

        // Taken after the refill, so it holds the second image. A refused call that had already
        // copied some of its pixels would change it.
        std::vector<std::uint8_t> before(static_cast<const std::uint8_t*>(reused.getBitmapData()),
                                         static_cast<const std::uint8_t*>(reused.getBitmapData()) + bytes);
        ImagePtr wider = MakeImage<std::uint8_t>(8, 3, MONOCHROME2_8, false, [](int, int) { return 9; });
        ImagePtr colour = MakeImage<std::uint8_t>(7, 3, RGB_24, false, [](int, int) { return 9; });
        // Eight pixels need the same stride as seven at either depth, so the widths must be
        // compared: equal byte counts would let this image through.
        EXPECT_FALSE(reused.refill(wider.get(), nullptr, force24));
        // With 24 bits forced, this image matches the section in size and depth, so only its kind
        // tells it apart.
        EXPECT_FALSE(reused.refill(colour.get(), nullptr, force24));
        EXPECT_FALSE(reused.refill(first.get(), palette.data(), force24)) << "another colour table";
        EXPECT_FALSE(reused.refill(first.get(), nullptr, !force24));
        EXPECT_FALSE(reused.refill(nullptr, nullptr, force24));
        EXPECT_EQ(std::memcmp(reused.getBitmapData(), before.data(), bytes), 0);
    }
    // A bitmap that was never created has no section to fill, so refill refuses and does not
    // create one.
    EXPECT_FALSE(QNBitmap().refill(ramp(0).get(), nullptr, false));
    expectNone();
}

TEST_F(BitmapTest, RefusalsAndFailures) {
    QNBitmap bitmap;
    EXPECT_FALSE(bitmap.create(nullptr, nullptr, nullptr, true, false));
    expectOnly(1, "QNBitmap::create : Invalid Argument theImage == NULL.");
    QNImage empty;
    // An image without pixel data is refused like a null image, as a warning at level 1. Failures
    // while building the section are logged at level 2.
    EXPECT_FALSE(bitmap.create(&empty, nullptr, nullptr, true, false));
    expectOnly(1, "QNBitmap::create : Invalid Data anImageData == NULL.");

    // 16-bit samples have no place in an 8-bit or 24-bit section.
    ImagePtr deep = MakeImage<std::uint16_t>(4, 4, MONOCHROME2_16, false, [](int, int) { return 4000; });
    EXPECT_FALSE(bitmap.create(deep.get(), nullptr, nullptr, true, false));
    expectOnly(2, "QNBitmap::create : Unable to copy the image data to the DIB data");
    EXPECT_FALSE(bitmap.create(deep.get(), nullptr, nullptr, true, true));
    expectOnly(2, "QNBitmap::create : Unable to copy the image data to the DIB data");
    // The same image is accepted when the fourth argument is false, so 16-bit samples alone do not
    // make create fail.
    EXPECT_TRUE(bitmap.create(deep.get(), nullptr, nullptr, false, false));

    ImagePtr image = MakeImage<std::uint8_t>(4, 4, MONOCHROME2_8, false, [](int, int) { return 1; });
    // The count of 1 is used up by the next creation, so the ones further down succeed without
    // clearing the fault.
    GdiFaults::arm(GdiFault::Bitmap, 1);
    EXPECT_FALSE(bitmap.create(image.get(), nullptr, nullptr, true, false));
    expectOnly(2, "QNBitmap::create : Unable to create a DIB section bitmap. itsHandle == NULL");
    // The creation before this one succeeded, so a null handle shows that a failed create does not
    // leave the old bitmap in place.
    EXPECT_EQ(bitmap.getHandle(), nullptr);

    // Each creation frees what the previous one made; the destructor frees the last.
    const std::size_t before = GdiDiagnostics::liveObjects();
    {
        QNBitmap again;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(again.create(image.get(), nullptr, nullptr, true, false));
        ASSERT_TRUE(again.createMonochromeImage(8, 8, nullptr));
        // Four creations leave one live object. The count is compared with the earlier one because
        // other GDI objects may exist in the process.
        EXPECT_EQ(GdiDiagnostics::liveObjects(), before + 1);
    }
    EXPECT_EQ(GdiDiagnostics::liveObjects(), before);
}

TEST_F(BitmapTest, MonochromeAndAnnotationBitmaps) {
    const BYTE bits[2 * 2] = {0xF0, 0x00, 0x0F, 0x00}; // rows padded to 2 bytes
    QNBitmap mono;
    ASSERT_TRUE(mono.createMonochromeImage(8, 2, bits));
    BITMAP described{};
    GetObjectA(mono.getHandle(), sizeof described, &described);
    // Here the height is reported as positive, unlike the negative height in the header of a
    // section.
    EXPECT_EQ((std::vector<int>{described.bmWidth, described.bmHeight, described.bmBitsPixel}), (std::vector<int>{8, 2, 1}));
    GdiFaults::arm(GdiFault::Bitmap, 1);
    EXPECT_FALSE(mono.createMonochromeImage(8, 2, bits));
    expectOnly(2, "QNBitmap::createMonochromeImage : Unable to create a monochrome bitmap. itsHandle == NULL");

    ImagePtr image = MakeImage<std::uint8_t>(9, 5, MONOCHROME2_8, false, [](int, int) { return 200; });
    QNAnnotationBitmap annotations;
    EXPECT_STREQ(annotations.getClassName(), "QNAnnotationBitmap");
    // Only the size is taken from the image: the section is 24 bits deep although the image is
    // 8-bit grey.
    ASSERT_TRUE(annotations.create(image.get()));
    const BITMAPINFOHEADER& header = annotations.getBitmapInfo()->bmiHeader;
    EXPECT_EQ((std::vector<int>{static_cast<int>(header.biSize), header.biWidth, header.biHeight, header.biPlanes,
                                header.biBitCount}),
              (std::vector<int>{40, 9, -5, 1, 24}));
    // Row 4 is the last of five. At 9 pixels of 24 bits the stride is 28, so this reads byte 112.
    EXPECT_EQ(SectionRow(annotations, 4)[0], 0); // empty, not the image's 200
    // Null and empty images are refused here without a log line, unlike in QNBitmap::create, and
    // the closing expectNone relies on that.
    EXPECT_FALSE(annotations.create(nullptr));
    QNImage empty;
    EXPECT_FALSE(annotations.create(&empty));
    expectNone();
}
