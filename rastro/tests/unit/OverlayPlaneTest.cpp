// Overlay planes read from a data set and burnt into display images: bit order, origin, the sample rule,
// planes that are not graphics, lying or oversized planes, and read failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "rastro/drawing/QNOverlayProcessor.h"
#include "rastro/tests/unit/RastroTestSupport.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/element/VR.h"

namespace {

using OverlayPlaneTest = RecordedLogTest;

// A data set with an overlay group, each element settable or left out; numbers in the set's byte order.
struct OverlaySet {
    // The byte order is fixed here once; element() and words() both read it back from the set, so
    // elements and their numbers agree.
    explicit OverlaySet(TCEndian::EndianType endian = TCEndian::LittleEndian) : set(endian) {}

    // Makes an element of exactly the given bytes and pushes it. The cases that call plane() and
    // then set the same tag again rely on the later element taking the place of the earlier one.
    OverlaySet& element(unsigned short group, unsigned short element, const char* type, std::vector<std::uint8_t> bytes) {
        VR* vr = new VR(group, element, static_cast<unsigned>(bytes.size()), 1, set.GetEndian());
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes. The tests do ask for elements of length zero.
        if (!bytes.empty())
            std::memcpy(vr->GetData(), bytes.data(), bytes.size());
        vr->SetTypeCode(VR::MakeTypeCode(type[0], type[1]));
        set.Push(vr);
        return *this;
    }
    // Writes each number as 16 bits in the set's byte order. Negative numbers keep their two's
    // complement form: -5 is 0xFFFB, stored as FB FF in a little-endian set and FF FB in a
    // big-endian one.
    std::vector<std::uint8_t> words(const std::vector<int>& values) const {
        std::vector<std::uint8_t> bytes;
        for (int v : values) {
            const auto w = static_cast<std::uint16_t>(v);
            const std::uint8_t low = static_cast<std::uint8_t>(w & 0xFF), high = static_cast<std::uint8_t>(w >> 8);
            if (set.GetEndian() == TCEndian::BigEndian)
                bytes.insert(bytes.end(), {high, low});
            else
                bytes.insert(bytes.end(), {low, high});
        }
        return bytes;
    }
    OverlaySet& us(unsigned short group, unsigned short tag, int value) { return element(group, tag, "US", words({value})); }
    // DICOM values have an even length, so "G" is stored as "G" and a space; the reader has to
    // accept the padded form.
    OverlaySet& text(unsigned short group, unsigned short tag, const char* value) {
        std::string padded(value);
        if (padded.size() % 2)
            padded += ' ';
        return element(group, tag, "CS", std::vector<std::uint8_t>(padded.begin(), padded.end()));
    }
    // A whole graphics plane: rows, columns, type "G", origin, bits allocated 1, bit position 0, OB data.
    OverlaySet& plane(unsigned short group, int rows, int columns, int originRow, int originColumn,
                      const std::vector<std::uint8_t>& data) {
        // The data length is not compared with rows times columns here, which lets tests build
        // planes whose sizes do not match their data.
        us(group, 0x0010, rows).us(group, 0x0011, columns).text(group, 0x0040, "G");
        element(group, 0x0050, "SS", words({originRow, originColumn}));
        us(group, 0x0100, 1).us(group, 0x0102, 0);
        return element(group, 0x3000, "OB", data);
    }

