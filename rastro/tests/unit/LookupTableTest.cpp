// Lookup tables read from DICOM items and applied by the imaging facade, including the ways real files get
// them wrong: tables shorter than their descriptor, entries above the signed range, bit depths that lie.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "rastro/image/QNLUTData.h"
#include "rastro/tests/unit/RastroTestSupport.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/element/VR.h"

namespace {

using LookupTableTest = RecordedLogTest;

VR* Element(unsigned short element, const char* type, const void* bytes, unsigned length) {
    VR* vr = new VR(0x0028, element, length, 1);
    if (length)
        std::memcpy(vr->GetData(), bytes, length);
    vr->SetTypeCode(type ? VR::MakeTypeCode(type[0], type[1]) : 0);
    return vr;
}

// A lookup-table item: LUT Descriptor (US) and LUT Data with the given type and words or bytes.
struct Item {
    DICOMDataObject set;

    Item& descriptor(std::vector<std::uint16_t> words, const char* type = "US") {
        set.Push(Element(0x3002, type, words.data(), static_cast<unsigned>(words.size() * 2)));
        return *this;
    }
    Item& words(const char* type, const std::vector<std::uint16_t>& words) {
        set.Push(Element(0x3006, type, words.data(), static_cast<unsigned>(words.size() * 2)));
        return *this;
    }
    Item& bytes(const char* type, const std::vector<std::uint8_t>& bytes) {
        set.Push(Element(0x3006, type, bytes.data(), static_cast<unsigned>(bytes.size())));
        return *this;
    }
};

std::vector<int> Row(const QNImage& image) {
    std::vector<int> row;
    for (int x = 0; x < image.getWidth(); ++x) {
        if (image.getBytesPerPixel() == 1)
            row.push_back(PixelAt<std::uint8_t>(image, x, 0));
        else
            row.push_back(image.isSigned() ? PixelAt<std::int16_t>(image, x, 0) : PixelAt<std::uint16_t>(image, x, 0));
    }
    return row;
}

ImagePtr Image16(const std::vector<int>& values, bool isSigned, int bitsStored = 16) {
    ImagePtr image = MakeImage<std::uint16_t>(static_cast<int>(values.size()), 1, MONOCHROME2_16, isSigned,
                                              [&](int x, int) { return values[static_cast<size_t>(x)]; });
    image->setBitsAllocated(16);
    image->setBitsStored(bitsStored);
    image->setHighBit(bitsStored - 1);
    return image;
}

ImagePtr Image8(const std::vector<int>& values) {
    ImagePtr image = MakeImage<std::uint8_t>(static_cast<int>(values.size()), 1, MONOCHROME2_8, false,
                                             [&](int x, int) { return values[static_cast<size_t>(x)]; });
    image->setBitsAllocated(8);
    image->setBitsStored(8);
    image->setHighBit(7);
    return image;
}

std::vector<std::uint16_t> Ramp(int count, int (*entry)(int)) {
    std::vector<std::uint16_t> words;
    for (int k = 0; k < count; ++k)
        words.push_back(static_cast<std::uint16_t>(entry(k)));
    return words;
}

} // namespace

TEST_F(LookupTableTest, ModalityTablesMapBelowFirstAndAboveLast) {
    struct Case {
        const char* what;
        std::vector<std::uint16_t> descriptor;
        std::vector<std::uint16_t> data;
        bool isSigned;
        std::vector<int> in, out;
        const char* descriptorType = "US";
    };
    const Case cases[] = {
        // First mapped 100, four entries: below -> entry 0, 100 + k -> entry k, beyond -> entry 3.
        {"first 100, 4 entries", {4, 100, 16}, {10, 20, 30, 40}, false,
         {50, 100, 101, 102, 103, 104, 500}, {10, 10, 20, 30, 40, 40, 40}},
        // A descriptor count of 0 means 65536 entries.
        {"65536 entries", {0, 0, 16}, Ramp(65536, [](int k) { return 65535 - k; }), false,
         {0, 1, 40000, 65535}, {65535, 65534, 25535, 0}},
        // A signed image with a negative first mapped value (0xFFF6 = -10).
        {"signed, first -10", {20, 0xFFF6, 16}, Ramp(20, [](int k) { return k * 100; }), true,
         {-20, -10, -9, 0, 9, 20}, {0, 0, 100, 1000, 1900, 1900}},
        // Entries above 32767 on a signed image are read as signed: defined, in the image's range.
        {"signed, entries above 32767", {3, 0, 16}, {40000, 32767, 65535}, true,
         {-1, 0, 1, 2, 3}, {-25536, -25536, 32767, -1, -1}},
        // A descriptor typed SS: its entry count (0x8000) is unsigned all the same.
        {"SS descriptor, 32768 entries", {0x8000, 0, 16}, Ramp(32768, [](int k) { return k / 2; }), false,
         {0, 32767, 40000}, {0, 16383, 16383}, "SS"},
        // A descriptor of 16 bits whose entries stay within 12: used as they are on a 16-bit image.
        {"16 bits declared, 12 used", {4, 0, 16}, {0, 4095, 2048, 1}, false,
         {0, 1, 2, 3, 60000}, {0, 4095, 2048, 1, 1}},
    };
    for (const Case& c : cases) {
        Item item;
        item.descriptor(c.descriptor, c.descriptorType).words("US", c.data);
        ImagePtr source = Image16(c.in, c.isSigned);
        ImagePtr mapped(QNProcessor::applyLUT(source.get(), &item.set, QNProcessor::kModalityLUT, nullptr));
        ASSERT_NE(mapped, nullptr) << c.what;
        EXPECT_EQ(Row(*mapped), c.out) << c.what;
        EXPECT_EQ(Row(*source), c.in) << c.what << ": the source is left alone";
        EXPECT_EQ(mapped->isSigned(), c.isSigned);
        EXPECT_EQ(mapped->getBitsStored(), 16);
    }
    expectNone();
}

