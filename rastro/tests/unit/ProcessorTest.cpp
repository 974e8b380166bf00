// The imaging facade: allocation and its limits, copies and fills, turns, mirrors, zooms, filters and the
// segmentation steps, each against plain reference loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "pixkern/Pixkern.h"
#include "rastro/base/QNException.h"
#include "rastro/tests/unit/RastroTestSupport.h"

namespace {

using ProcessorTest = RecordedLogTest;

// Every pixel of an 8-bit or 16-bit grey image as (x, y) -> value, for comparisons.
int Grey(const QNImage& image, int x, int y) {
    // Picks the sample type from the pixel size and the signed flag, so the same stored bits
    // compare as the number the image claims to hold. Whatever is not one byte per pixel is read
    // as 16 bits, so colour images must be read with PixelAt instead.
    if (image.getBytesPerPixel() == 1)
        return image.isSigned() ? PixelAt<std::int8_t>(image, x, y) : PixelAt<std::uint8_t>(image, x, y);
    return image.isSigned() ? PixelAt<std::int16_t>(image, x, y) : PixelAt<std::uint16_t>(image, x, y);
}

// The size assertions come first because a wrong size would send the loop outside the image. A
// fatal assertion leaves just this helper, so the calling test carries on after it.
void ExpectPixels(const QNImage& image, int width, int height, const std::function<int(int, int)>& expected,
                  const char* what) {
    ASSERT_EQ(image.getWidth(), width) << what;
    ASSERT_EQ(image.getHeight(), height) << what;
    // The counter goes up on a mismatch alone, since it stands to the right of the comparison. The
    // sixth and later ones stay silent, which keeps a wholly wrong image from flooding the output;
    // the first five have already failed the test.
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (Grey(image, x, y) != expected(x, y) && ++mismatches <= 5)
                ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << Grey(image, x, y) << ", expected "
                              << expected(x, y);
}

// The ramp rises by 37 per column and 11 per row and wraps at 256. At 6 x 5 it peaks at 229
// without wrapping, while at 8 columns it drops sharply: pixel (7, 0) is 259 % 256 = 3.
ImagePtr Ramp8(int width, int height) {
    return MakeImage<std::uint8_t>(width, height, MONOCHROME2_8, false, [](int x, int y) { return (37 * x + 11 * y) % 256; });
}

} // namespace

TEST_F(ProcessorTest, CreateAllocatesAlignedImagesAndRefusesWhatItCannotHold) {
    // Five 16-bit samples fill just 10 bytes, so a step that divides by 32 proves that rows are
    // padded. Code that walks the rows must therefore use the step and not the width.
    ImagePtr image(QNProcessor::create(5, 3, MONOCHROME1_16, true));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 5);
    EXPECT_EQ(image->getHeight(), 3);
    EXPECT_EQ(image->getColorModel(), MONOCHROME1_16);
    EXPECT_TRUE(image->isSigned());
    EXPECT_TRUE(image->ownsData());
    EXPECT_EQ(image->getStepBytes() % 32, 0);
    // The pixel step is the byte step divided by the two bytes of a 16-bit sample, padding
    // included, so it is larger than the width here.
    EXPECT_EQ(image->getStepPixelCount(), static_cast<unsigned>(image->getStepBytes() / 2));
    expectNone();

    struct Refusal {
        int width, height;
        QNCOLORMODEL model;
        const char* bytes;
    };
    // Byte counts are 64-bit products: 65535 x 65535 x 3 is reported whole, never wrapped, and nothing of
    // it is allocated (it passes the allocation limit).
    const Refusal refusals[] = {
        {65535, 65535, RGB_24, "12884508675"}, {46341, 46341, MONOCHROME2_8, "2147488281"},
        {0, 5, MONOCHROME2_8, "0"},            {-3, 2, MONOCHROME2_8, "-6"},
        {4, 4, PALETTE_COLOR, "0"},
    };
    for (const Refusal& r : refusals) {
        // The byte count is part of the text, so comparing the whole message also checks the
        // arithmetic that led to the refusal.
        const std::string message =
            std::string("QNProcessor::Create Error while doing IPP operation(ippiMalloc(") + r.bytes + "bytes))";
        try {
            ImagePtr refused(QNProcessor::create(r.width, r.height, r.model, false));
            ADD_FAILURE() << "no exception for " << r.bytes;
        } catch (const QNException& e) {
            EXPECT_EQ(std::string(e.why()), message);
        }
        // A refusal is reported twice: the exception reaches the caller and the same text is
        // logged at level 2. The check sits inside the loop so that a line left over from one
        // refusal cannot pass for the next.
        expectOnly(2, "QNProcessor::create : Caught exception " + message + ".");
    }
}