    // Open to the tests, which pass its address to the processor and remove elements from it
    // directly.
    DICOMDataObject set;
};

// Bits packed as the standard packs them: row after row, eight per byte, the first in the lowest bit.
std::vector<std::uint8_t> Pack(const std::vector<bool>& bits) {
    // Rounds the bits up to whole bytes and then to an even number of bytes: 6 bits need 1 byte
    // and get 2, 91 bits need 12 and get 12. The even length also lets the bytes be taken in pairs
    // as words.
    std::vector<std::uint8_t> bytes((bits.size() + 7) / 8 + ((bits.size() + 7) / 8) % 2, 0);
    for (std::size_t k = 0; k < bits.size(); ++k)
        if (bits[k])
            bytes[k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
    return bytes;
}

// The pattern is a plain function pointer, so a lambda passed here cannot capture. Eight stored
// bits give the samples the full 0 to 255 range that the burning rule works from.
ImagePtr Display(int width, int height, int (*value)(int, int)) {
    ImagePtr image = MakeImage<std::uint8_t>(width, height, MONOCHROME2_8, false, value);
    image->setBitsAllocated(8);
    image->setBitsStored(8);
    image->setHighBit(7);
    return image;
}

// The pixels of an 8-bit image, row after row.
std::vector<int> Pixels(const QNImage& image) {
    // Walks by width, not by row stride, so padding is left out and pixel (x, y) lands at index y
    // * width + x, the same numbering as the bits of a plane of that size.
    std::vector<int> pixels;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            pixels.push_back(PixelAt<std::uint8_t>(image, x, y));
    return pixels;
}

// The expected result for an unsigned sample with 8 bits stored; other depths and signed samples
// have other numbers, listed in the sample rule test.
int Burnt(int value) { return value < 219 ? 255 : 71; }

} // namespace

TEST_F(OverlayPlaneTest, BitKOfAPlaneAtTheOriginBurnsPixelK) {
    // 13 x 7 = 91 bits: rows run on inside bytes, and the last byte is partly used.
    std::mt19937 random(7);
    // The seed is fixed and this generator's sequence is set by the C++ standard, so a failure
    // comes back with the same bits on each run.
    std::vector<bool> bits(13 * 7);
    for (std::size_t k = 0; k < bits.size(); ++k)
        bits[k] = random() % 3 == 0;
    // With 13 columns the second row starts at bit 13, which is bit 5 of byte 1. A reader that
    // began each row on a new byte would go wrong from there on.
    OverlaySet data;
    data.plane(0x6000, 7, 13, 1, 1, Pack(bits));
    QNOverlayProcessor overlay;
    overlay.initializeOverlayProcessor(&data.set);
    ASSERT_TRUE(overlay.isOverlayPresent());
    EXPECT_STREQ(overlay.getClassName(), "QNOverlayProcessor");

    // The pattern gives samples on both sides of the cut-off, for example 0 at x = 0 and 222 at x
    // = 6 in the first row, so both results of Burnt() can occur.
    ImagePtr image = Display(13, 7, [](int x, int y) { return (x * 37 + y * 11) % 256; });
    ImagePtr burnt(overlay.apply(image.get()));
    ASSERT_TRUE(burnt);
    // The source is read after apply(), so this also shows that it was left unchanged. Had a 0
    // been burnt to 255 in the source itself, Burnt() would expect 71 while the result holds 255.
    const std::vector<int> before = Pixels(*image), after = Pixels(*burnt);
    for (std::size_t k = 0; k < bits.size(); ++k)
        ASSERT_EQ(after[k], bits[k] ? Burnt(before[k]) : before[k]) << "pixel " << k;
    expectNone();
}

TEST_F(OverlayPlaneTest, OriginIsOneBasedRowThenColumn) {
    OverlaySet data;
    // Origin row 10, column 20 with 2 rows and 3 columns covers zero-based y 9 to 10 and x 19 to
    // 21. The row and column numbers differ, so swapping either pair would move or turn the block.
    data.plane(0x6000, 2, 3, 10, 20, Pack(std::vector<bool>(6, true)));
    QNOverlayProcessor overlay;
    overlay.initializeOverlayProcessor(&data.set);
    EXPECT_EQ(overlay.getOriginRow(), 10);
    EXPECT_EQ(overlay.getOriginColumn(), 20);
    ImagePtr image = Display(40, 30, [](int, int) { return 10; });
    ImagePtr burnt(overlay.apply(image.get()));
    ASSERT_TRUE(burnt);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(PixelAt<std::uint8_t>(*burnt, x, y), (y >= 9 && y <= 10 && x >= 19 && x <= 21) ? 255 : 10)
                << x << "," << y;
}

TEST_F(OverlayPlaneTest, ASetBitMakesDarkSamplesBrightestAndBrightOnesDark) {
    struct Case {
        QNCOLORMODEL model;
        bool isSigned;
        int bitsStored;
        int sample;
        int burnt;
    };
    // The samples come in pairs just below and at the cut-off of each depth. Signed cut-offs are
    // the unsigned ones moved down by half the range (219 - 128 = 91, 3521 - 2048 = 1473), but the
    // dark values are one higher than that shift gives: -56 rather than 71 - 128 = -57, and -901
    // rather than -902.
    const Case cases[] = {
        {MONOCHROME2_8, false, 8, 0, 255},        {MONOCHROME2_8, false, 8, 218, 255},
        {MONOCHROME2_8, false, 8, 219, 71},       {MONOCHROME2_8, false, 8, 255, 71},
        {MONOCHROME2_8, true, 8, 90, 127},        {MONOCHROME2_8, true, 8, 91, -56},
        {MONOCHROME2_8, true, 8, -128, 127},      {MONOCHROME2_16, false, 12, 3520, 4095},
        {MONOCHROME2_16, false, 12, 3521, 1146},  {MONOCHROME2_16, false, 16, 56359, 65535},
        {MONOCHROME2_16, false, 16, 56360, 18349}, {MONOCHROME2_16, true, 12, 1472, 2047},
        {MONOCHROME2_16, true, 12, 1473, -901},   {MONOCHROME2_16, true, 12, -2048, 2047},
        // Samples wider than the image's pixels, or of no width, are left alone.
        {MONOCHROME2_8, false, 12, 100, 100},     {MONOCHROME2_8, false, 0, 100, 100},
        {MONOCHROME2_16, false, 17, 100, 100},
    };
    // No plane is loaded: setPixel() works from the sample and the image's own format, so it can
    // be tested without a data set.
    QNOverlayProcessor overlay;
    for (const Case& c : cases) {
        const bool wide = c.model == MONOCHROME2_16;
        ImagePtr image(QNProcessor::create(1, 1, c.model, c.isSigned));
        // The stored bits set the range: 12 unsigned bits make 4095 the brightest value although
        // the pixel is 16 bits wide.
        image->setBitsStored(c.bitsStored);
        // The cast keeps the low 16 bits, so an unsigned sample such as 56359 (0xDC27) goes into
        // memory with the right pattern even though the variable would show it as negative.
        std::int16_t word = static_cast<std::int16_t>(c.sample);
        std::int8_t byte = static_cast<std::int8_t>(c.sample);
        if (wide)
            std::memcpy(image->getData(), &word, 2);
        else
            std::memcpy(image->getData(), &byte, 1);
        overlay.setPixel(image->getData(), image.get());
        long value = 0;
        // Reads the sample back through the image, which applies its own width and sign, so one
        // comparison serves all the formats in the table.
        ASSERT_TRUE(image->getPixelValue(0, 0, value));
        EXPECT_EQ(value, c.burnt) << c.bitsStored << (c.isSigned ? " signed " : " unsigned ") << c.sample;
    }
    overlay.setPixel(nullptr, nullptr);
    expectOnly(1, "QNOverlayProcessor::setPixel: Invalid Argument thePixelData == NULL || theSource == NULL");
}

TEST_F(OverlayPlaneTest, OnlyTheFirstGroupAndOnlyGraphicsPlanesAreShown) {
    // Sixteen set bits fill the 4 x 4 planes used below. A plane shown by mistake would therefore
    // be complete and not be refused for short data.
    const std::vector<std::uint8_t> ones = Pack(std::vector<bool>(16, true));
    struct Case {
        const char* name;
        std::function<void(OverlaySet&)> build;
    };
    // The region cases build a valid graphics plane and then overwrite its type with "R", so the
    // type alone is what rules it out. In the fourth case group 0x6002 is a proper graphics plane,
    // yet it is not used, because the search stops at the first overlay group.
    const Case cases[] = {
        {"no overlay group", [](OverlaySet&) {}},
        {"a region of interest", [&](OverlaySet& d) { d.plane(0x6000, 4, 4, 1, 1, ones).text(0x6000, 0x0040, "R"); }},
        {"a plane without data",
         [](OverlaySet& d) { d.us(0x6000, 0x0010, 4).us(0x6000, 0x0011, 4).text(0x6000, 0x0040, "G"); }},
        {"a region first, a graphics plane second",
         [&](OverlaySet& d) { d.plane(0x6000, 4, 4, 1, 1, ones).text(0x6000, 0x0040, "R").plane(0x6002, 4, 4, 1, 1, ones); }},
        {"an odd (private) group only", [&](OverlaySet& d) { d.plane(0x6001, 4, 4, 1, 1, ones); }},
    };
    // With no overlay, apply() returns null rather than a plain copy, so a caller has to go on
    // using its source image. None of these cases logs a line, as the check at the end shows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlaySet data;
        c.build(data);
        QNOverlayProcessor overlay;
        overlay.initializeOverlayProcessor(&data.set);
        EXPECT_FALSE(overlay.isOverlayPresent());
        ImagePtr image = Display(4, 4, [](int, int) { return 0; });
        EXPECT_EQ(overlay.apply(image.get()), nullptr);
    }
    // A graphics plane in the first group is found whatever group number it has.
    OverlaySet data;
    // 0x601E is the last even group the standard sets aside for overlays, so this covers the far
    // end of the search.
    data.plane(0x601E, 4, 4, 1, 1, ones);
    QNOverlayProcessor overlay;
    overlay.initializeOverlayProcessor(&data.set);
    EXPECT_TRUE(overlay.isOverlayPresent());
    expectNone();
}