TEST_F(LookupTableTest, EightBitTablesAndTablesDeeperThanTheImage) {
    // 8-bit entries in OW data: packed two to a word (the low byte first) or one to a word; or in OB data.
    const std::vector<int> in = {0, 1, 2, 3, 4, 9};
    const std::vector<int> out = {10, 10, 20, 30, 40, 40};
    Item packed, spread, bytes;
    packed.descriptor({4, 1, 8}).words("OW", {20 << 8 | 10, 40 << 8 | 30});
    spread.descriptor({4, 1, 8}).words("OW", {10, 20, 30, 40});
    bytes.descriptor({4, 1, 8}).bytes("OB", {10, 20, 30, 40});
    for (Item* item : {&packed, &spread, &bytes}) {
        ImagePtr source = Image8(in);
        ImagePtr mapped(QNProcessor::applyLUT(source.get(), &item->set, QNProcessor::kModalityLUT, nullptr));
        ASSERT_NE(mapped, nullptr);
        EXPECT_EQ(Row(*mapped), out);
    }

    // 16-bit entries on an 8-bit image are scaled by 255 / 65535: entries up to 4095 come out as 0 to 15.
    Item deep;
    deep.descriptor({3, 0, 16}).words("OW", {4095, 65535, 32768});
    ImagePtr source = Image8({0, 1, 2, 200});
    ImagePtr scaled(QNProcessor::applyLUT(source.get(), &deep.set, QNProcessor::kModalityLUT, nullptr));
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(Row(*scaled), (std::vector<int>{15, 255, 127, 127}));

    // Untyped data of a 16-bit table (an implicit-VR item no dictionary typed) is read as words.
    Item untyped;
    untyped.descriptor({2, 0, 16}).words(nullptr, {1000, 2000});
    ImagePtr wide = Image16({0, 1}, false);
    ImagePtr fromUntyped(QNProcessor::applyLUT(wide.get(), &untyped.set, QNProcessor::kModalityLUT, nullptr));
    ASSERT_NE(fromUntyped, nullptr);
    EXPECT_EQ(Row(*fromUntyped), (std::vector<int>{1000, 2000}));
    expectNone();
}

TEST_F(LookupTableTest, PresentationTablesWarnOnTheirSizeAndCheckTheirDepth) {
    // A 12-bit table of 1024 entries on a 12-bit image: the count is wrong (4096 expected) but the table is applied.
    Item item;
    item.descriptor({1024, 0, 12}).words("US", Ramp(1024, [](int k) { return 4 * k; }));
    ImagePtr source = Image16({10, 1023, 2000, 4095}, false, 12);
    ImagePtr mapped(QNProcessor::applyLUT(source.get(), &item.set, QNProcessor::kPresentationLUT, nullptr));
    expectOnly(1, "QNProcessor::applyLUT : Wrong number of entries in the LUT(1024). Should contain(4096) entries");
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(Row(*mapped), (std::vector<int>{40, 4092, 4092, 4092}));

    struct Refusal {
        std::vector<std::uint16_t> descriptor;
        int kind;
        std::vector<LogLine> lines;
    };
    const Refusal refusals[] = {
        {{4096, 0, 8}, QNProcessor::kPresentationLUT,
         {{1, "QNProcessor::applyLUT : Wrong bit depth(8) in the presentation LUT. Value should be between 10 and 16."}}},
        {{4096, 0, 17}, QNProcessor::kPresentationLUT,
         {{1, "QNProcessor::applyLUT : Wrong bit depth(17) in the presentation LUT. Value should be between 10 and 16."}}},
        {{4096, 0, 12}, QNProcessor::kModalityLUT,
         {{1, "QNProcessor::applyLUT : Wrong bit depth(12) in the modality LUT. Only 8 and 16 are allowed."}}},
    };
    for (const Refusal& r : refusals) {
        Item refused;
        refused.descriptor(r.descriptor).words("US", Ramp(4096, [](int k) { return k; }));
        EXPECT_EQ(QNProcessor::applyLUT(source.get(), &refused.set, r.kind, nullptr), nullptr);
        EXPECT_EQ(lines(), r.lines);
    }
}