TEST_F(ProcessorTest, CloneAndCopiesMoveEveryRowAcrossDifferentSteps) {
    // Negative samples down to -600 in a signed image show a lost sign at once. The bit depths set
    // next differ from one another, so the clone cannot pass by filling all three from one value.
    ImagePtr source = MakeImage<std::int16_t>(7, 4, MONOCHROME2_16, true, [](int x, int y) { return -100 * x + y; });
    source->setBitsAllocated(16);
    source->setBitsStored(12);
    source->setHighBit(11);
    ImagePtr copy(QNProcessor::clone(source.get()));
    ExpectPixels(*copy, 7, 4, [](int x, int y) { return -100 * x + y; }, "clone");
    EXPECT_TRUE(copy->isSigned());
    EXPECT_EQ(copy->getBitsStored(), 12);
    EXPECT_EQ(copy->getHighBit(), 11);
    EXPECT_EQ(copy->getBitsAllocated(), 16);
    // The clone must have its own buffer; sharing the source's would let a later in-place
    // operation on one image change the other.
    EXPECT_NE(copy->getData(), source->getData());

    // Packed rows in and out (a caller with tight rows passes width x bytes per pixel).
    std::vector<std::uint8_t> packed(3 * 5 * 2);
    // The bytes count 0 to 29, so row 0 holds 0 to 14 and row 1 holds 15 to 29. A copy that took
    // the image's padded step for the caller's step would put row 1 in the wrong place.
    for (size_t i = 0; i < packed.size(); ++i)
        packed[i] = static_cast<std::uint8_t>(i);
    ImagePtr colour(QNProcessor::create(5, 2, RGB_24, false));
    ASSERT_TRUE(QNProcessor::copy1(colour.get(), packed.data(), 15));
    // The column index counts samples, not pixels: 14 is the last channel of the fifth pixel, and
    // in row 1 it holds 15 + 14 = 29.
    EXPECT_EQ(PixelAt<std::uint8_t>(*colour, 14, 1), 29);
    std::vector<std::uint8_t> out(packed.size(), 0);
    ASSERT_TRUE(QNProcessor::copy2(colour.get(), out.data(), 15));
    EXPECT_EQ(out, packed);
    expectNone();

    // An image with the palette model is turned down with false and no log line, unlike a null
    // argument, which is logged at level 1. A caller that needs to know has to look at the return
    // value.
    QNImage palette;
    palette.setColorModel(PALETTE_COLOR);
    EXPECT_FALSE(QNProcessor::copy1(&palette, packed.data(), 15));
    EXPECT_FALSE(QNProcessor::copy2(&palette, out.data(), 15));
    expectNone();
    EXPECT_EQ(QNProcessor::clone(nullptr), nullptr);
    expectOnly(1, "QNProcessor::clone : Invalid Argument theSource == NULL");
    EXPECT_FALSE(QNProcessor::copy1(colour.get(), nullptr, 15));
    expectOnly(1, "QNProcessor::copy1 : Invalid Argument theData == NULL");
    // A step shorter than a row is the primitive's refusal: logged, false.
    EXPECT_FALSE(QNProcessor::copy1(colour.get(), packed.data(), 4));
    // The primitive's failure is caught inside copy1, logged at level 2 and turned into false. The
    // null arguments above are caught by a check beforehand, hence their level 1 and different
    // wording.
    expectOnly(2, "QNProcessor::copy1 : Caught exception QNProcessor::Copy1 Error while doing IPP operation(ippiCopy).");
}

TEST_F(ProcessorTest, SetAndSetOutsideFillTheRightPixels) {
    struct Case {
        int x, y, w, h;
    };
    // The rectangle stays untouched and everything around it is filled. For (-2, -1, 4, 3) the
    // part inside the image is columns 0 to 1 and rows 0 to 1, so those four pixels keep 7 and the
    // other 44 become 60000.
    const Case cases[] = {
        {2, 1, 3, 2},    // inside
        {-2, -1, 4, 3},  // partly outside: cut
        {5, 3, 10, 10},  // running off the right and bottom
        {3, 2, -4, 2},   // negative width: 0, everything is filled
        {20, 20, 2, 2},  // wholly outside
        {0, 0, 8, 6},    // the whole image: nothing is filled
    };
    for (const Case& c : cases) {
        // A new image is made for each case because setOutside works in place; a reused one would
        // still carry the earlier fill. The fill value 60000 also needs the unsigned 16-bit type,
        // as it is beyond the signed range.
        ImagePtr image = MakeImage<std::uint16_t>(8, 6, MONOCHROME2_16, false, [](int, int) { return 7; });
        ASSERT_TRUE(QNProcessor::setOutside(image.get(), c.x, c.y, c.w, c.h, 60000));
        ExpectPixels(*image, 8, 6, [&](int x, int y) {
            // Raising a negative size to 0 makes the range empty, so for (3, 2, -4, 2) no pixel
            // counts as inside and the whole image is expected to be filled.
            const bool inside = x >= c.x && x < c.x + std::max(c.w, 0) && y >= c.y && y < c.y + std::max(c.h, 0);
            return inside ? 7 : 60000;
        }, "setOutside");
    }
    ImagePtr colour(QNProcessor::create(3, 2, RGB_24, false));
    ASSERT_TRUE(QNProcessor::set(colour.get(), 9));
    // Nine samples make up a row of three colour pixels, so this checks that the one value goes
    // into all three channels, and in the last row too.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(PixelAt<std::uint8_t>(*colour, i, 1), 9);
    // With the data pointer cleared the image still has its size and model, so the fill gets as
    // far as the primitive and fails there. The result is a level 2 line and false, not an
    // exception.
    colour->setData(nullptr, false);
    EXPECT_FALSE(QNProcessor::set(colour.get(), 1));
    expectOnly(2, "QNProcessor::set : Caught exception QNProcessor::Set Error while doing IPP operation(ippiSet).");
}

