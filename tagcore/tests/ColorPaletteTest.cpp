/*
 * Builds small data sets in memory, lets a palette read them through Init, and checks the result
 * by looking up pixel values. Lookups outside the mapped range are expected to give the nearest
 * end entry, which many checks use to reach the first and last one. Failing reads are compared by
 * their exact message and must leave the palette as it was constructed. The last test covers
 * copying, assignment and equality, including a palette that was never filled.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tagcore/datamodel/ColorPalette.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/foundation/TagcoreException.h"
#include "tagcore/tests/ObjectTestSupport.h"

namespace {

using ByteVector = std::vector<unsigned char>;

// Turns each value into two bytes in the given order: 0x1234 becomes 34 12 in little endian and 12
// 34 in big endian. Bits above the lowest 16 are dropped.
ByteVector Words(const std::vector<unsigned int>& values, TCEndian::EndianType endian = TCEndian::LittleEndian) {
    ByteVector out;
    for (unsigned int v : values) {
        unsigned char low = static_cast<unsigned char>(v), high = static_cast<unsigned char>(v >> 8);
        if (endian == TCEndian::LittleEndian)
            out.insert(out.end(), {low, high});
        else
            out.insert(out.end(), {high, low});
    }
    return out;
}

// A data set with pixel representation and the red descriptor and table.
struct PaletteData {
    DICOMDataObject dataSet;
    // Each element can be left out, which the refusal cases need: a negative pixel representation
    // or an empty vector skips it. The byte order must be the same for the words, the elements and
    // the data set.
    explicit PaletteData(std::vector<unsigned int> descriptor, const ByteVector& table, int pixelRepresentation = 0,
                         TCEndian::EndianType endian = TCEndian::LittleEndian)
        : dataSet(endian) {
        if (pixelRepresentation >= 0)
            dataSet.Push(Bytes(0x0028, 0x0103, Words({static_cast<unsigned int>(pixelRepresentation)}, endian), "US",
                               endian));
        if (!descriptor.empty())
            dataSet.Push(Bytes(0x0028, 0x1101, Words(descriptor, endian), "US", endian));
        if (!table.empty())
            dataSet.Push(Bytes(0x0028, 0x1201, table, "OW", endian));
    }
};

// An empty result means Init threw nothing, so a case that is wrongly accepted fails the message
// comparison.
std::string InitFailure(ColorPalette& palette, const DICOMDataObject& dataSet) {
    try {
        palette.Init(dataSet);
    } catch (const TagcoreException& e) {
        return e.GetMessageA().data();
    }
    return "";
}

TEST(ColorPalette, ReadsTablesOfEveryShape) {
    // 0 entries in the descriptor means 65536.
    std::vector<unsigned int> ramp(65536);
    // A falling ramp keeps entry and index apart: pixel 1000 must give 65535 - 1000 = 64535.
    for (unsigned int i = 0; i < ramp.size(); ++i)
        ramp[i] = 65535 - i;
    // The descriptor holds number of entries, first value mapped and bits per entry.
    PaletteData full({0, 0, 16}, Words(ramp));
    ColorPalette red('R', 1, 0, 16);
    red.Init(full.dataSet);
    EXPECT_TRUE(red.IsValid());
    EXPECT_EQ(red.GetNumberOfEntries(), 65536);
    EXPECT_EQ(red.GetFirstValueMapped(), 0);
    EXPECT_EQ(red.GetLastValueMapped(), 65535);
    EXPECT_EQ(red.GetBitsPerEntry(), 16) << "the constructor's value";
    EXPECT_EQ(red.MapUnsignedPixel(0), 65535);
    EXPECT_EQ(red.MapUnsignedPixel(1000), 64535);
    EXPECT_EQ(red.MapUnsignedPixel(65535), 0);

    // Signed images read the first value mapped as signed.
    PaletteData signedData({4, 0xFF00, 16}, Words({10, 20, 30, 40}), 1);
    ColorPalette signedPalette('R', 1, 0, 16);
    signedPalette.Init(signedData.dataSet);
    EXPECT_EQ(signedPalette.GetFirstValueMapped(), -256);
    EXPECT_EQ(signedPalette.GetLastValueMapped(), -253);
    EXPECT_EQ(signedPalette.MapSignedPixel(-32768), 10);
    EXPECT_EQ(signedPalette.MapSignedPixel(-255), 20);
    EXPECT_EQ(signedPalette.MapSignedPixel(-254), 30);
    EXPECT_EQ(signedPalette.MapSignedPixel(32767), 40);
    // The same descriptor and table with pixel representation 0: the range now starts at 65280, so
    // 0xFF02 is index 2 and gives 30.
    PaletteData unsignedData({4, 0xFF00, 16}, Words({10, 20, 30, 40}), 0);
    ColorPalette unsignedPalette('R', 1, 0, 16);
    unsignedPalette.Init(unsignedData.dataSet);
    EXPECT_EQ(unsignedPalette.GetFirstValueMapped(), 0xFF00);
    EXPECT_EQ(unsignedPalette.MapUnsignedPixel(0), 10);
    EXPECT_EQ(unsignedPalette.MapUnsignedPixel(0xFF02), 30);
    EXPECT_EQ(unsignedPalette.MapUnsignedPixel(0xFFFF), 40);

    // 8-bit entries: one byte each, or 16-bit words reduced to the byte that varies.
    ByteVector bytes(256);
    std::vector<unsigned int> highBytes(256), lowBytes(256);
    // In highBytes the low byte stays 0, in lowBytes the high byte stays 7, so one byte varies in
    // each. The XOR makes the entries differ from their index: 0 gives 0x5A and 255 gives 0xA5.
    for (unsigned int i = 0; i < 256; ++i) {
        bytes[i] = static_cast<unsigned char>(255 - i);
        highBytes[i] = i << 8;
        lowBytes[i] = (i ^ 0x5A) | 0x0700;
    }
    struct Case {
        const char* name;
        ByteVector table;
        std::vector<unsigned short> expected; // entries 0, 1 and 255
    };
    const Case cases[] = {
        {"bytes", bytes, {255, 254, 0}},
        {"words with the value in the high byte", Words(highBytes), {0, 1, 255}},
        {"words with the value in the low byte", Words(lowBytes), {0x5A, 0x5B, 0xA5}},
        {"words whose bytes are all equal", Words(std::vector<unsigned int>(256, 0x4242)), {0x42, 0x42, 0x42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The descriptor is the same for all four tables; the byte table has 256 bytes and the
        // word tables have 512. With equal bytes either choice gives 0x42.
        PaletteData data({256, 0, 8}, c.table);
        ColorPalette palette('R', 1, 0, 8);
        palette.Init(data.dataSet);
        EXPECT_EQ(palette.GetNumberOfEntries(), 256);
        EXPECT_EQ(palette.MapUnsignedPixel(0), c.expected[0]);
        EXPECT_EQ(palette.MapUnsignedPixel(1), c.expected[1]);
        EXPECT_EQ(palette.MapUnsignedPixel(255), c.expected[2]);
        // Pixel 4000 lies beyond the last entry and gets entry 255.
        EXPECT_EQ(palette.MapUnsignedPixel(4000), c.expected[2]);
    }

    // A big-endian data set: the words are converted from its byte order.
    PaletteData bigEndian({3, 2, 16}, Words({0x1234, 0x5678, 0x9ABC}, TCEndian::BigEndian), 0, TCEndian::BigEndian);
    ColorPalette big('R', 1, 0, 16);
    big.Init(bigEndian.dataSet);
    EXPECT_EQ(big.GetFirstValueMapped(), 2);
    EXPECT_EQ(big.MapUnsignedPixel(3), 0x5678);
    EXPECT_EQ(big.MapUnsignedPixel(9), 0x9ABC);
}

TEST(ColorPalette, RefusesWhatItCannotRead) {
    struct Case {
        const char* name;
        char component;
        std::vector<unsigned int> descriptor;
        ByteVector table;
        int pixelRepresentation;
        bool segmented;
        const char* message;
    };
    const ByteVector four = Words({1, 2, 3, 4});
    // The table has 4 words, or 8 bytes. 5 entries would need 10 bytes and 3 would need 6, and
    // both mismatches are refused; 0 entries stands for 65536 and needs 131072. The G case fails
    // because the data set describes red alone.
    const Case cases[] = {
        {"no pixel representation", 'R', {4, 0, 16}, four, -1, false,
         "PaletteColor::Init: unable to retrieve PixelRepresentation"},
        {"segmented", 'R', {4, 0, 16}, four, 0, true, "PaletteColor::Init: segmented palette not yet supported"},
        {"no descriptor", 'R', {}, four, 0, false,
         "PaletteColor::Init: unable to retrieve descriptor attribute for R component"},
        {"descriptor of the wrong component", 'G', {4, 0, 16}, four, 0, false,
         "PaletteColor::Init: unable to retrieve descriptor attribute for G component"},
        {"no data", 'R', {4, 0, 16}, {}, 0, false, "PaletteColor::Init: unable to retrieve descriptor data for R component"},
        {"12 bits per entry", 'R', {4, 0, 12}, four, 0, false,
         "PaletteColor::Init: bits per entry is not 8 or 16 for R component"},
        {"data shorter than the entries", 'R', {5, 0, 16}, four, 0, false,
         "PaletteColor::Init: descriptor data length does not match number of entries for R component"},
        {"data longer than the entries", 'R', {3, 0, 16}, four, 0, false,
         "PaletteColor::Init: descriptor data length does not match number of entries for R component"},
        {"65536 entries and a short table", 'R', {0, 0, 16}, four, 0, false,
         "PaletteColor::Init: descriptor data length does not match number of entries for R component"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaletteData data(c.descriptor, c.table, c.pixelRepresentation);
        // The ordinary table is still present, so it is the segmented one by itself that causes
        // the refusal.
        if (c.segmented)
            data.dataSet.Push(Bytes(0x0028, 0x1221, Words({0, 1, 0}), "OW"));
        // 7 entries from 3 match no descriptor above, so a partly applied Init would be noticed.
        ColorPalette palette(c.component, 7, 3, 16);
        EXPECT_EQ(InitFailure(palette, data.dataSet), c.message);
        EXPECT_FALSE(palette.IsValid());
        EXPECT_EQ(palette.GetNumberOfEntries(), 7) << "left as constructed";
        EXPECT_EQ(palette.GetFirstValueMapped(), 3);
    }
}

TEST(ColorPalette, CopiesAndComparisons) {
    PaletteData data({4, 10, 16}, Words({1, 2, 3, 4}));
    data.dataSet.Push(Text(0x0028, 0x1199, "1.2.3.4", "UI"));
    ColorPalette a('R', 1, 0, 16), b('R', 1, 0, 16);
    a.Init(data.dataSet);
    b.Init(data.dataSet);
    EXPECT_EQ(a.GetPaletteColorLookupTableUID(), RWCString("1.2.3.4"));
    EXPECT_EQ(a == b, 1);
    ColorPalette copy(a);
    EXPECT_EQ(copy == a, 1);
    EXPECT_EQ(copy.MapUnsignedPixel(12), 3);
    // Starts with another component, size and bit depth, all of which the assignment must replace.
    ColorPalette assigned('G', 2, 0, 8);
    assigned = a;
    EXPECT_EQ(assigned == a, 1);
    ColorPalette& same = assigned;
    // Self-assignment must not lose the table: pixel 100 still gets the last entry, 4.
    assigned = same;
    EXPECT_EQ(assigned.MapUnsignedPixel(100), 4);
    // Equality includes the UID, although it has no effect on lookups.
    b.SetPaletteColorLookupTableUID(RWCString("9"));
    EXPECT_EQ(a == b, 0);
    // Both palettes read the same data; they differ because the bits per entry stay as
    // constructed.
    ColorPalette otherBits('R', 1, 0, 8);
    otherBits.Init(data.dataSet);
    EXPECT_EQ(a == otherBits, 0);
    // Without a table there are no entries, and a lookup returns 0 instead of reaching into
    // memory. Copying and comparing must cope with the missing table too.
    ColorPalette unused(1, 2, 3);
    EXPECT_FALSE(unused.IsValid());
    EXPECT_EQ(unused.GetNumberOfEntries(), 0);
    EXPECT_EQ(unused.MapUnsignedPixel(5), 0);
    EXPECT_EQ(ColorPalette(unused) == unused, 1);
}

} // namespace
