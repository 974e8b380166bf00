// Window-level tables, their process-wide cache and the window-level processor: the tables of the documented
// windows, the shared and reference-counted nodes, and the processor's grey, colour, grey-to-RGB and
// tissue-only mappings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rastro/lut/QNLUTCache.h"
#include "rastro/lut/QNLUTNode.h"
#include "rastro/lut/QNWLLookupTable.h"
#include "rastro/lut/QNWLProcessor.h"
#include "rastro/tests/unit/LutTestSupport.h"

namespace {

using namespace lut_test;

class WindowLevelTableTest : public RecordedLogTest {
protected:
    void SetUp() override { QNLUTCache::getInstance()->freeWLLookupTableHD(); }
    void TearDown() override { QNLUTCache::getInstance()->freeWLLookupTableHD(); }

    static std::vector<int> Values(const QNWLLookupTable& table) {
        return std::vector<int>(table.getValues(), table.getValues() + table.getSize());
    }
    // The table of a window on an empty image of the model and bits.
    static std::vector<int> TableOf(double width, double centre, QNCOLORMODEL model, bool isSigned, int bitsStored,
                                    bool invert = false, double slope = 1.0, double intercept = 0.0,
                                    int padding = 0) {
        ImagePtr image = Row({0}, model, isSigned, bitsStored);
        image->setPixelPaddingValue(padding);
        auto state = State(width, centre, invert);
        state->setRescaleSlope(slope);
        state->setRescaleIntercept(intercept);
        QNWLLookupTable table;
        EXPECT_TRUE(table.get(image.get(), state.get()));
        return Values(table);
    }
};

TEST_F(WindowLevelTableTest, DocumentedWindowsGiveTheirTables) {
    // Width 1, centre 100: everything up to 100 black, 101 and above white.
    std::vector<int> narrow = TableOf(1, 100, MONOCHROME2_8, false, 8);
    ASSERT_EQ(narrow.size(), 256u);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(narrow[static_cast<std::size_t>(i)], i <= 100 ? 0 : 255) << i;

    // Width 256, centre 128: the identity.
    std::vector<int> identity = TableOf(256, 128, MONOCHROME2_8, false, 8);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(identity[static_cast<std::size_t>(i)], i) << i;

    // MONOCHROME1 with the invert flag clear shows as MONOCHROME2 (the falling ramp inverted), up to
    // truncation; a negative slope gives the inverted table of the positive one, up to truncation.
    const std::vector<int> rising = TableOf(300, 2000, MONOCHROME2_16, false, 12);
    const std::vector<int> mono1 = TableOf(300, 2000, MONOCHROME1_16, false, 12);
    const std::vector<int> negative = TableOf(300, 2000, MONOCHROME2_16, false, 12, false, -1.0);
    for (std::size_t i = 0; i < rising.size(); ++i) {
        EXPECT_NEAR(mono1[i], rising[i], 1) << i;
        EXPECT_NEAR(negative[i], 255 - rising[i], 1) << i;
    }
    EXPECT_EQ(rising[1700], 0);
    EXPECT_EQ(rising[2300], 255);
    expectNone();
}

TEST_F(WindowLevelTableTest, SignedTwelveBitTableSpansItsLevelsAndPaddingIsBlankedOrReported) {
    ImagePtr image = Row({0}, MONOCHROME2_16, true, 12);
    auto state = State(4096, 0);
    QNWLLookupTable table;
    ASSERT_TRUE(table.get(image.get(), state.get()));
    ASSERT_EQ(table.getSize(), 4096);
    EXPECT_EQ(table.getLevels()[0], -2048);
    EXPECT_EQ(table.getLevels()[4095], 2047);
    EXPECT_EQ(table.getLevels()[4096], 2048);
    EXPECT_EQ(table.getKey(), RWCString("4096.000000#0.000000#1.000000#0.000000#0#4#1#12#11#0"));

    // A padding value inside the table blanks its entry; 5000 on a 12-bit image is reported and changes nothing.
    const std::vector<int> plain = TableOf(1000, 2000, MONOCHROME2_16, false, 12);
    const std::vector<int> padded = TableOf(1000, 2000, MONOCHROME2_16, false, 12, false, 1.0, 0.0, 2100);
    EXPECT_EQ(plain[2100], 153);
    EXPECT_EQ(padded[2100], 0);
    EXPECT_EQ(padded[2101], plain[2101]);
    lines();
    EXPECT_EQ(TableOf(1000, 2000, MONOCHROME2_16, false, 12, false, 1.0, 0.0, 5000), plain);
    expectOnly(QNR_LOG_WARNING, "QNWLLookupTable::createLookUpTable: Invalid pixel padding found 5000.");
}

TEST_F(WindowLevelTableTest, RescaleMovesTheWindowIntoStoredValuesAndAZeroSlopeIsRefused) {
    // Slope 2, intercept -1000: modality value 1000 is stored value 1000, the window 1000 +- 200 covers stored
    // values 900 to 1100.
    const std::vector<int> rescaled = TableOf(400, 1000, MONOCHROME2_16, false, 12, false, 2.0, -1000.0);
    EXPECT_EQ(rescaled[899], 0);
    EXPECT_NEAR(rescaled[1000], 127, 1);
    EXPECT_EQ(rescaled[1101], 255);
    lines();
    ImagePtr image = Row({0}, MONOCHROME2_16, false, 12);
    auto state = State(400, 1000);
    state->setRescaleSlope(0.0);
    QNWLLookupTable table;
    EXPECT_EQ(table.get(image.get(), state.get()), nullptr);
    expectOnly(QNR_LOG_ERROR, "QNWLLookupTable::createLookUpTable: Caught exception Invalid rescale slope value..");
}

TEST_F(WindowLevelTableTest, TablesOfOneWindowShareOneCountedNode) {
    QNLUTCache& cache = *QNLUTCache::getInstance();
    ImagePtr first = Row({0}, MONOCHROME2_16, false, 12), second = Row({0}, MONOCHROME2_16, false, 12);
    auto a = State(400, 1000), b = State(800, 1500);
    {
        QNWLLookupTable one, two;
        ASSERT_TRUE(one.get(first.get(), a.get()));
        ASSERT_TRUE(two.get(second.get(), a.get()));
        ASSERT_EQ(one.getCurrentNode(), two.getCurrentNode());
        EXPECT_EQ(one.getCurrentNode()->getCount(), 2);
        EXPECT_EQ(cache.getEntries(), 1);
        // An unchanged window looks nothing up.
        const QNLUTNode* shared = one.getCurrentNode();
        ASSERT_TRUE(one.get(first.get(), a.get()));
        EXPECT_EQ(one.getCurrentNode(), shared);
        EXPECT_EQ(shared->getCount(), 2);

        // Both move on: the shared node reaches 0 and is deleted; B is shared in turn.
        ASSERT_TRUE(one.get(first.get(), b.get()));
        EXPECT_EQ(shared->getCount(), 1);
        ASSERT_TRUE(two.get(second.get(), b.get()));
        EXPECT_EQ(cache.getEntries(), 1);
        EXPECT_EQ(cache.getWLLookupTable(RWCString("400.000000#1000.000000#1.000000#0.000000#0#4#0#12#11#0")),
                  nullptr);

        // A to B and back to A while no one else uses A: A is rebuilt.
        ASSERT_TRUE(one.get(first.get(), a.get()));
        EXPECT_EQ(cache.getEntries(), 2);
        EXPECT_EQ(one.getCurrentNode()->getCount(), 1);
        EXPECT_EQ(two.getCurrentNode()->getCount(), 1);
    }
    // Tables that go leave their nodes at 0 for freeLUTCache.
    EXPECT_EQ(cache.getEntries(), 2);
    QNWLLookupTable holder;
    ASSERT_TRUE(holder.get(first.get(), a.get()));
    QNLUTCache::freeLUTCache();
    EXPECT_EQ(cache.getEntries(), 1);
    EXPECT_EQ(holder.getCurrentNode()->getCount(), 1);
    expectNone();
}

TEST_F(WindowLevelTableTest, DumpListsEveryNode) {
    QNLUTCache& cache = *QNLUTCache::getInstance();
    cache.dumpWLLookupTableHD();
    expectOnly(QNR_LOG_INFO, "Cached window level lookup tables:Count 0");
    ImagePtr image = Row({0}, MONOCHROME2_8, false, 8);
    auto state = State(256, 128);
    QNWLLookupTable table;
    ASSERT_TRUE(table.get(image.get(), state.get()));
    cache.dumpWLLookupTableHD();
    expectOnly(QNR_LOG_INFO, "Cached window level lookup tables:Count 1\n00. Key = "
                             "256.000000#128.000000#1.000000#0.000000#0#2#0#8#7#0 Table Size = 256 Count = 1");
}

TEST_F(WindowLevelTableTest, ProcessorMapsGreyColourAndGreyToRgbInOnePass) {
    QNWLProcessor processor;
    auto state = State(1000, 2000);
    // 14-bit samples, one beyond the stored range (passes through and saturates) and 0.
    ImagePtr grey = Row({0, 1500, 2000, 2499, 16383, 20000}, MONOCHROME2_16, false, 14);
    std::unique_ptr<QNImage> shown(processor.apply(grey.get(), state.get()));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->getColorModel(), MONOCHROME2_8);
    EXPECT_EQ(shown->getBitsStored(), 8);
    const std::vector<int> values(processor.getLookupTable().getValues(),
                                  processor.getLookupTable().getValues() + 16384);
    EXPECT_EQ(Display(*shown), (std::vector<int>{0, values[1500], values[2000], values[2499], 255, 255}));