TEST_F(ProcessorTest, ChannelSwapOnlyOnColourImages) {
    // The image is filled as six samples across, then its width is set to 2, because six samples
    // are two pixels of three channels. Without that the swap would run over six pixels instead of
    // the two that were filled.
    ImagePtr colour = MakeImage<std::uint8_t>(6, 1, RGB_24, false, [](int x, int) { return x + 1; });
    colour->setWidth(2);
    ASSERT_TRUE(QNProcessor::RGBToBGR(colour.get()));
    const int expected[] = {3, 2, 1, 6, 5, 4};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(PixelAt<std::uint8_t>(*colour, i, 0), expected[i]);
    // A grey image and a null pointer both answer false without a log line, as expectNone confirms
    // afterwards.
    EXPECT_FALSE(QNProcessor::RGBToBGR(Ramp8(2, 2).get()));
    EXPECT_FALSE(QNProcessor::RGBToBGR(nullptr));
    expectNone();
}

TEST_F(ProcessorTest, TurnsAreExactClockwiseQuarters) {
    struct Case {
        QNCOLORMODEL model;
        bool isSigned;
    };
    for (const Case& c : {Case{MONOCHROME2_8, false}, Case{MONOCHROME1_16, true}}) {
        // The values run from -20 to 22, so the signed 16-bit case turns negative samples as well.
        // The 8-bit case adds 20 to stay at 0 or above, and the offset below puts the same 20 into
        // the expected values.
        auto value = [](int x, int y) { return 10 * x + y - 20; };
        ImagePtr source = c.model == MONOCHROME2_8 ? MakeImage<std::uint8_t>(5, 3, c.model, false, [&](int x, int y) { return value(x, y) + 20; })
                                                   : MakeImage<std::int16_t>(5, 3, c.model, true, value);
        const int offset = c.model == MONOCHROME2_8 ? 20 : 0;
        // Seven bits is an unusual depth for either model, so finding it in the turned image shows
        // that it was taken over from the source.
        source->setBitsStored(7);
        ImagePtr quarter(QNProcessor::rotate(source.get(), 90));
        // The sides swap, 5 x 3 becoming 3 x 5, and output (x, y) comes from source (y, 2 - x).
        // The output's top-left pixel is thus the source's bottom-left one, (0, 2).
        ExpectPixels(*quarter, 3, 5, [&](int x, int y) { return value(y, 3 - 1 - x) + offset; }, "90");
        EXPECT_EQ(quarter->getBitsStored(), 7);
        EXPECT_EQ(quarter->isSigned(), c.isSigned);
        ImagePtr half(QNProcessor::rotate(source.get(), 180));
        ExpectPixels(*half, 5, 3, [&](int x, int y) { return value(5 - 1 - x, 3 - 1 - y) + offset; }, "180");
        ImagePtr threeQuarters(QNProcessor::rotate(source.get(), 270));
        // This is the opposite turn: output (0, 0) comes from source (4, 0), the top-right corner.
        // Mixing up 90 and 270 would give the right size but fail here.
        ExpectPixels(*threeQuarters, 3, 5, [&](int x, int y) { return value(5 - 1 - y, x) + offset; }, "270");
        // Angles outside the three quarter turns answer null without logging, and that includes 0,
        // which does not return a copy. A caller has to go on with its own source image in that
        // case.
        EXPECT_EQ(QNProcessor::rotate(source.get(), 45), nullptr);
        EXPECT_EQ(QNProcessor::rotate(source.get(), 0), nullptr);
    }
    ImagePtr colour = MakeImage<std::uint8_t>(6, 1, RGB_24, false, [](int x, int) { return x; });
    colour->setWidth(2);
    ImagePtr turned(QNProcessor::rotate(colour.get(), 90));
    ASSERT_EQ(turned->getWidth(), 1);
    // Two pixels side by side hold samples 0 to 2 and 3 to 5. After the turn the second begins row
    // 1, so its first sample is 3; turning single samples instead of whole pixels would break the
    // channel order.
    EXPECT_EQ(PixelAt<std::uint8_t>(*turned, 0, 1), 3); // the second pixel moved below the first
    expectNone();
}