TEST_F(OverlayPlaneTest, RefusedPlanesLeaveNoOverlay) {
    const std::string notShown = "QNOverlayProcessor::initializeOverlayProcessor: ";
    struct Case {
        const char* name;
        std::function<void(OverlaySet&)> build;
        std::string warning;
    };
    // The sizes in the messages are bits rounded up to bytes: 5 x 5 = 25 bits need 4. For 65535 x
    // 65535 the count is 4294836225 bits, more than a signed 32-bit integer holds, and 536854529
    // bytes; a wrapped product could let 8 bytes pass as enough. A plane with no rows needs 0
    // bytes but is still refused.
    const Case cases[] = {
        {"origin row 0", [](OverlaySet& d) { d.plane(0x6000, 4, 4, 0, 5, Pack(std::vector<bool>(16, true))); },
         notShown + "The Overlay Orgin is less than one."},
        // -5 is 0xFFFB: read unsigned it would place the plane 65531 rows down.
        {"negative origin", [](OverlaySet& d) { d.plane(0x6000, 4, 4, -5, 3, Pack(std::vector<bool>(16, true))); },
         notShown + "The Overlay Orgin is less than one."},
        {"short data", [](OverlaySet& d) { d.plane(0x6000, 5, 5, 1, 1, {0xFF, 0xFF}); },
         notShown + "The Overlay Data holds 2 bytes, 4 are needed for 5 x 5 bits; the overlay is not shown."},
        {"a 65535 x 65535 plane of 8 bytes", [](OverlaySet& d) { d.plane(0x6000, 65535, 65535, 1, 1, std::vector<std::uint8_t>(8, 0xFF)); },
         notShown + "The Overlay Data holds 8 bytes, 536854529 are needed for 65535 x 65535 bits; the overlay is not shown."},
        {"an empty plane", [](OverlaySet& d) { d.plane(0x6000, 0, 8, 1, 1, {0xFF, 0xFF}); },
         notShown + "The Overlay Data holds 2 bytes, 0 are needed for 0 x 8 bits; the overlay is not shown."},
        {"bits allocated 16",
         [](OverlaySet& d) { d.plane(0x6000, 2, 2, 1, 1, {0xFF, 0xFF}).us(0x6000, 0x0100, 16); },
         notShown + "Overlay Bits Allocated 16 is not supported; the overlay is not shown."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good plane is loaded first, so the check after the second call shows that a refused
        // plane also clears the one before it. Elements that cannot be read behave differently and
        // keep the old plane.
        OverlaySet good;
        good.plane(0x6000, 2, 2, 1, 1, {0xFF, 0xFF});
        QNOverlayProcessor overlay;
        overlay.initializeOverlayProcessor(&good.set);
        ASSERT_TRUE(overlay.isOverlayPresent());
        OverlaySet data;
        c.build(data);
        overlay.initializeOverlayProcessor(&data.set);
        EXPECT_FALSE(overlay.isOverlayPresent());
        expectOnly(1, c.warning);
        ImagePtr image = Display(8, 8, [](int, int) { return 0; });
        EXPECT_EQ(overlay.apply(image.get()), nullptr);
    }
}

TEST_F(OverlayPlaneTest, PlanesReachingBeyondTheImageAreClipped) {
    struct Case {
        int rows, columns, originRow, originColumn;
    };
    // On the 10 x 10 image these planes run off the lower right, lie wholly outside, overrun one
    // row, touch just the pixel (9, 9), and cover the whole image.
    const Case cases[] = {{20, 20, 5, 5}, {10, 10, 30, 30}, {1, 300, 1, 1}, {300, 1, 10, 10}, {16, 16, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns) + " at " + std::to_string(c.originRow) +
                     "\\" + std::to_string(c.originColumn));
        OverlaySet data;
        data.plane(0x6000, c.rows, c.columns, c.originRow, c.originColumn,
                   Pack(std::vector<bool>(static_cast<std::size_t>(c.rows) * c.columns, true)));
        QNOverlayProcessor overlay;
        overlay.initializeOverlayProcessor(&data.set);
        // A plane wholly outside the image still counts as present, and apply() then gives an
        // unmarked copy, not null.
        ASSERT_TRUE(overlay.isOverlayPresent());
        // Rows padded by the allocator are left alone too: the image is 10 wide in rows of 32 bytes.
        ImagePtr image = Display(10, 10, [](int, int) { return 5; });
        ImagePtr burnt(overlay.apply(image.get()));
        ASSERT_TRUE(burnt);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                // Works out the covered area from the one-based origin without any clipping. If
                // the 300-column plane ran on past its row, pixels with y of 1 or more would no
                // longer be 5.
                const bool inside = y >= c.originRow - 1 && y < c.originRow - 1 + c.rows && x >= c.originColumn - 1 &&
                                    x < c.originColumn - 1 + c.columns;
                ASSERT_EQ(PixelAt<std::uint8_t>(*burnt, x, y), inside ? 255 : 5) << x << "," << y;
            }
    }
    expectNone();
}