    // Signed samples index the table from -2^13.
    ImagePtr signedGrey = Row({-8192, -1, 0, 8191}, MONOCHROME2_16, true, 14);
    auto around = State(2, 0);
    shown.reset(processor.apply(signedGrey.get(), around.get()));
    ASSERT_TRUE(shown);
    EXPECT_EQ(Display(*shown), (std::vector<int>{0, 0, 255, 255}));

    // Colour: each channel through the same table.
    ImagePtr colour = MakeImage<std::uint8_t>(2, 1, RGB_24, false, [](int, int) { return 0; });
    auto* bytes = static_cast<std::uint8_t*>(colour->getData());
    const std::uint8_t rgb[6] = {0, 100, 200, 255, 128, 127};
    std::memcpy(bytes, rgb, 6);
    colour->setBitsStored(8);
    colour->setHighBit(7);
    auto half = State(128, 128);
    shown.reset(processor.apply(colour.get(), half.get()));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->getColorModel(), RGB_24);
    const std::vector<int>& table = std::vector<int>(processor.getLookupTable().getValues(),
                                                     processor.getLookupTable().getValues() + 256);
    const auto* out = static_cast<const std::uint8_t*>(shown->getData());
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(out[k], table[rgb[k]]) << k;

    // Grey to RGB on request.
    state->setColorMapping(true);
    shown.reset(processor.apply(grey.get(), state.get()));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->getColorModel(), RGB_24);
    const auto* triple = static_cast<const std::uint8_t*>(shown->getData());
    EXPECT_EQ(triple[3], values[1500]);
    EXPECT_EQ(triple[4], values[1500]);
    EXPECT_EQ(triple[5], values[1500]);
    // The index clamps to the table: 20000 takes the last entry.
    EXPECT_EQ(triple[15], values[16383]);
    expectNone();
}