TEST_F(ProcessorTest, MirrorLeavesTheSourceAndAnswersTheMirroredCopy) {
    // The values lie between 40000 and 42003, above the signed 16-bit range, and no two pixels are
    // equal, so a swapped pair cannot go unnoticed.
    auto value = [](int x, int y) { return 1000 * y + x + 40000; };
    ImagePtr source = MakeImage<std::uint16_t>(4, 3, MONOCHROME2_16, false, value);
    struct Case {
        int kind;
        std::function<int(int, int)> expected;
    };
    // Kind 1 reverses the order of the rows, 2 reverses the columns, and 3 does both, which equals
    // a half turn.
    const Case cases[] = {
        {1, [&](int x, int y) { return value(x, 2 - y); }},
        {2, [&](int x, int y) { return value(3 - x, y); }},
        {3, [&](int x, int y) { return value(3 - x, 2 - y); }},
    };
    for (const Case& c : cases) {
        ImagePtr mirrored(QNProcessor::mirror(source.get(), c.kind));
        ExpectPixels(*mirrored, 4, 3, c.expected, "mirror");
        // The source is compared again after each kind, since the next case starts from the same
        // image and an in-place mirror would spoil it.
        ExpectPixels(*source, 4, 3, value, "source after mirror");
    }
    // Kinds just outside 1 to 3 answer null and log nothing, the same convention as for an angle
    // that rotate does not handle.
    EXPECT_EQ(QNProcessor::mirror(source.get(), 4), nullptr);
    EXPECT_EQ(QNProcessor::mirror(source.get(), 0), nullptr);
    expectNone();
}

TEST_F(ProcessorTest, ZoomAndPanPlaceTheSourceCornerAndBlankTheRest) {
    // Source 4 x 4, nearest samples, scale 2, pan (3, 2): the top-left corner lands at (3, H - 8 - 2).
    auto value = [](int x, int y) { return 10 * x + y + 1; };
    ImagePtr source = MakeImage<std::uint8_t>(4, 4, MONOCHROME2_8, false, value);
    for (int outWidth : {20, 21}) { // an odd width: the centre uses exact halves
        const int outHeight = 16;
        ImagePtr zoomed(QNProcessor::resizeAndShiftImage(source.get(), 2.0, 3, 2, outWidth, outHeight, PIX_INTER_NN));
        // The vertical pan is counted upwards from the bottom edge: 16 - 8 - 2 = 6 is the first
        // picture row. Output pixel (5, 9) then comes from source (1, 1), which is 12.
        const int top = outHeight - 8 - 2;
        ExpectPixels(*zoomed, outWidth, outHeight, [&](int x, int y) {
            const bool inside = x >= 3 && x < 11 && y >= top && y < top + 8;
            return inside ? value((x - 3) / 2, (y - top) / 2) : 0;
        }, "zoom 2");
    }
    expectNone();

    // Super-sampling stays below a scale of 1 and gives way to linear above it.
    ImagePtr half(QNProcessor::resizeAndShiftImage(source.get(), 0.5, 0, 0, 2, 2, PIX_INTER_SUPER));
    // Each output pixel is the rounded mean of a 2 x 2 block. For the first one the samples are 1,
    // 11, 2 and 12, their sum is 26, and (26 + 2) / 4 gives 7, that is 6.5 rounded up.
    ExpectPixels(*half, 2, 2, [&](int x, int y) {
        int sum = 0;
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                sum += value(2 * x + i, 2 * y + j);
        return (sum + 2) / 4;
    }, "super-sampled half");
    expectNone();
    ImagePtr doubled(QNProcessor::resizeAndShiftImage(source.get(), 2.0, 0, 0, 8, 8, PIX_INTER_SUPER));
    // The change of interpolation is a notice at level 0, not an error, and the image is still
    // produced.
    expectOnly(0, "QNProcessor::resizeAndShiftImage ScaleFactor is greater than 1 (2.000000). Applying Linear "
                  "interpolation for the best image display.");
    // Output column 1 falls halfway between source columns 0 and 1, whose samples are 1 and 11, so
    // linear gives 6. A nearest-sample result would be one of the two samples instead.
    EXPECT_EQ(Grey(*doubled, 1, 0), (value(0, 0) + value(1, 0) + 1) / 2) << "linear between the first two samples";

    // The primitive's refusal carries its status text.
    const std::string text = std::string("QNProcessor::ResizeAndShift ") + ippGetStatusString(PIX_ERR_INTERPOLATION);
    try {
        ImagePtr refused(QNProcessor::resizeAndShiftImage(source.get(), 2.0, 0, 0, 8, 8, 3));
        ADD_FAILURE() << "no exception";
    } catch (const QNException& e) {
        EXPECT_EQ(std::string(e.why()), text);
    }
    expectOnly(2, "QNProcessor::resizeAndShiftImage : Caught exception " + text + ".");
}