TEST_F(OverlayPlaneTest, BigEndianWordDataGivesTheSameBits) {
    std::vector<bool> bits(12 * 3);
    for (std::size_t k = 0; k < bits.size(); ++k)
        bits[k] = (k * 7) % 5 == 0;
    const std::vector<std::uint8_t> packed = Pack(bits);
    // Joins the bytes in pairs, low byte first. Reading packed[i + 1] stays in bounds because
    // Pack() returns an even number of bytes: 36 bits take 5, padded to 6, giving 3 words.
    std::vector<int> words;
    for (std::size_t i = 0; i < packed.size(); i += 2)
        words.push_back(packed[i] | (packed[i + 1] << 8));
    std::vector<std::vector<int>> results;
    for (TCEndian::EndianType endian : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
        OverlaySet data(endian);
        // The single zero byte is a placeholder; the OW element pushed next takes its place.
        data.plane(0x6000, 3, 12, 1, 1, {0});
        // The little-endian set holds the packed bytes as they are, the big-endian set holds each
        // pair swapped. The processor has to undo that swap to find the same bits.
        data.element(0x6000, 0x3000, "OW", data.words(words));
        QNOverlayProcessor overlay;
        overlay.initializeOverlayProcessor(&data.set);
        ASSERT_TRUE(overlay.isOverlayPresent());
        ImagePtr image = Display(12, 3, [](int, int) { return 0; });
        ImagePtr burnt(overlay.apply(image.get()));
        results.push_back(Pixels(*burnt));
    }
    // Equal results alone could both be wrong in the same way, so the loop below also checks the
    // first against the source bits.
    EXPECT_EQ(results[0], results[1]);
    for (std::size_t k = 0; k < bits.size(); ++k)
        ASSERT_EQ(results[0][k], bits[k] ? 255 : 0) << k;
}