TEST_F(LookupTableTest, MalformedItemsAreRefusedWithoutReadingPastTheirData) {
    ImagePtr source = Image16({0, 5, 100}, false);
    struct Case {
        const char* what;
        std::function<void(Item&)> build;
        const char* line;
        int level;
    };
    const Case cases[] = {
        {"no descriptor", [](Item& i) { i.words("US", {1, 2}); },
         "QNProcessor::applyLUT : Caught exception Failed to get (LUT Descriptor) VR from the image..", 2},
        {"descriptor of two words", [](Item& i) { i.descriptor({2, 0}).words("US", {1, 2}); },
         "QNProcessor::applyLUT : Caught exception Failed to get (LUT Descriptor) attribute from the image..", 2},
        {"no data", [](Item& i) { i.descriptor({2, 0, 16}); },
         "QNProcessor::applyLUT : Caught exception Failed to get (LUTData) VR from the image..", 2},
        {"empty data", [](Item& i) { i.descriptor({2, 0, 16}).words("US", {}); },
         "QNProcessor::applyLUT : Caught exception Failed to get(LUT Data) attribute.", 2},
        // Data shorter than the descriptor's count: not applied (it would be read past its end).
        {"16 entries, 8 given", [](Item& i) { i.descriptor({16, 0, 16}).words("OW", Ramp(8, [](int k) { return k; })); },
         "QNProcessor::applyLUTToImage : Invalid Data LUT Data holds 8 entries, its descriptor 16. The LUT is not applied.", 1},
        {"65536 entries, 10 given", [](Item& i) { i.descriptor({0, 0, 16}).words("US", Ramp(10, [](int k) { return k; })); },
         "QNProcessor::applyLUTToImage : Invalid Data LUT Data holds 10 entries, its descriptor 65536. The LUT is not applied.", 1},
        {"8-bit, 6 entries, 4 bytes of OB", [](Item& i) { i.descriptor({6, 0, 8}).bytes("OB", {1, 2, 3, 4}); },
         "QNProcessor::applyLUTToImage : Invalid Data LUT Data holds 4 entries, its descriptor 6. The LUT is not applied.", 1},
        {"8-bit, 6 entries, 2 words of OW", [](Item& i) { i.descriptor({6, 0, 8}).words("OW", {0x0201, 0x0403}); },
         "QNProcessor::applyLUTToImage : Invalid Data LUT Data holds 2 entries, its descriptor 6. The LUT is not applied.", 1},
    };
    for (const Case& c : cases) {
        Item item;
        c.build(item);
        ImagePtr mapped(QNProcessor::applyLUT(source.get(), &item.set, QNProcessor::kModalityLUT, nullptr));
        EXPECT_EQ(mapped, nullptr) << c.what;
        expectOnly(c.level, c.line);
    }

    // The table record on its own: the same rule, and a colour image has no table lookup.
    QNLUTData table;
    table.setNumberOfEntries(4);
    table.setBitsPerEntry(16);
    table.setData(new std::uint16_t[3]{1, 2, 3}, 3);
    EXPECT_EQ(QNProcessor::applyLUTToImage(source.get(), &table), nullptr);
    expectOnly(1, "QNProcessor::applyLUTToImage : Invalid Data LUT Data holds 3 entries, its descriptor 4. The LUT is not applied.");
    table.setNumberOfEntries(3);
    ImagePtr colour(QNProcessor::create(2, 2, RGB_24, false));
    EXPECT_EQ(QNProcessor::applyLUTToImage(colour.get(), &table), nullptr);
    expectOnly(1, "QNProcessor::applyLUTToImage : Unsupported Color Model");
    EXPECT_EQ(QNProcessor::applyLUT(nullptr, nullptr, 1, nullptr), nullptr);
    expectOnly(1, "QNProcessor::applyLUT : Invalid Argument theSource == NULL");
}