TEST_F(ProcessorTest, MagnifierZoomsAboutTheCentreOfItsWindow) {
    auto value = [](int x, int y) { return 10 * x + y + 1; };
    ImagePtr source = MakeImage<std::uint8_t>(10, 10, MONOCHROME2_8, false, value);
    // Window 8 x 8 at (1, 1): centre (5, 5) lands at the output's centre (4, 4).
    ImagePtr glass(QNProcessor::resizeImage(source.get(), 2.0, 1, 1, 8, 8, PIX_INTER_NN));
    // Adding 8 before the division and taking 4 off after it makes the halving round down for
    // negative offsets too. At x = 3 the offset is -1: (-1 + 8) / 2 - 4 = -1 picks column 4, where
    // plain -1 / 2 would give 0 and pick column 5.
    ExpectPixels(*glass, 8, 8, [&](int x, int y) { return value(5 + (x - 4 + 8) / 2 - 4, 5 + (y - 4 + 8) / 2 - 4); },
                 "magnifier");
    // A window far to the left: the centre is clamped to column 0, the part left of it is blank.
    ImagePtr edge(QNProcessor::resizeImage(source.get(), 2.0, -20, 1, 8, 8, PIX_INTER_NN));
    // The window's centre would be column -20 + 4 = -16 and is clamped to 0, which lands at output
    // column 4. Columns 4 and 5 show source column 0, 6 and 7 show column 1; vertically the centre
    // is still row 5.
    ExpectPixels(*edge, 8, 8, [&](int x, int y) { return x < 4 ? 0 : value((x - 4) / 2, 5 + (y - 4 + 8) / 2 - 4); },
                 "magnifier at the edge");
    expectNone();
}

TEST_F(ProcessorTest, SquarePixelFitCentresTheImageOnItsBackground) {
    struct Case {
        QNCOLORMODEL model;
        int background;
    };
    // In MONOCHROME1 the low values are the bright ones, so a dark background takes the image's
    // maximum, 200. In MONOCHROME2 it is 0 and not the image's minimum of 10.
    for (const Case& c : {Case{MONOCHROME1_8, 200}, Case{MONOCHROME2_8, 0}}) {
        // A constant picture keeps its value under linear interpolation, so this test checks
        // placement and background alone.
        ImagePtr source = MakeImage<std::uint8_t>(4, 2, c.model, false, [](int, int) { return 50; });
        source->setMinMaxPixelValues(10, 200);
        source->setBitsStored(8);
        ImagePtr fitted(QNProcessor::resizeSqrPixelImage(source.get(), 8, 8, PIX_INTER_LINEAR));
        ASSERT_NE(fitted, nullptr);
        // Scale 2: the image covers rows 2 to 5, the rest is the background.
        ExpectPixels(*fitted, 8, 8, [&](int, int y) { return y >= 2 && y < 6 ? 50 : c.background; }, "fit");
        EXPECT_EQ(fitted->getBitsStored(), 8);
    }
    expectNone();
    ImagePtr source = Ramp8(4, 2);
    // The same unsupported interpolation that makes resizeAndShiftImage throw is answered here
    // with null and a level 2 line, so callers of the two need different error handling.
    EXPECT_EQ(QNProcessor::resizeSqrPixelImage(source.get(), 8, 8, 3), nullptr);
    expectOnly(2, "QNProcessor::resizeSqrPixelImage: Caught exception Failed to get the external buffer size. "
                  "(ippiResizeSqrPixelGetBufSize).");
}

TEST_F(ProcessorTest, FiltersWorkOverAReplicatedBorder) {
    const int w = 6, h = 5;
    ImagePtr source = Ramp8(w, h);
    source->setHighBit(7);
    // Clamping the coordinates is the replicated border: a position outside the image reads the
    // nearest edge pixel. The expected results of the border, sharpen, median and dilation checks
    // below are built on it.
    auto at = [&](int x, int y) { return Grey(*source, std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1)); };

    const int sharpen[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
    ImagePtr sharpened(QNProcessor::filter(source.get(), sharpen, 3, 3, 1, 1));
    // The corners reach both ends of the clamp. At (0, 0) the sum is 5 x 0 - 0 - 37 - 0 - 11 =
    // -48, which becomes 0; at (5, 4) it is 1145 - 868 = 277, which becomes 255. Inside the ramp
    // the kernel returns the sample itself.
    ExpectPixels(*sharpened, w, h, [&](int x, int y) {
        const int v = 5 * at(x, y) - at(x - 1, y) - at(x + 1, y) - at(x, y - 1) - at(x, y + 1);
        return std::clamp(v, 0, 255);
    }, "sharpen");
    EXPECT_EQ(sharpened->getHighBit(), 7);

    ImagePtr bordered(QNProcessor::getCopyReplicateBorderAppliedImage(source.get(), 3, 5));
    // The arguments are rows, then columns: a 3 x 5 kernel adds one row above and below and two
    // columns on either side, so 6 x 5 grows to 10 x 7 and source (0, 0) sits at (2, 1).
    ExpectPixels(*bordered, w + 4, h + 2, [&](int x, int y) { return at(x - 2, y - 1); }, "border");

    ImagePtr median(QNProcessor::getFilterMedianAppliedImage(source.get(), 3, 3));
    ExpectPixels(*median, w, h, [&](int x, int y) {
        std::vector<int> window;
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i)
                window.push_back(at(x + i, y + j));
        // With nine samples the median is the fifth smallest, index 4. nth_element puts it in
        // place without sorting the rest.
        std::nth_element(window.begin(), window.begin() + 4, window.end());
        return window[4];
    }, "median 3 x 3");

    ImagePtr dilated(QNProcessor::getDilateAppliedImage(source.get(), 3, 5));
    // The kernel is deliberately not square: one row up and down, two columns left and right.
    // Swapping rows and columns inside the dilation would give a different maximum.
    ExpectPixels(*dilated, w, h, [&](int x, int y) {
        int maximum = 0;
        for (int j = -1; j <= 1; ++j)
            for (int i = -2; i <= 2; ++i)
                maximum = std::max(maximum, at(x + i, y + j));
        return maximum;
    }, "dilate 3 x 5");

    // Samples down to -900 pass through the identity kernel unchanged, which shows that signed
    // 16-bit images are not clamped to the 8-bit range.
    ImagePtr wide = MakeImage<std::int16_t>(4, 3, MONOCHROME2_16, true, [](int x, int y) { return -300 * x + y; });
    const int identity[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    ImagePtr same(QNProcessor::filter(wide.get(), identity, 3, 3, 1, 1));
    ExpectPixels(*same, 4, 3, [](int x, int y) { return -300 * x + y; }, "16-bit identity");
    expectNone();
}