TEST_F(OverlayPlaneTest, UnreadableElementsAreLoggedAndKeepThePreviousPlane) {
    const std::string caught = "QNOverlayProcessor::initializeOverlayProcessor: Caught exception ";
    struct Case {
        const char* name;
        std::function<void(OverlaySet&)> spoil;
        std::string error;
    };
    // Each case spoils one element of an otherwise complete plane. RemoveVR() hands the removed
    // element back to the caller, so the test deletes it. The four-byte columns value is present
    // but does not have the two bytes of a US number.
    const Case cases[] = {
        {"rows missing", [](OverlaySet& d) { delete d.set.RemoveVR(0x6000, 0x0010); },
         caught + "Error while getting the Number of Rows in Overlay.."},
        {"columns of 4 bytes", [](OverlaySet& d) { d.element(0x6000, 0x0011, "UL", {1, 0, 0, 0}); },
         caught + "Error while getting the Number of Columns in Overlay.."},
        {"origin missing", [](OverlaySet& d) { delete d.set.RemoveVR(0x6000, 0x0050); },
         caught + "Error while getting the Overlay Type VR.."},
        {"origin empty", [](OverlaySet& d) { d.element(0x6000, 0x0050, "SS", {}); },
         caught + "Overlay Type VR length must be greater than zero.."},
        {"bits allocated missing", [](OverlaySet& d) { delete d.set.RemoveVR(0x6000, 0x0100); },
         caught + "Error while getting the Bits Allocated in Overlay.."},
        {"bit position missing", [](OverlaySet& d) { delete d.set.RemoveVR(0x6000, 0x0102); },
         caught + "Error while getting the Bit Position in Overlay.."},
        {"data empty", [](OverlaySet& d) { d.element(0x6000, 0x3000, "OB", {}); },
         caught + "Overlay Data VR length must be greater than zero.."},
    };
    // This plane's size and origin, 2 x 2 at 3, 4, differ from the 5 x 6 at 1, 1 tried later, so a
    // single value taken over from a failed read would show.
    OverlaySet first;
    first.plane(0x6000, 2, 2, 3, 4, {0x0F, 0x00});
    QNOverlayProcessor overlay;
    overlay.initializeOverlayProcessor(&first.set);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlaySet data;
        data.plane(0x6000, 5, 6, 1, 1, Pack(std::vector<bool>(30, true)));
        c.spoil(data);
        // The same processor is used for all the cases, so the first plane has to survive one
        // failed read after another.
        overlay.initializeOverlayProcessor(&data.set);
        expectOnly(2, c.error);
        EXPECT_TRUE(overlay.isOverlayPresent());
        // In the last case just the data is bad, while rows, columns and origin are readable, and
        // still the old numbers must remain. New values may therefore be taken over only once the
        // whole plane has been read.
        EXPECT_EQ((std::vector<int>{overlay.getRows(), overlay.getColumns(), overlay.getOriginRow(), overlay.getOriginColumn()}),
                  (std::vector<int>{2, 2, 3, 4}));
    }
}

