// The VOI step (sequence tables, the sigmoid, the choice between them and a plain window), the modality and
// presentation steps, and lookup tables as real files get them wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rastro/lut/QNModalityLUT.h"
#include "rastro/lut/QNPresentationLUT.h"
#include "rastro/lut/QNValuesOfInterestLUT.h"
#include "rastro/tests/unit/LutTestSupport.h"

namespace {

using namespace lut_test;
using VOILookupTableTest = RecordedLogTest;

// A VOI step over a data set whose VOI LUT Sequence holds the item.
struct VOIOver {
    DICOMDataObject set;
    QNValuesOfInterestLUT voi;
    explicit VOIOver(DICOMDataObject* item) {
        Sequence(set, 0x0028, 0x3010, {item});
        voi.initializeValuesOfInterestLUT(&set);
    }
};

// An 8-bit VOI table of one value everywhere, to tell the sequence's output from the sigmoid's.
DICOMDataObject* Flat(int value) {
    return Item({4096, 0, 8}, "OB", {}, std::vector<std::uint8_t>(4096, static_cast<std::uint8_t>(value)));
}

TEST_F(VOILookupTableTest, SequenceFunctionOrPlainWindowAsTheDataSetAndStateAsk) {
    struct Case {
        const char* name;
        const char* function; // null: no VOI LUT Function
        bool sequence;
        bool plainWindow;
        int expected;         // display value of the stored value at the centre; -1: the step does not apply
    };
    const Case cases[] = {
        {"no VOI data", nullptr, false, false, -1},
        {"lower-case sigmoid alone", "sigmoid", false, false, 127},
        {"LINEAR alone", "LINEAR", false, false, -1},
        {"sequence alone", nullptr, true, false, 77},
        {"sequence alone, plain window forced", nullptr, true, true, -1},
        {"sequence and LINEAR", "LINEAR", true, false, 77},
        {"sequence and LINEAR, plain window forced", "LINEAR", true, true, -1},
        {"sequence and SIGMOID", "SIGMOID", true, false, 77},
        {"sequence and SIGMOID, plain window forced", "SIGMOID", true, true, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject set;
        if (c.function)
            Text(set, 0x0028, 0x1056, "CS", c.function);
        if (c.sequence)
            Sequence(set, 0x0028, 0x3010, {Flat(77)});
        QNValuesOfInterestLUT voi;
        voi.initializeValuesOfInterestLUT(&set);
        auto state = State(400, 2000);
        state->setWindowLevelInsteadOfVOILUT(c.plainWindow);
        ImagePtr image = Row({2000}, MONOCHROME2_16, false, 12);
        std::unique_ptr<QNImage> shown(voi.applyVoiLUT(image.get(), state.get()));
        if (c.expected < 0) {
            EXPECT_FALSE(shown);
            continue;
        }
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->getColorModel(), MONOCHROME2_8);
        EXPECT_EQ(Display(*shown)[0], c.expected);
    }
    expectNone();
}

TEST_F(VOILookupTableTest, SigmoidTableFollowsTheWindowPolarityAndPadding) {
    DICOMDataObject set;
    Text(set, 0x0028, 0x1056, "CS", "SIGMOID");
    QNValuesOfInterestLUT voi;
    voi.initializeValuesOfInterestLUT(&set);
    auto state = State(200, 100);
    ImagePtr image = Row({-2048, 0, 100, 2047}, MONOCHROME2_16, true, 12);
    std::unique_ptr<QNImage> shown(voi.applyVoiLUT(image.get(), state.get()));
    ASSERT_TRUE(shown);
    EXPECT_EQ(voi.getTableSize(), 4096);
    EXPECT_EQ(voi.getLevels()[0], -2048);
    EXPECT_EQ(voi.getLevels()[4096], 2048);
    // 255 / (1 + e^2) = 30.68 at 0, 255 / 2 at the centre.
    EXPECT_EQ(Display(*shown), (std::vector<int>{0, 30, 127, 255}));

    // Inverted on request, and on MONOCHROME1 exactly as on MONOCHROME2; a padding value inside the table
    // gives 0 whatever the polarity.
    state->setInvert(true);
    image->setPixelPaddingValue(-2048);
    shown.reset(voi.applyVoiLUT(image.get(), state.get()));
    EXPECT_EQ(Display(*shown), (std::vector<int>{0, 225, 128, 0}));
    ImagePtr mono1 = Row({-2048, 0, 100, 2047}, MONOCHROME1_16, true, 12);
    shown.reset(voi.applyVoiLUT(mono1.get(), state.get()));
    EXPECT_EQ(Display(*shown), (std::vector<int>{255, 225, 128, 0}));

    // A negative width gives the mirrored curve (255 / (1 + e^-2) = 224.6 at 0); a width of 0 the hardest step.
    struct Case {
        double width;
        std::vector<int> expected;
    };
    for (const Case& c : {Case{-200, {255, 224, 127, 0}}, Case{0, {0, 0, 127, 255}}}) {
        SCOPED_TRACE(c.width);
        auto plain = State(c.width, 100);
        ImagePtr row = Row({-2048, 0, 100, 2047}, MONOCHROME2_16, true, 12);
        shown.reset(voi.applyVoiLUT(row.get(), plain.get()));
        ASSERT_TRUE(shown);
        EXPECT_EQ(Display(*shown), c.expected);
    }
    expectNone();
}

TEST_F(VOILookupTableTest, SequenceTablesIndexAndScaleAsDescribed) {
    struct Case {
        const char* name;
        DICOMDataObject* item;
        int bitsStored;
        std::vector<int> samples;
        std::vector<int> expected;
    };
    std::vector<std::uint16_t> full(4096);
    for (int k = 0; k < 4096; ++k)
        full[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(k * 65535 / 4095);
    const Case cases[] = {
        // First mapped 100, four 8-bit entries: below and at the first the first entry, beyond the last.
        {"below, inside and beyond an 8-bit table", Item({4, 100, 8}, "OB", {}, {10, 20, 30, 40}), 12,
         {50, 100, 102, 103, 500}, {10, 10, 30, 40, 40}},
        // A 16-bit table reaching 65535 on a 12-bit image is brought to 12 bits first.
        {"16-bit table on a 12-bit image", Item({4096, 0, 16}, "OW", full), 12, {0, 1000, 2048, 4095},
         {0, 999 * 255 / 4095, 2047 * 255 / 4095, 255}},
        // The same table on a 16-bit image is scaled by 255 / 65535.
        {"16-bit table on a 16-bit image", Item({4096, 0, 16}, "OW", full), 16, {0, 1000, 2048, 4095},
         {0, 1000 * 65535 / 4095 * 255 / 65535, 2048 * 65535 / 4095 * 255 / 65535, 255}},
        // Entries above the image's largest stored value show as white, never as their low byte.
        {"16-bit entries beyond a 14-bit image", Item({3, 0, 16}, "OW", {8000, 16383, 40000}), 14, {0, 1, 2},
         {8000 * 255 / 16383, 255, 255}},
        // A descriptor of 16 bits whose entries stay within 12 bits: scaled as 14-bit values.
        {"16-bit descriptor, 12-bit entries", Item({2, 0, 16}, "OW", {0, 4095}), 14, {0, 1}, {0, 4095 * 255 / 16383}},
        // 8-bit entries packed two to a word in OW: read as bytes.
        {"8-bit data in OW", Item({4, 0, 8}, "OW", {0x200A, 0x4030}), 12, {0, 1, 2, 3}, {10, 32, 48, 64}},
        // 65536 entries (descriptor 0) over a 16-bit image.
        {"65536 entries", Item({0, 0, 8}, "OB", {}, std::vector<std::uint8_t>(65536, 9)), 16, {0, 65535}, {9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VOIOver step(c.item);
        auto state = State(1, 0);
        ImagePtr image = Row(c.samples, MONOCHROME2_16, false, c.bitsStored);
        std::unique_ptr<QNImage> shown(step.voi.applyVoiLUT(image.get(), state.get()));
        ASSERT_TRUE(shown);
        EXPECT_EQ(Display(*shown), c.expected);
    }
    expectNone();
}

TEST_F(VOILookupTableTest, BadTablesAndIndicesAreNotApplied) {
    struct Case {
        const char* name;
        DICOMDataObject* item;
        int index;
        bool isSigned;
        const char* warning; // null: the table is applied
    };
    const Case cases[] = {
        {"data shorter than the descriptor", Item({4096, 0, 16}, "OW", std::vector<std::uint16_t>(4095, 1)), 0, false,
         "QNValuesOfInterestLUT::applyLUT: Invalid Data LUT Data holds 4095 entries, its descriptor 4096. The LUT is "
         "not applied."},
        {"an index beyond the sequence", Item({2, 0, 8}, "OB", {}, {1, 2}), 1, false,
         "QNValuesOfInterestLUT::applyVoiLUT: Invalid Data VOI LUT index 1, the sequence holds 1 items"},
        {"a descriptor of two words", Item({2, 0}, "OB", {}, {1, 2}), 0, false,
         "QNValuesOfInterestLUT::applyLUT: Invalid Data Failed to get (LUT Descriptor) attribute from the image."},
        {"a signed image with entries above 32767", Item({2, 0xFFFF, 16}, "OW", {40000, 65535}), 0, true, nullptr},
        {"a negative index takes the first item", Item({2, 0, 8}, "OB", {}, {1, 2}), -5, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VOIOver step(c.item);
        auto state = State(1, 0);
        state->setVOILUTIndex(c.index);
        ImagePtr image = Row({-1, 0, 1}, MONOCHROME2_16, c.isSigned, 16);
        std::unique_ptr<QNImage> shown(step.voi.applyVoiLUT(image.get(), state.get()));
        if (c.warning) {
            EXPECT_FALSE(shown);
            expectOnly(QNR_LOG_WARNING, c.warning);
        } else {
            ASSERT_TRUE(shown);
            expectNone();
        }
        if (c.isSigned && shown) {
            // First mapped -1 (signed): -1 takes 40000, 0 and above 65535, both scaled by 255 / 65535.
            EXPECT_EQ(Display(*shown), (std::vector<int>{155, 255, 255}));
        }
    }
}

TEST_F(VOILookupTableTest, AutoInvertWithoutTissueInvertsTheWholeImage) {
    DICOMDataObject set;
    Sequence(set, 0x0028, 0x3010, {Item({3, 0, 8}, "OB", {}, {0, 100, 255})});
    QNValuesOfInterestLUT voi;
    voi.initializeValuesOfInterestLUT(&set);
    auto state = State(1, 0);
    state->setAutoInvert(true);
    ImagePtr image = Row({0, 1, 2}, MONOCHROME2_8, false, 8);
    std::unique_ptr<QNImage> shown(voi.applyVoiLUT(image.get(), state.get()));
    ASSERT_TRUE(shown);
    EXPECT_EQ(Display(*shown), (std::vector<int>{255, 155, 0}));
    EXPECT_FALSE(voi.isAutoInvert());
    lines();

    // With edges, pixels inside the tissue are inverted once more.
    ImagePtr tissue = Row({0, 1, 2}, MONOCHROME2_8, false, 8);
    tissue->setRowwiseEdgeStartPoints(new std::uint16_t[1]{1});
    tissue->setRowwiseEdgeEndPoints(new std::uint16_t[1]{2});
    shown.reset(voi.applyVoiLUT(tissue.get(), state.get()));
    ASSERT_TRUE(shown);
    EXPECT_EQ(Display(*shown), (std::vector<int>{0, 155, 0}));
}

TEST_F(VOILookupTableTest, ModalityTableAppliesWithItsTypeOnly) {
    ImagePtr image = Row({0, 1, 2, 70000 % 65536}, MONOCHROME2_16, false, 14);
    auto state = State(1, 0);
    {
        DICOMDataObject set;
        Sequence(set, 0x0028, 0x3000, {Item({3, 0, 16}, "OW", {100, 40000, 65535}, {}, false)});
        QNModalityLUT modality;
        modality.initializeModalityLUT(&set);
        EXPECT_FALSE(modality.applyModalityLUT(image.get(), state.get())) << "no Modality LUT Type";
    }
    DICOMDataObject set;
    Sequence(set, 0x0028, 0x3000, {Item({3, 0, 16}, "OW", {100, 40000, 65535}, {}, true)});
    QNModalityLUT modality;
    modality.initializeModalityLUT(&set);
    std::unique_ptr<QNImage> mapped(modality.applyModalityLUT(image.get(), state.get()));
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->getBitsStored(), 16);
    EXPECT_EQ(PixelAt<std::uint16_t>(*mapped, 0, 0), 100);
    EXPECT_EQ(PixelAt<std::uint16_t>(*mapped, 1, 0), 40000);
    EXPECT_EQ(PixelAt<std::uint16_t>(*mapped, 3, 0), 65535);

    // 65536 entries (descriptor 0).
    std::vector<std::uint16_t> reversed(65536);
    for (int k = 0; k < 65536; ++k)
        reversed[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(65535 - k);
    DICOMDataObject large;
    Sequence(large, 0x0028, 0x3000, {Item({0, 0, 16}, "OW", reversed, {}, true)});
    QNModalityLUT big;
    big.initializeModalityLUT(&large);
    mapped.reset(big.applyModalityLUT(image.get(), state.get()));
    ASSERT_TRUE(mapped);
    EXPECT_EQ(PixelAt<std::uint16_t>(*mapped, 2, 0), 65533);
    expectNone();
}

TEST_F(VOILookupTableTest, PresentationTableOfTheStateWinsAndLongTablesAreSampledAcrossTheDisplayRange) {
    std::vector<std::uint16_t> identity256(256), ramp4096(4096), ramp65536(65536);
    for (int k = 0; k < 256; ++k)
        identity256[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(k * 16);
    for (int k = 0; k < 4096; ++k)
        ramp4096[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(4095 - k);
    for (int k = 0; k < 65536; ++k)
        ramp65536[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(k);
    ImagePtr display = Row({0, 1, 128, 254, 255}, MONOCHROME2_8, false, 8);

    DICOMDataObject image;
    Sequence(image, 0x2050, 0x0010, {Item({256, 0, 12}, "OW", identity256)});
    QNPresentationLUT presentation;
    presentation.initializePresentationLUT(&image);
    auto state = State(1, 0);
    std::unique_ptr<QNImage> shown(presentation.applyPresentationLUT(display.get(), state.get()));
    ASSERT_TRUE(shown);
    // 256 entries: value v takes entry v, scaled from 12 bits.
    EXPECT_EQ(Display(*shown), (std::vector<int>{0, 16 * 255 / 4095, 2048 * 255 / 4095, 4064 * 255 / 4095,
                                                 4080 * 255 / 4095}));
    expectOnly(QNR_LOG_INFO, "QNPresentationLUT::applyPresentationLUT: Using Presentation LUT from Image");

    // The state's own 4096-entry table wins and is sampled across 0..255 (v takes entry round(v * 4095 / 255)).
    DICOMDataObject stateTable;
    Sequence(stateTable, 0x2050, 0x0010, {Item({4096, 0, 12}, "OW", ramp4096)});
    state->setPresentationLUTItem(&stateTable);
    shown.reset(presentation.applyPresentationLUT(display.get(), state.get()));
    ASSERT_TRUE(shown);
    EXPECT_EQ(Display(*shown), (std::vector<int>{255, (4095 - 16) * 255 / 4095, (4095 - 2056) * 255 / 4095,
                                                 (4095 - 4079) * 255 / 4095, 0}));
    std::vector<LogLine> logged = lines();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].text, "QNPresentationLUT::applyPresentationLUT: Using Presentation LUT from PresentationState");
    EXPECT_EQ(logged[1].text, "QNProcessor::applyLUT : Wrong number of entries in the LUT(4096). Should contain(256) "
                              "entries");

    // 65536 entries (descriptor 0).
    DICOMDataObject large;
    Sequence(large, 0x2050, 0x0010, {Item({0, 0, 16}, "OW", ramp65536)});
    state->setPresentationLUTItem(&large);
    shown.reset(presentation.applyPresentationLUT(display.get(), state.get()));
    ASSERT_TRUE(shown);
    EXPECT_EQ(Display(*shown), (std::vector<int>{0, 1, 128, 254, 255}));

    // Neither the state nor the image has a table.
    QNPresentationLUT none;
    none.initializePresentationLUT(nullptr);
    state->setPresentationLUTItem(nullptr);
    EXPECT_FALSE(none.applyPresentationLUT(display.get(), state.get()));
}

} // namespace