TEST_F(ProcessorTest, FilterArgumentFaultsAnswerNull) {
    ImagePtr source = Ramp8(6, 5);
    const int kernel[9] = {};
    struct Fault {
        std::function<QNImage*()> call;
        const char* line;
    };
    // Each entry has its own log line. The ones from filter carry the name sharpenImage. A kernel
    // size of 0 is even as well but gets the "<= 0" line, so the sign is tested before the
    // oddness. Anchor 2 lies within a 3-wide kernel and is still refused.
    const Fault faults[] = {
        {[&] { return QNProcessor::filter(nullptr, kernel, 3, 3, 1, 1); }, "QNProcessor::sharpenImage : Invalid Argument theSource == NULL"},
        {[&] { return QNProcessor::filter(source.get(), nullptr, 3, 3, 1, 1); }, "QNProcessor::sharpenImage : Invalid Argument theKernel == NULL"},
        {[&] { return QNProcessor::filter(source.get(), kernel, 3, 3, 2, 1); },
         "QNProcessor::sharpenImage : Invalid Argument kernel 3 x 3 with anchor (2, 1)"},
        {[&] { return QNProcessor::getCopyReplicateBorderAppliedImage(source.get(), 0, 3); },
         "QNProcessor::getCopyReplicateBorderAppliedImage: Invalid Argument theKernelRows <= 0"},
        {[&] { return QNProcessor::getCopyReplicateBorderAppliedImage(source.get(), 4, 3); },
         "QNProcessor::getCopyReplicateBorderAppliedImage: Invalid Argument theKernelRows must be odd value"},
        {[&] { return QNProcessor::getCopyReplicateBorderAppliedImage(source.get(), 3, -1); },
         "QNProcessor::getCopyReplicateBorderAppliedImage: Invalid Argument theKernelCols <= 0"},
        {[&] { return QNProcessor::getCopyReplicateBorderAppliedImage(source.get(), 3, 2); },
         "QNProcessor::getCopyReplicateBorderAppliedImage: Invalid Argument theKernelCols must be odd value"},
        {[&] { return QNProcessor::getDilateAppliedImage(source.get(), 0, 3); },
         "QNProcessor::getDilateAppliedImage: Invalid Argument theKernelRows <= 0"},
        {[&] { return QNProcessor::getDilateAppliedImage(source.get(), 2, 3); },
         "QNProcessor::getDilateAppliedImage: Invalid Argument theKernelRows must be odd value"},
        {[&] { return QNProcessor::getDilateAppliedImage(source.get(), 3, 0); },
         "QNProcessor::getDilateAppliedImage: Invalid Argument theKernelCols <= 0"},
        {[&] { return QNProcessor::getDilateAppliedImage(source.get(), 3, 4); },
         "QNProcessor::getDilateAppliedImage: Invalid Argument theKernelCols must be odd value"},
    };
    // The log is checked after each call, so every fault has to produce exactly its own line at
    // level 1 and no second one.
    for (const Fault& f : faults) {
        EXPECT_EQ(f.call(), nullptr) << f.line;
        expectOnly(1, f.line);
    }
    // An even median mask cannot be bordered.
    EXPECT_EQ(QNProcessor::getFilterMedianAppliedImage(source.get(), 4, 3), nullptr);
    // The even first argument is reported as theKernelCols, so the median takes width before
    // height, the reverse of the dilation. The border logs its reason first, then the median adds
    // that it got no border image.
    const std::vector<LogLine> expected = {
        {1, "QNProcessor::getCopyReplicateBorderAppliedImage: Invalid Argument theKernelCols must be odd value"},
        {1, "QNProcessor::getFilterMedianAppliedImage: Failed to create the border image."}};
    EXPECT_EQ(lines(), expected);

    // 8-bit operations on a 16-bit image: the border answers null, the median and the dilation pass the
    // failure on.
    ImagePtr wide(QNProcessor::create(4, 4, MONOCHROME2_16, false));
    EXPECT_EQ(QNProcessor::getCopyReplicateBorderAppliedImage(wide.get(), 3, 3), nullptr);
    expectOnly(2, "QNProcessor::getCopyReplicateBorderAppliedImage: Caught exception Unsupported Color Model.");
    // A single line under the median's own name shows that the wrong model is not found by way of
    // the border image, whose null answer would leave the two-line trace seen above.
    EXPECT_THROW(QNProcessor::getFilterMedianAppliedImage(wide.get(), 3, 3), QNException);
    expectOnly(2, "QNProcessor::getFilterMedianAppliedImage: Caught exception Unsupported Color Model.");
    EXPECT_THROW(QNProcessor::getDilateAppliedImage(wide.get(), 3, 3), QNException);
    expectOnly(2, "QNProcessor::getDilateAppliedImage: Caught exception Unsupported Color Model.");
    EXPECT_THROW(QNProcessor::getOtsuThreshold(wide.get()), QNException);
    expectOnly(2, "QNProcessor::getOtsuThreshold : Caught exception Unsupported Color Model.");
}