TEST_F(OverlayPlaneTest, NullArguments) {
    QNOverlayProcessor overlay;
    overlay.initializeOverlayProcessor(nullptr);
    expectOnly(1, "QNOverlayProcessor::initializeOverlayProcessor: Invalid Argument theDDO == NULL");
    // No overlay is loaded here, and apply() is silent about that for a real image, so the logged
    // line shows that the argument is checked before the presence of an overlay.
    EXPECT_EQ(overlay.apply(nullptr), nullptr);
    expectOnly(1, "QNOverlayProcessor::apply: Invalid Argument theSource == NULL");
    EXPECT_EQ(overlay.getOverlayAppliedImage(nullptr), nullptr);
    expectOnly(1, "QNOverlayProcessor::getOverlayAppliedImage: Invalid Argument theSource == NULL");
    // An image the copy cannot be made of.
    OverlaySet data;
    // A plane must be present, or apply() would return null before it tried to make the copy.
    data.plane(0x6000, 1, 1, 1, 1, {1, 0});
    overlay.initializeOverlayProcessor(&data.set);
    // A default image has no pixels, so the copy asks for 0 bytes, the allocation fails, and the
    // exception is caught and logged instead of reaching the caller.
    QNImage empty;
    EXPECT_EQ(overlay.apply(&empty), nullptr);
    std::vector<LogLine> taken = lines();
    ASSERT_FALSE(taken.empty());
    // Just the last line is compared, which leaves room for lower layers to log the same failure
    // first.
    EXPECT_EQ(taken.back(), (LogLine{2, "QNOverlayProcessor::getOverlayAppliedImage: Caught exception "
                                        "QNProcessor::Create Error while doing IPP operation(ippiMalloc(0bytes))."}));
}
