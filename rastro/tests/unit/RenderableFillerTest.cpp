// The decoded-pixel record made from native pixel data: borrowed or converted bytes, the pixel-module
// fields, lossy facts, and data sets it cannot describe.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "rastro/model/RenderableFiller.h"
#include "rastro/tests/unit/DataSetSupport.h"

namespace {

using rastro_test::DataSet;
using Bytes = std::vector<std::uint8_t>;

// The pixel module of a rows x columns image in the data set.
void Module(DataSet& d, int rows, int columns, int bitsAllocated, int bitsStored, int representation,
            const char* photometric, int samples = 1) {
    // Rows, Columns and the rest are US elements, so each int is narrowed to 16 bits. High Bit is
    // derived as bitsStored - 1, so 12 stored bits give 11. Pixel Data is not written here; a
    // caller that needs it adds it with raw().
    d.us(0x0028, 0x0010, static_cast<std::uint16_t>(rows))
        .us(0x0028, 0x0011, static_cast<std::uint16_t>(columns))
        .us(0x0028, 0x0002, static_cast<std::uint16_t>(samples))
        .text(0x0028, 0x0004, photometric, "CS")
        .us(0x0028, 0x0100, static_cast<std::uint16_t>(bitsAllocated))
        .us(0x0028, 0x0101, static_cast<std::uint16_t>(bitsStored))
        .us(0x0028, 0x0102, static_cast<std::uint16_t>(bitsStored - 1))
        .us(0x0028, 0x0103, static_cast<std::uint16_t>(representation));
}

// Copies pixelDataLength bytes out of the record, so a whole buffer can be compared with an
// expected list at once. The record's pixels must still be alive when this is called.
Bytes Held(const Renderable& r) {
    const auto* p = static_cast<const std::uint8_t*>(r.pixelData);
    return Bytes(p, p + r.pixelDataLength);
}

TEST(RenderableFillerTest, RecordsBorrowOrConvertThePixels) {
    LoadShippedDictionaries();
    // Little-endian 16-bit: the data set's own bytes, with the module's fields.
    {
        DataSet d;
        Module(d, 2, 2, 16, 12, 1, "MONOCHROME1");
        // Four little-endian samples, 1, 2, 3 and 0x0FFF, fill the 2 x 2 frame exactly: 4 pixels
        // of 2 bytes are 8 bytes.
        d.raw(0x7FE0, 0x0010, Bytes{1, 0, 2, 0, 3, 0, 0xFF, 0x0F}, "OW")
            .text(0x0028, 0x2110, "01", "CS")
            .text(0x0028, 0x2112, "12.6\\3", "DS");
        RenderableFiller filler;
        ASSERT_TRUE(filler.fill(*d)) << filler.getFailure();
        const Renderable& r = *filler.getRenderable();
        // Equal pointers prove that nothing was copied. The record then points into the element,
        // so the data set has to outlive every use of it.
        EXPECT_EQ(r.pixelData, d->GetVR(0x7FE0, 0x0010)->GetData());
        EXPECT_EQ(r.pixelDataLength, 8u);
        EXPECT_EQ(r.imageKind, 1);
        EXPECT_EQ(r.photometric, 1);
        EXPECT_EQ(r.rows, 2);
        EXPECT_EQ(r.columns, 2);
        EXPECT_EQ(r.bitsAllocated, 16);
        EXPECT_EQ(r.bitsStored, 12);
        EXPECT_EQ(r.highBit, 11);
        EXPECT_EQ(r.isSigned, 1);
        EXPECT_EQ(r.isLossy, 1);
        // Only the first of the two values counts, and it is rounded: 12.6 gives 13, and the 3
        // after the backslash is ignored.
        EXPECT_EQ(r.lossyRatio, 13);
    }
    // One image whose stored bytes cannot be used as they are, with the bytes the record must hold
    // after conversion.
    struct Case {
        const char* what;
        TCEndian::EndianType endian;
        int rows, columns, bitsAllocated;
        const char* photometric;
        int samples, planar;
        Bytes stored;
        const char* vr;
        Bytes expected;
    };
    // Traced for the 1-bit row: 0x83 is 1000 0011, and mirrored it is 1100 0001, or 0xC1. Its rows
    // of 5 pixels follow each other without padding, so 10 pixels take two bytes. In the
    // big-endian word row, 0x83 0x01 is first swapped to 0x01 0x83 and then mirrored in the same
    // way. The expected 16-bit values assume a little-endian host.
    const Case cases[] = {
        // Big-endian 16-bit samples: a copy in host order.
        {"big-endian words", TCEndian::BigEndian, 1, 3, 16, "MONOCHROME2", 1, 0, {0x01, 0x02, 0x0A, 0x0B, 0xFF, 0x00},
         "OW", {0x02, 0x01, 0x0B, 0x0A, 0x00, 0xFF}},
        // 1-bit samples: the first pixel moves from bit 0 to bit 7 (10 pixels, two bytes).
        {"1-bit", TCEndian::LittleEndian, 2, 5, 1, "MONOCHROME2", 1, 0, {0x01, 0x83}, "OB", {0x80, 0xC1}},
        // 4-bit samples: the first pixel moves from the low nibble to the high one.
        {"4-bit", TCEndian::LittleEndian, 1, 4, 4, "MONOCHROME2", 1, 0, {0x21, 0x43}, "OB", {0x12, 0x34}},
        // 1-bit in big-endian OW words: the word's bytes come back into file order first.
        {"1-bit in big-endian words", TCEndian::BigEndian, 1, 16, 1, "MONOCHROME2", 1, 0, {0x83, 0x01}, "OW",
         {0x80, 0xC1}},
        // Planar RGB: interleaved.
        {"planar RGB", TCEndian::LittleEndian, 1, 2, 8, "RGB", 3, 1, {1, 2, 10, 20, 100, 200}, "OB",
         {1, 10, 100, 2, 20, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataSet d(c.endian);
        // Bits Allocated is passed for Bits Stored too, so every sample fills its whole cell and
        // no unused bits blur the comparison.
        Module(d, c.rows, c.columns, c.bitsAllocated, c.bitsAllocated, 0, c.photometric, c.samples);
        d.us(0x0028, 0x0006, static_cast<std::uint16_t>(c.planar)).raw(0x7FE0, 0x0010, c.stored, c.vr);
        RenderableFiller filler;
        ASSERT_TRUE(filler.fill(*d)) << filler.getFailure();
        const Renderable& r = *filler.getRenderable();
        // A different pointer shows that the conversion went to a separate buffer and did not
        // rewrite the element in place.
        EXPECT_NE(r.pixelData, d->GetVR(0x7FE0, 0x0010)->GetData());
        EXPECT_EQ(Held(r), c.expected);
        // These data sets have neither the lossy flag nor a ratio, and both fields must then read
        // 0.
        EXPECT_EQ(r.lossyRatio, 0);
        EXPECT_EQ(r.isLossy, 0);
    }
}

TEST(RenderableFillerTest, LossyRatioIsRoundedAndKeptInRange) {
    LoadShippedDictionaries();
    // The half in 2.5 goes up to 3, where rounding to even would give 2. A negative ratio is held
    // at 0, and 1e300 at INT_MAX, since converting it straight to int would be undefined. Text
    // that is no number counts as 0. In all four cases the fill itself must still succeed.
    const struct {
        const char* ratio;
        int expected;
    } cases[] = {{"2.5", 3}, {"-4", 0}, {"1e300", INT_MAX}, {"ten", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        DataSet d(TCEndian::LittleEndian);
        Module(d, 1, 2, 8, 8, 0, "MONOCHROME2");
        // The ratio is given without the lossy flag (0028,2110), so it has to be read whether or
        // not the flag is there.
        d.raw(0x7FE0, 0x0010, Bytes{1, 2}, "OB").text(0x0028, 0x2112, c.ratio, "DS");
        RenderableFiller filler;
        ASSERT_TRUE(filler.fill(*d)) << filler.getFailure();
        EXPECT_EQ(filler.getRenderable()->lossyRatio, c.expected);
    }
}

TEST(RenderableFillerTest, UndescribablePixelsAreRefused) {
    LoadShippedDictionaries();
    // A function pointer is enough for the set-up step because the lambdas below capture nothing.
    struct Case {
        const char* what;
        void (*fill)(DataSet&);
        const char* failure;
    };
    // Most of these data sets have no Pixel Data at all, yet only the first is refused for that.
    // The size, photometric and bit depth checks must therefore come before the search for pixels,
    // or the later rows would report "Pixel Data missing" instead.
    const Case cases[] = {
        {"no pixel data", [](DataSet& d) { Module(d, 2, 2, 16, 16, 0, "MONOCHROME2"); }, "Pixel Data missing"},
        {"one byte short", [](DataSet& d) {
             // Four pixels of 16 bits need 8 bytes, and only 6 are given.
             Module(d, 2, 2, 16, 16, 0, "MONOCHROME2");
             d.raw(0x7FE0, 0x0010, Bytes(6, 1), "OW");
         }, "Pixel Data is shorter than one frame"},
        {"empty pixel data", [](DataSet& d) {
             // Nine 1-bit pixels would need two bytes. An element that is present but has no bytes
             // gets its own message, apart from both the missing and the short one.
             Module(d, 3, 3, 1, 1, 0, "MONOCHROME2");
             d.raw(0x7FE0, 0x0010, Bytes(0), "OB");
         }, "Pixel Data is empty"},
        {"no rows", [](DataSet& d) { d.us(0x0028, 0x0011, 4); }, "Rows or Columns missing"},
        {"zero columns", [](DataSet& d) { Module(d, 2, 0, 8, 8, 0, "MONOCHROME2"); }, "Rows or Columns is 0"},
        {"YBR of one sample", [](DataSet& d) { Module(d, 2, 2, 8, 8, 0, "YBR_FULL", 1); },
         "Photometric Interpretation \"YBR_FULL\" with 1 samples per pixel is not supported"},
        {"MONOCHROME2 of 3 samples", [](DataSet& d) { Module(d, 2, 2, 8, 8, 0, "MONOCHROME2", 3); },
         "Photometric Interpretation \"MONOCHROME2\" with 3 samples per pixel is not supported"},
        {"32 bits", [](DataSet& d) { Module(d, 2, 2, 32, 32, 0, "MONOCHROME2"); },
         "Bits Allocated of a monochrome image is not 1 to 8 or 16"},
        {"12-bit RGB", [](DataSet& d) { Module(d, 2, 2, 12, 12, 0, "RGB", 3); },
         "Bits Allocated of a colour image is not 8 or 16"},
        {"12-bit palette", [](DataSet& d) { Module(d, 2, 2, 12, 12, 0, "PALETTE COLOR"); },
         "Bits Allocated of a palette colour image is not 8 or 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataSet d;
        c.fill(d);
        RenderableFiller filler;
        EXPECT_FALSE(filler.fill(*d));
        EXPECT_STREQ(filler.getFailure(), c.failure);
        // A refused fill leaves no half-made record: even where the module named 2 rows, the
        // record must show 0 rows and no pixels.
        EXPECT_EQ(filler.getRenderable()->pixelData, nullptr);
        EXPECT_EQ(filler.getRenderable()->rows, 0);
    }
}

} // namespace