TEST_F(ProcessorTest, ThresholdsAndOtsu) {
    ImagePtr source = Ramp8(8, 4);
    ImagePtr above(QNProcessor::getThresholdGTValAppliedImage(source.get(), 100, 255));
    // The comparison is strict: a sample equal to the threshold is left as it is, and so are the
    // lower ones.
    ExpectPixels(*above, 8, 4, [&](int x, int y) { return Grey(*source, x, y) > 100 ? 255 : Grey(*source, x, y); }, "GTVal 8");
    ImagePtr everything(QNProcessor::getThresholdGTValAppliedImage(source.get(), -5, 9));
    // The ramp contains 0, and 0 > -5, so the whole image becomes 9. Squeezing -5 into an unsigned
    // byte would make it 251 and leave the lower samples unchanged.
    ExpectPixels(*everything, 8, 4, [](int, int) { return 9; }, "GTVal below the range");
    ImagePtr both(QNProcessor::getThresholdGTValLTValAppliedImage(source.get(), 50, 0, 200, 255));
    // The two limits come with their own replacement values: below 50 becomes 0, above 200 becomes
    // 255, and 50 to 200 inclusive is kept.
    ExpectPixels(*both, 8, 4, [&](int x, int y) {
        const int v = Grey(*source, x, y);
        return v < 50 ? 0 : v > 200 ? 255 : v;
    }, "LTValGTVal");

    for (bool isSigned : {false, true}) {
        // The stored bits are the same in both runs but read differently. Unsigned, 30000, 45000
        // and 60000 exceed 20000 and become 1; signed, the last two read as -20536 and -5536 and
        // stay.
        ImagePtr wide = MakeImage<std::uint16_t>(5, 2, MONOCHROME2_16, isSigned, [](int x, int) { return x * 15000; });
        ImagePtr capped(QNProcessor::getThresholdGTValAppliedImage(wide.get(), 20000, 1));
        ExpectPixels(*capped, 5, 2, [&](int x, int y) {
            const int v = Grey(*wide, x, y);
            return v > 20000 ? 1 : v;
        }, isSigned ? "GTVal 16s" : "GTVal 16u");
    }

    // Two populations, 20 and 200: the threshold lies between them.
    ImagePtr bimodal = MakeImage<std::uint8_t>(10, 10, MONOCHROME2_8, false, [](int x, int) { return x < 4 ? 20 : 200; });
    const int threshold = QNProcessor::getOtsuThreshold(bimodal.get());
    // A threshold from 20 to 199 splits the two groups when pixels above it count as bright, so
    // the test accepts that whole range and does not tie itself to one value.
    EXPECT_GE(threshold, 20);
    EXPECT_LT(threshold, 200);
    expectNone();
}