TEST_F(WindowLevelTableTest, AutoInvertTurnsTheTissueOverOrTheWholeImageWithoutTissue) {
    QNWLProcessor processor;
    auto state = State(256, 128);
    state->setAutoInvert(true);
    // Two rows; tissue from column 1 to 2 in the first, none (start not before end) in the second.
    ImagePtr image = MakeImage<std::uint8_t>(4, 2, MONOCHROME2_8, false, [](int x, int) { return 10 * x; });
    image->setBitsStored(8);
    image->setHighBit(7);
    image->setRowwiseEdgeStartPoints(new std::uint16_t[2]{1, 3});
    image->setRowwiseEdgeEndPoints(new std::uint16_t[2]{2, 3});
    std::unique_ptr<QNImage> shown(processor.apply(image.get(), state.get()));
    ASSERT_TRUE(shown);
    EXPECT_EQ(PixelAt<std::uint8_t>(*shown, 0, 0), 0);
    EXPECT_EQ(PixelAt<std::uint8_t>(*shown, 1, 0), 245);
    EXPECT_EQ(PixelAt<std::uint8_t>(*shown, 2, 0), 235);
    EXPECT_EQ(PixelAt<std::uint8_t>(*shown, 3, 0), 30);
    EXPECT_EQ(PixelAt<std::uint8_t>(*shown, 3, 1), 30);
    expectNone();

    // No edges and none to be found (no data set): the whole image is inverted.
    ImagePtr bare = Row({0, 10, 255}, MONOCHROME2_8, false, 8);
    shown.reset(processor.apply(bare.get(), state.get()));
    ASSERT_TRUE(shown);
    EXPECT_EQ(Display(*shown), (std::vector<int>{255, 245, 0}));
}

} // namespace