TEST_F(ProcessorTest, LabelsAndTheLargestRegion) {
    // Three regions: label 1 a single pixel; 2 and 3 of four pixels each (a tie); 3 joined diagonally.
    const char* rows[] = {
        "X.........",
        "..XX......",
        "..XX......",
        ".......X..",
        "......X...",
        ".....X....",
        "....X.....",
    };
    auto marker = [&](int x, int y) { return rows[y][x] == 'X' ? 1 : 0; };
    ImagePtr image = MakeImage<std::uint8_t>(10, 7, MONOCHROME2_8, false, marker);
    int count = 0;
    // The labels replace the markers in the image itself and are given out row by row from the
    // top, starting at the minimum label. That fixes which region gets which number below.
    ASSERT_TRUE(QNProcessor::applyLabelMarkers(image.get(), 1, 254, count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Grey(*image, 0, 0), 1);
    EXPECT_EQ(Grey(*image, 3, 2), 2);
    // The last pixel of the diagonal has the same label as its start, so corner contact joins
    // pixels. With edge contact alone the four would be separate regions and the count would be 6.
    EXPECT_EQ(Grey(*image, 4, 6), 3);
    EXPECT_EQ(QNProcessor::getROIContourLabel(image.get(), count), 2) << "the first of the tied labels";
    // The second argument is the highest label looked at. With 1, the two larger regions are left
    // out and the single pixel wins.
    EXPECT_EQ(QNProcessor::getROIContourLabel(image.get(), 1), 1);
    EXPECT_TRUE(QNProcessor::hasSufficientMemoryForTissueDetection(image.get()));
    expectNone();

    ImagePtr untouched = MakeImage<std::uint8_t>(10, 7, MONOCHROME2_8, false, marker);
    // 254 is the highest label accepted, as the call above shows, and 1 the lowest. Both refusals
    // come before the image is touched, which the pixel comparison below confirms.
    EXPECT_FALSE(QNProcessor::applyLabelMarkers(untouched.get(), 1, 255, count));
    expectOnly(1, "QNProcessor::applyLabelMarkers: Invalid Argument theMaxLabel >= 255");
    EXPECT_FALSE(QNProcessor::applyLabelMarkers(untouched.get(), 0, 254, count));
    expectOnly(1, "QNProcessor::applyLabelMarkers: Invalid Argument theMinLabel <= 0");
    ExpectPixels(*untouched, 10, 7, marker, "not labelled");
    ImagePtr empty = MakeImage<std::uint8_t>(4, 4, MONOCHROME2_8, false, [](int, int) { return 0; });
    // No labelled pixel gives 0, the background value, so a caller can tell "no region" from a
    // real label, which starts at 1.
    EXPECT_EQ(QNProcessor::getROIContourLabel(empty.get(), 5), 0);
    expectNone();
}

TEST_F(ProcessorTest, LevelTableMapsIntoAnEightBitImage) {
    const int values[] = {10, 20, 30};
    // Three values need four levels: value i covers samples from level i up to but not including
    // level i + 1. The top level, 40000, is beyond the signed 16-bit range and must still work in
    // the signed run.
    const int levels[] = {0, 100, 1000, 40000};
    for (bool isSigned : {false, true}) {
        ImagePtr wide = MakeImage<std::uint16_t>(4, 2, MONOCHROME2_16, isSigned, [](int x, int) { return x * 300; });
        ImagePtr display(QNProcessor::getLUTAppliedImage(wide.get(), values, levels, 3));
        ASSERT_NE(display, nullptr);
        // The result is an 8-bit unsigned image whatever the source was, so its bit depth and high
        // bit have to be set anew and not taken over.
        EXPECT_EQ(display->getColorModel(), MONOCHROME2_8);
        EXPECT_FALSE(display->isSigned());
        EXPECT_EQ(display->getBitsStored(), 8);
        EXPECT_EQ(display->getHighBit(), 7);
        // 0 -> 10, 300 -> 20, 600 -> 20, 900 -> 20
        ExpectPixels(*display, 4, 2, [](int x, int) { return x == 0 ? 10 : 20; }, "16-bit levels");
    }
    // Values outside the levels pass through and saturate into 8 bits.
    const int passLevels[] = {0, 100};
    ImagePtr wide = MakeImage<std::uint16_t>(2, 1, MONOCHROME2_16, false, [](int x, int) { return x ? 5000 : 50; });
    const int single[] = {7};
    ImagePtr saturated(QNProcessor::getLUTAppliedImage(wide.get(), single, passLevels, 1));
    // 50 lies in the interval 0 to 100 and becomes 7. 5000 lies outside, keeps its value, and is
    // then cut to 255 on the way into 8 bits; dropping the high byte instead would give 136.
    ExpectPixels(*saturated, 2, 1, [](int x, int) { return x ? 255 : 7; }, "pass-through saturates");
    ImagePtr narrow = Ramp8(3, 1);
    // The upper level is exclusive, so 256 is needed to cover a full byte; with 255 the sample 255
    // would fall outside and pass through.
    const int byteLevels[] = {0, 256};
    ImagePtr mapped(QNProcessor::getLUTAppliedImage(narrow.get(), single, byteLevels, 1));
    ExpectPixels(*mapped, 3, 1, [](int, int) { return 7; }, "8-bit levels");
    expectNone();

    const int falling[] = {100, 0};
    // Levels must rise. The primitive's refusal is logged at level 2 with its status number and
    // text, and the answer is null, not an exception.
    EXPECT_EQ(QNProcessor::getLUTAppliedImage(narrow.get(), single, falling, 1), nullptr);
    expectOnly(2, std::string("QNProcessor::getLUTAppliedImage: Error while doing ippi lut: -13 : ") +
                      ippGetStatusString(PIX_ERR_LUT_LEVELS));
    EXPECT_EQ(QNProcessor::getLUTAppliedImage(narrow.get(), nullptr, levels, 1), nullptr);
    expectOnly(1, "QNProcessor::getLUTAppliedImage: Invalid Argument theLookupTable == NULL");
    EXPECT_EQ(QNProcessor::getLUTAppliedImage(narrow.get(), values, nullptr, 1), nullptr);
    expectOnly(1, "QNProcessor::getLUTAppliedImage: Invalid Argument theLevels == NULL");
}
