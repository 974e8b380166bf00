// The image buffer: layout from the colour model, ownership, pixel values, region statistics, the
// minimum/maximum scan, the trim copy and the copy into a 24-bit bitmap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "pixkern/Pixkern.h"
#include "rastro/image/Renderable.h"
#include "rastro/tests/unit/RastroTestSupport.h"

namespace {

using ImageLogTest = RecordedLogTest;

// The stats a brute-force evaluation gives for a set of pixels: 64-bit sums, exact squares.
struct Expected {
    // The order min, max, mean, deviation is also the order of the four ints that the statistics
    // methods write, so ExpectStats can pair them by position.
    int min, max, mean, deviation;
};

// The values must not be empty, and a sample evaluation needs at least two of them, because the
// divisions below have no guard. Rounding adds a half and truncates toward zero, so 2.5 becomes 3
// and -1.7 becomes -1.
Expected Evaluate(const std::vector<long long>& values, bool sample) {
    // 64 bits are not enough here: for twenty million 16-bit samples both the count times the sum
    // of squares and the square of the sum pass 2^64.
    __int128 sum = 0, squares = 0;
    // The starting limits lie outside what 8-bit and 16-bit samples can hold, so the first value
    // replaces both. Values beyond 100000 in magnitude would break this.
    long long min = 100000, max = -100000;
    for (long long v : values) {
        sum += v;
        squares += static_cast<__int128>(v) * v;
        min = std::min(min, v);
        max = std::max(max, v);
    }
    const double n = static_cast<double>(values.size());
    // The subtraction is done in integers and only its result becomes a double; subtracting two
    // large, nearly equal doubles would lose the digits that matter.
    const double mean = static_cast<double>(sum) / n;
    // sum of (v - mean)^2 = squares - sum^2 / n, exactly: (n * squares - sum^2) / n.
    const double spread = static_cast<double>(static_cast<__int128>(values.size()) * squares - sum * sum) / n;
    // The rectangle is checked with the sample form, divided by n - 1, and the ellipse with the
    // population form, divided by n.
    const double deviation = std::sqrt(spread / (sample ? n - 1 : n));
    return {static_cast<int>(min), static_cast<int>(max), static_cast<int>(mean + 0.5), static_cast<int>(deviation + 0.5)};
}

// The rows (offset from the centre row -> first and last column) that the midpoint scan of an ellipse
// inscribed in a w x h box counts, written out plainly from its definition.
std::vector<std::pair<long long, std::pair<long long, long long>>> EllipseRows(long long x, long long y, long long w,
                                                                               long long h) {
    // Halving in integers makes the box reach from x to x + 2 * (w / 2), so an even w of 4 spans
    // five columns and an odd w of 7 spans seven. Heights behave the same way.
    const long long a = w / 2, b = h / 2, cx = x + a, cy = y + b;
    std::vector<std::pair<long long, std::pair<long long, long long>>> rows;
    // k is the half-width reached so far, n the distance of the lower row from the centre, and top
    // the matching upper row. The products need 64 bits: a 4000 x 5000 box gives a * a * b = 2000
    // * 2000 * 2500 = 10^10.
    long long err = 0, k = 0, n = b, top = cy - b, rowStep = a * a * b, colSum = 0;
    while (n > 0 || k < a) {
        // A negative error means the current half-width is final for this pair of rows, so both
        // are recorded before k grows. For a 4 x 4 box at (1, 1), rows 1 and 5 get columns 2 to 4,
        // rows 2 and 4 get 1 to 5, and the centre row 3 gets 0 to 6: 23 pixels in all.
        if (err < 0) {
            rows.push_back({top, {cx - k, cx + k}});
            rows.push_back({cy + n, {cx - k, cx + k}});
            err += rowStep;
            rowStep -= a * a;
            ++top;
            --n;
            // When the error is still negative, the next pair of rows has the same half-width, so
            // widening is skipped. A 7 x 7 box does this: two successive pairs are recorded with k
            // = 3.
            if (err < 0)
                continue;
        }
        colSum += b * b;
        err -= colSum;
        ++k;
    }
    // The centre row has no mirror partner, so it is added once, after the loop has settled k. For
    // a 1 x 1 box the loop never runs and this row, one pixel wide, is the whole region.
    rows.push_back({cy, {cx - k, cx + k}});
    return rows;
}

// T must match the image's sample width and signedness, since it decides how the stored bits are
// read. A padding of 0 switches the replacement off, so pixels that really hold 0 are then kept.
template <class T>
std::vector<long long> EllipseValues(const QNImage& image, int x, int y, int w, int h, int padding = 0,
                                     int replacement = 0) {
    std::vector<long long> values;
    // The half-width can end one past a, so a row may stick out of the box and of the image: a 7 x
    // 7 box at (0, 0) gives its centre row columns -1 to 7. Columns are therefore clipped to the
    // image. Rows are not, because they stay between y and y + h.
    for (const auto& [row, columns] : EllipseRows(x, y, w, h))
        for (long long c = std::max(0LL, columns.first); c <= std::min<long long>(columns.second, image.getWidth() - 1); ++c) {
            long long v = PixelAt<T>(image, static_cast<int>(c), static_cast<int>(row));
            values.push_back(padding != 0 && v == padding ? replacement : v);
        }
    return values;
}

// The label is printed with each failed comparison, so one call can be told from another in a test
// that checks several regions.
void ExpectStats(const int* stats, const Expected& expected, const char* what) {
    EXPECT_EQ(stats[0], expected.min) << what;
    EXPECT_EQ(stats[1], expected.max) << what;
    EXPECT_EQ(stats[2], expected.mean) << what;
    EXPECT_EQ(stats[3], expected.deviation) << what;
}

} // namespace

TEST(QNImageTest, ColourModelDerivesTheLayout) {
    // A default-constructed image has to report an empty layout, because the derived fields are
    // read here before any setter has run.
    QNImage fresh;
    EXPECT_EQ(fresh.getData(), nullptr);
    EXPECT_EQ(fresh.getColorModel(), 0);
    EXPECT_EQ(fresh.getStepPixelCount(), 0u);
    EXPECT_FALSE(fresh.isGrayscale() || fresh.isColor() || fresh.isSigned() || fresh.ownsData());
    EXPECT_EQ(fresh.getSize(), 0);

    // The step is in bytes. For grey models the expected step pixel count is the step divided by
    // the bytes per pixel, so 1024 bytes of 16-bit samples give 512. For colour models it equals
    // the step in bytes, so 300 stays 300 and not 100.
    struct Case {
        QNCOLORMODEL model;
        int step;
        bool grey, colour;
        int bitmapBits, bytes;
        unsigned stepPixels;
    };
    const Case cases[] = {
        {MONOCHROME1_8, 64, true, false, 8, 1, 64},   {MONOCHROME2_8, 64, true, false, 8, 1, 64},
        {MONOCHROME1_16, 1024, true, false, 8, 2, 512}, {MONOCHROME2_16, 1024, true, false, 8, 2, 512},
        {RGB_24, 3 * 100, false, true, 24, 3, 300},   {RGB_24_ALT, 96, false, true, 24, 3, 96},
    };
    for (const Case& c : cases) {
        QNImage image;
        image.setWidth(100);
        image.setHeight(7);
        // No buffer is attached, so a step shorter than a row, such as 64 bytes for 100 pixels, is
        // harmless: only the arithmetic is under test.
        image.setStepBytes(c.step);
        image.setColorModel(c.model);
        EXPECT_EQ(image.isGrayscale(), c.grey) << c.model;
        EXPECT_EQ(image.isColor(), c.colour) << c.model;
        EXPECT_EQ(image.getBitsPerPixelForBitmap(), c.bitmapBits) << c.model;
        EXPECT_EQ(image.getBytesPerPixel(), c.bytes) << c.model;
        EXPECT_EQ(image.getStepPixelCount(), c.stepPixels) << c.model;
        // The size counts pixels without row padding: a 16-bit case gives 100 * 7 * 2 = 1400
        // whatever its step is.
        EXPECT_EQ(image.getSize(), 100 * 7 * c.bytes) << c.model;

        // A model without a buffer layout clears what it derives and keeps the step pixel count.
        image.setColorModel(PALETTE_COLOR);
        EXPECT_FALSE(image.isGrayscale() || image.isColor());
        EXPECT_EQ(image.getBytesPerPixel(), 0);
        EXPECT_EQ(image.getBitsPerPixelForBitmap(), 0);
        EXPECT_EQ(image.getStepPixelCount(), c.stepPixels);
        EXPECT_EQ(image.getSize(), 0);
    }

    // The size is a 64-bit product: a 65535 x 65535 colour image does not wrap.
    QNImage huge;
    // The expected product is 65535 * 65535 * 3 = 12884508675, about three times what 32 bits can
    // hold. No memory is allocated for it.
    huge.setWidth(65535);
    huge.setHeight(65535);
    huge.setColorModel(RGB_24);
    EXPECT_EQ(huge.getSize(), 12884508675LL);
}

TEST(QNImageTest, OwnedBuffersAreFreedAndBorrowedOnesLeftAlone) {
    // The vector is declared outside the inner block so that it outlives the image that borrows
    // its memory.
    std::vector<std::uint16_t> borrowed(64);
    int step = 0;
    {
        QNImage image;
        image.setData(ippiMalloc_16u_C1(4, 4, &step)); // owned
        EXPECT_TRUE(image.ownsData());
        image.setData(ippiMalloc_16u_C1(4, 4, &step)); // the first is freed
        void* same = image.getData();
        // Setting the pointer the image already holds must not release it first, or the image
        // would be left with a dangling buffer that is freed again later.
        image.setData(same, true); // the same buffer again is not freed
        EXPECT_EQ(image.getData(), same);
        // The cast to a const pointer selects the borrowing form of setData. Passed as an owned
        // buffer, the vector's memory would be released by the image and then once more by the
        // vector.
        image.setData(static_cast<const void*>(borrowed.data())); // owned one freed, this one borrowed
        EXPECT_FALSE(image.ownsData());
        // The image takes over arrays made with new[]. The start points are set twice to exercise
        // replacement, the end points once to exercise release by the destructor.
        image.setRowwiseEdgeStartPoints(new std::uint16_t[4]);
        image.setRowwiseEdgeStartPoints(new std::uint16_t[4]); // the first array is deleted
        image.setRowwiseEdgeEndPoints(new std::uint16_t[4]);
    } // the borrowed vector survives; AddressSanitizer reports any leak or bad free
    // Writing after the image is gone touches the borrowed memory, so AddressSanitizer would
    // report it if the image had freed it.
    borrowed[0] = 1;
    EXPECT_EQ(borrowed[0], 1);
}

TEST_F(ImageLogTest, PixelValuesAreReadWithTheImagesSignedness) {
    struct Case {
        QNCOLORMODEL model;
        bool isSigned;
        // These are the raw bits put into the image; the signed flag alone decides their meaning.
        // 0xFF reads as 255 or -1, and 0x8000 as -32768 when signed.
        int stored;
        long expected;
    };
    const Case cases[] = {
        {MONOCHROME2_8, false, 0xFF, 255},       {MONOCHROME1_8, true, 0xFF, -1},
        {MONOCHROME2_16, false, 0xFFFF, 65535},  {MONOCHROME1_16, true, 0x8000, -32768},
        {MONOCHROME2_16, true, 0x7FFF, 32767},
    };
    for (const Case& c : cases) {
        // The comparison relies on the enumeration placing the 8-bit grey models before the 16-bit
        // ones. Only the last pixel gets the stored bits, so reading any other position gives 0.
        ImagePtr image = c.model <= MONOCHROME2_8
                             ? MakeImage<std::uint8_t>(5, 3, c.model, c.isSigned, [&](int x, int y) { return x == 4 && y == 2 ? c.stored : 0; })
                             : MakeImage<std::uint16_t>(5, 3, c.model, c.isSigned, [&](int x, int y) { return x == 4 && y == 2 ? c.stored : 0; });
        long value = 12345;
        ASSERT_TRUE(image->getPixelValue(4, 2, value));
        EXPECT_EQ(value, c.expected);
        // The linear index counts row padding as well, so row 2 starts at twice the step pixel
        // count and not at twice the width of 5.
        ASSERT_TRUE(image->getPixelValue(static_cast<int>(4 + 2 * image->getStepPixelCount()), value));
        EXPECT_EQ(value, c.expected);
    }
    expectNone();

    ImagePtr image = MakeImage<std::uint8_t>(5, 3, MONOCHROME2_8, false, [](int, int) { return 7; });
    struct Fault {
        int x, y;
        const char* message;
    };
    const Fault faults[] = {
        {-1, 0, "QNImage::getPixelValue: Invalid Argument theX < 0"},
        {0, -1, "QNImage::getPixelValue: Invalid Argument theY < 0"},
        {5, 0, "QNImage::getPixelValue: Invalid Argument X = 5 must be less than the Image Width = 5"},
        {0, 3, "QNImage::getPixelValue: Invalid Argument Y = 3 must be less than the Image Height = 3"},
    };
    for (const Fault& f : faults) {
        // The value starts at 99 so that the check for 0 proves the refused call clears its output
        // and does not merely leave it alone.
        long value = 99;
        EXPECT_FALSE(image->getPixelValue(f.x, f.y, value));
        EXPECT_EQ(value, 0);
        expectOnly(1, f.message);
    }
    long value = 99;
    EXPECT_FALSE(image->getPixelValue(-1, value));
    expectOnly(1, "QNImage::getPixelValue: Invalid Argument thePixelIndex < 0");
    // This is the first index after the last row, padding included. The size quoted in the message
    // is the unpadded 5 * 3 * 1 = 15, which is a different measure.
    const int beyond = 3 * static_cast<int>(image->getStepPixelCount());
    EXPECT_FALSE(image->getPixelValue(beyond, value));
    expectOnly(1, "QNImage::getPixelValue: Invalid Argument " + std::to_string(beyond) + " is greater than Image Size 15");

    // A colour image has no pixel value: false, 0, no message.
    ImagePtr colour(QNProcessor::create(2, 2, RGB_24, false));
    value = 99;
    EXPECT_FALSE(colour->getPixelValue(0, 0, value));
    EXPECT_EQ(value, 0);
    expectNone();
}

TEST_F(ImageLogTest, SmallRegionsCountTheDocumentedPixels) {
    // 1 x 1: that pixel is minimum, maximum and mean; deviation 0.
    ImagePtr image = MakeImage<std::uint16_t>(9, 9, MONOCHROME2_16, false, [](int x, int y) { return 10 * x + y; });
    int stats[4];
    // Pixel (3, 4) holds 10 * 3 + 4 = 34. The expected figures are written out because the sample
    // form in Evaluate would divide zero by zero for a single value.
    ASSERT_TRUE(image->getStatisticsInRectangle(3, 4, 1, 1, stats));
    ExpectStats(stats, {34, 34, 34, 0}, "rectangle 1 x 1");
    ASSERT_TRUE(image->getStatisticsInEllipse(3, 4, 1, 1, stats));
    ExpectStats(stats, {34, 34, 34, 0}, "ellipse 1 x 1");

    // A 0 x 2 box away from the border counts the three columns cx - 1 .. cx + 1 on rows cy - 1 .. cy + 1:
    // nine pixels, each holding its own power of two, so that any other set gives another sum.
    ImagePtr marked = MakeImage<std::uint16_t>(9, 9, MONOCHROME2_16, false, [](int x, int y) {
        // The powers run from 1 at (3, 3) to 256 at (5, 5). They sum to 511, so the mean is 56.8,
        // rounded to 57. A pixel from outside the block would bring in 20000 and show up as the
        // maximum.
        return x >= 3 && x <= 5 && y >= 3 && y <= 5 ? 1 << ((x - 3) + 3 * (y - 3)) : 20000;
    });
    ASSERT_TRUE(marked->getStatisticsInEllipse(4, 3, 0, 2, stats));
    ExpectStats(stats, Evaluate({1, 2, 4, 8, 16, 32, 64, 128, 256}, false), "ellipse 0 x 2");
    // A width of 1 halves to 0 just as a width of 0 does, so the same nine pixels are expected.
    ASSERT_TRUE(marked->getStatisticsInEllipse(4, 3, 1, 2, stats));
    ExpectStats(stats, Evaluate({1, 2, 4, 8, 16, 32, 64, 128, 256}, false), "ellipse 1 x 2");
    expectNone();
}

TEST_F(ImageLogTest, PaddingCountsAsTheStoredLimitInTheEllipseOnly) {
    // Padding -2000 everywhere but the centre; the stored range is -1000 .. 1000.
    ImagePtr image = MakeImage<std::int16_t>(7, 7, MONOCHROME2_16, true, [](int x, int y) { return x == 3 && y == 3 ? 1000 : -2000; });
    // The stored range is set by hand and is narrower than the pixel values, so a replaced padding
    // pixel (-1000) can be told from an untouched one (-2000).
    image->setMinMaxPixelValues(-1000, 1000);
    struct Case {
        int padding;
        int ellipseMinimum; // what the padding pixels count as in the ellipse
    };
    const Case cases[] = {
        {-2000, -1000}, // below the minimum: counted as the minimum
        {0, -2000},     // 0 stands for no padding value
    };
    // The second case shows that the range itself clamps nothing: with no padding value set, -2000
    // is counted as it stands although it is below the stored minimum.
    for (const Case& c : cases) {
        image->setPixelPaddingValue(c.padding);
        int stats[4];
        ASSERT_TRUE(image->getStatisticsInEllipse(1, 1, 4, 4, stats));
        const std::vector<long long> values = EllipseValues<std::int16_t>(*image, 1, 1, 4, 4, c.padding, -1000);
        ExpectStats(stats, Evaluate(values, false), "ellipse");
        EXPECT_EQ(stats[0], c.ellipseMinimum);
        ASSERT_TRUE(image->getStatisticsInRectangle(1, 1, 4, 4, stats));
        EXPECT_EQ(stats[0], -2000) << "the rectangle replaces nothing";
        EXPECT_EQ(stats[1], 1000);
    }
    // Padding above the maximum counts as the maximum; padding inside the range is itself.
    ImagePtr bright = MakeImage<std::uint16_t>(7, 7, MONOCHROME2_16, false, [](int x, int) { return x < 3 ? 5000 : 300; });
    bright->setMinMaxPixelValues(100, 1000);
    bright->setPixelPaddingValue(5000);
    int stats[4];
    ASSERT_TRUE(bright->getStatisticsInEllipse(0, 0, 6, 6, stats));
    EXPECT_EQ(stats[1], 1000);
    // The pixels and the padding value stay the same; only the upper limit moves past 5000, so the
    // replacement no longer applies.
    bright->setMinMaxPixelValues(100, 6000);
    ASSERT_TRUE(bright->getStatisticsInEllipse(0, 0, 6, 6, stats));
    EXPECT_EQ(stats[1], 5000);
    expectNone();
}

TEST_F(ImageLogTest, LargeSamplesAndMammogramSizedRegionsMatchABruteForce64BitEvaluation) {
    // Squares of unsigned samples above 46340 pass 2^31: the deviation must still be exact.
    ImagePtr alternating = MakeImage<std::uint16_t>(8, 8, MONOCHROME2_16, false, [](int x, int y) { return (x + y) % 2 ? 65535 : 46341; });
    int stats[4];
    ASSERT_TRUE(alternating->getStatisticsInEllipse(0, 0, 7, 7, stats));
    ExpectStats(stats, Evaluate(EllipseValues<std::uint16_t>(*alternating, 0, 0, 7, 7), false), "46341/65535 ellipse");
    // The two values lie 19194 apart and occur about equally often, so the deviation is near half
    // of that, 9597. This bound checks the result without relying on Evaluate.
    EXPECT_GT(stats[3], 9000);

    // A 4000 x 5000 box of 16-bit noise: a^2 * b passes 2^31 and the sums pass 2^32 (and the squares 2^64).
    std::mt19937 random(45);
    std::uniform_int_distribution<int> noise(0, 65535);
    // The image is one pixel larger each way than the box, because a box as wide or as high as the
    // image is refused.
    ImagePtr large = MakeImage<std::uint16_t>(4001, 5001, MONOCHROME2_16, false, [&](int, int) { return noise(random); });
    ASSERT_TRUE(large->getStatisticsInEllipse(0, 0, 4000, 5000, stats));
    ExpectStats(stats, Evaluate(EllipseValues<std::uint16_t>(*large, 0, 0, 4000, 5000), false), "4000 x 5000 ellipse");

    // The rectangle covers exactly w columns and h rows, here 1 to 4000 and 1 to 5000, so it ends
    // on the last row and column. The ellipse helper cannot be used for it.
    std::vector<long long> box;
    box.reserve(4000u * 5000u);
    for (int y = 1; y < 5001; ++y)
        for (int x = 1; x < 4001; ++x)
            box.push_back(PixelAt<std::uint16_t>(*large, x, y));
    ASSERT_TRUE(large->getStatisticsInRectangle(1, 1, 4000, 5000, stats));
    ExpectStats(stats, Evaluate(box, true), "4000 x 5000 rectangle");
    expectNone();
}

TEST_F(ImageLogTest, RegionArgumentFaultsAreRefusedWithTheirMessages) {
    ImagePtr image = MakeImage<std::uint8_t>(10, 8, MONOCHROME2_8, false, [](int, int) { return 1; });
    int stats[4];
    struct Fault {
        int x, y, w, h;
        const char* ellipse;
        const char* rectangle;
    };
    // Each row breaks one rule. A width equal to the image width is refused even at x = 0. In the
    // later rows the size alone fits but the position pushes it out: 3 + 8 = 11 exceeds 10, which
    // the ellipse reports as 8 against the remaining 7 and the rectangle as the sum 11.
    const Fault faults[] = {
        {-1, 0, 2, 2, "getStatisticsInEllipse: Invalid Argument theX < 0", "getStatisticsInRectangleT: Invalid Argument theX < 0"},
        {0, -1, 2, 2, "getStatisticsInEllipse: Invalid Argument theY < 0", "getStatisticsInRectangleT: Invalid Argument theY < 0"},
        {0, 0, 10, 2, "getStatisticsInEllipse: Invalid Argument 10 is greater than Image Width 10",
         "getStatisticsInRectangleT: Invalid Argument 10 is greater than Image Width 10"},
        {0, 0, 2, 8, "getStatisticsInEllipse: Invalid Argument 8 is greater than Image Height 8",
         "getStatisticsInRectangleT: Invalid Argument 8 is greater than Image Height 8"},
        {3, 0, 8, 2, "getStatisticsInEllipse: Invalid Argument 8 is greater than Image Width - theX(10 - 3 = 7)",
         "getStatisticsInRectangleT: Invalid Argument 11 is greater than Image Width 10"},
        {0, 2, 2, 7, "getStatisticsInEllipse: Invalid Argument 7 is greater than Image Height - theY(8 - 2 = 6)",
         "getStatisticsInRectangleT: Invalid Argument 9 is greater than Image Height 8"},
    };
    for (const Fault& f : faults) {
        EXPECT_FALSE(image->getStatisticsInEllipse(f.x, f.y, f.w, f.h, stats));
        expectOnly(1, std::string("QNImage::") + f.ellipse);
        EXPECT_FALSE(image->getStatisticsInRectangle(f.x, f.y, f.w, f.h, stats));
        expectOnly(1, std::string("QNImage::") + f.rectangle);
    }
    EXPECT_FALSE(image->getStatisticsInEllipse(0, 0, 2, 2, nullptr));
    expectOnly(1, "QNImage::getStatisticsInEllipse: Invalid Argument theStats == NULL");
    EXPECT_FALSE(image->getStatisticsInRectangle(0, 0, 2, 2, nullptr));
    expectOnly(1, "QNImage::getStatisticsInRectangleT: Invalid Argument theStats == NULL");
    // A negative size would never end the ellipse's scan.
    EXPECT_FALSE(image->getStatisticsInEllipse(5, 5, 2, -3, stats));
    expectOnly(1, "QNImage::getStatisticsInEllipse: Invalid Argument theHeight < 0");
    EXPECT_FALSE(image->getStatisticsInEllipse(5, 5, -3, 2, stats));
    expectOnly(1, "QNImage::getStatisticsInEllipse: Invalid Argument theWidth < 0");

    // The largest box accepted is one pixel narrower and lower than the image.
    EXPECT_TRUE(image->getStatisticsInEllipse(0, 0, 9, 7, stats));
    // Starting at (1, 1), this box ends exactly at the image's edge: 1 + 9 = 10 and 1 + 7 = 8.
    EXPECT_TRUE(image->getStatisticsInRectangle(1, 1, 9, 7, stats));
    expectNone();

    // An image without a buffer raises inside and answers false; a colour image answers false silently.
    QNImage empty;
    // The size, step and model are all valid, so the argument checks pass and the absent buffer is
    // the only reason for failure. The caught exception is logged at level 2, whereas refused
    // arguments use level 1.
    empty.setWidth(10);
    empty.setHeight(8);
    empty.setStepBytes(10);
    empty.setColorModel(MONOCHROME2_8);
    EXPECT_FALSE(empty.getStatisticsInRectangle(0, 0, 2, 2, stats));
    expectOnly(2, "QNImage::getStatisticsInRectangleT: Caught exception Invalid Data itsData == NULL.");
    EXPECT_FALSE(empty.updateMinMaxPixelValue());
    expectOnly(2, "QNImage::updateMinMaxPixelValueT: Caught exception Invalid Data itsData == NULL.");
    ImagePtr colour(QNProcessor::create(10, 8, RGB_24, false));
    EXPECT_FALSE(colour->getStatisticsInEllipse(0, 0, 2, 2, stats));
    EXPECT_FALSE(colour->getStatisticsInRectangle(0, 0, 2, 2, stats));
    EXPECT_FALSE(colour->updateMinMaxPixelValue());
    expectNone();
}

TEST_F(ImageLogTest, MinimumAndMaximumScanReadsTheRowsOnly) {
    struct Case {
        QNCOLORMODEL model;
        bool isSigned;
        int low, high; // the extremes written into the image
        // Each padding value lies outside the range low to high, so a scan that strays past the
        // width reports a wrong minimum or maximum.
        int padding;   // written into the row padding, which must not be read
    };
    const Case cases[] = {
        {MONOCHROME2_8, false, 3, 200, 255}, {MONOCHROME1_8, true, -100, 90, 127},
        {MONOCHROME2_16, false, 17, 60000, 65535}, {MONOCHROME2_16, true, -30000, 12, -32768},
    };
    for (const Case& c : cases) {
        const bool wide = c.model >= MONOCHROME1_16;
        // The low value sits in the first column and the high value in the very last pixel, so a
        // scan that starts late or stops early misses one. The rest hold the midpoint, for example
        // (3 + 200) / 2 = 101.
        auto value = [&](int x, int y) { return x == 0 && y == 1 ? c.low : x == 4 && y == 2 ? c.high : (c.low + c.high) / 2; };
        ImagePtr image = wide ? MakeImage<std::uint16_t>(5, 3, c.model, c.isSigned, value)
                              : MakeImage<std::uint8_t>(5, 3, c.model, c.isSigned, value);
        for (int y = 0; y < 3; ++y) {
            // Rows are found through the step in bytes, hence the char pointer. The inner loop
            // then fills only the samples from column 5 up to the step.
            char* row = static_cast<char*>(image->getData()) + y * image->getStepBytes();
            for (int x = 5; x < static_cast<int>(image->getStepPixelCount()); ++x) {
                // Writing through the unsigned type keeps the bit pattern, so -32768 is stored as
                // 0x8000 and would read back as -32768 in a signed image.
                if (wide)
                    reinterpret_cast<std::uint16_t*>(row)[x] = static_cast<std::uint16_t>(c.padding);
                else
                    reinterpret_cast<std::uint8_t*>(row)[x] = static_cast<std::uint8_t>(c.padding);
            }
        }
        ASSERT_TRUE(image->updateMinMaxPixelValue());
        EXPECT_EQ(image->getMinPixelValue(), c.low) << c.model << " " << c.isSigned;
        EXPECT_EQ(image->getMaxPixelValue(), c.high) << c.model << " " << c.isSigned;
    }
    expectNone();
}

TEST_F(ImageLogTest, TrimCopyKeepsTheBitsUpToTheHighBit) {
    struct Case {
        bool wide, isSigned;
        int bitsAllocated, bitsStored, highBit;
        std::vector<int> stored, expected;
    };
    // With high bit 11 only the low 12 bits survive: 0xF800 becomes 0x800, which is -2048 signed
    // and 2048 unsigned, and 0x1234 becomes 0x234. With high bit 3 of 8, 0x35 becomes 5 and 0xF8
    // becomes -8 or 8.
    const Case cases[] = {
        {true, true, 16, 12, 11, {0xF800, 0x0FFF, 0x07FF, 0x1234, 0}, {-2048, -1, 2047, 0x234, 0}},
        {true, false, 16, 12, 11, {0xF800, 0x0FFF, 0x07FF, 0x1234, 0}, {2048, 4095, 2047, 0x234, 0}},
        {false, true, 8, 4, 3, {0xF8, 0x0F, 0x07, 0x35, 0}, {-8, -1, 7, 5, 0}},
        {false, false, 8, 4, 3, {0xF8, 0x0F, 0x07, 0x35, 0}, {8, 15, 7, 5, 0}},
    };
    for (const Case& c : cases) {
        // Source rows are packed (5 samples each); the image's rows are its step apart.
        std::vector<std::uint16_t> words;
        std::vector<std::uint8_t> bytes;
        for (int row = 0; row < 2; ++row)
            for (int v : c.stored) {
                // Both vectors are filled in every case, but the source points at only one of
                // them. It holds a bare pointer, so the vectors must not grow after it is set.
                words.push_back(static_cast<std::uint16_t>(v));
                bytes.push_back(static_cast<std::uint8_t>(v));
            }
        Renderable source{};
        source.rows = 2;
        source.columns = 5;
        source.bitsAllocated = static_cast<std::uint16_t>(c.bitsAllocated);
        source.pixelData = c.wide ? static_cast<void*>(words.data()) : static_cast<void*>(bytes.data());
        ImagePtr image(QNProcessor::create(5, 2, c.wide ? MONOCHROME2_16 : MONOCHROME2_8, c.isSigned));
        // The bit layout has to be on the image before the copy, since the trim depends on its
        // high bit and its allocated bits are compared with the source's.
        image->setBitsAllocated(c.bitsAllocated);
        image->setBitsStored(c.bitsStored);
        image->setHighBit(c.highBit);
        ASSERT_TRUE(image->copyAndTrimPixelData(&source));
        // The second row matters because the source is packed and the image may be padded: copying
        // both as one block would misplace it.
        for (int row = 0; row < 2; ++row)
            for (int x = 0; x < 5; ++x) {
                const int got = c.wide ? (c.isSigned ? PixelAt<std::int16_t>(*image, x, row) : PixelAt<std::uint16_t>(*image, x, row))
                                       : (c.isSigned ? PixelAt<std::int8_t>(*image, x, row) : PixelAt<std::uint8_t>(*image, x, row));
                EXPECT_EQ(got, c.expected[static_cast<size_t>(x)]) << "sample " << x;
            }
        // The copy must also leave the minimum and maximum matching the trimmed samples, without a
        // separate call to updateMinMaxPixelValue.
        EXPECT_EQ(image->getMinPixelValue(), *std::min_element(c.expected.begin(), c.expected.end()));
        EXPECT_EQ(image->getMaxPixelValue(), *std::max_element(c.expected.begin(), c.expected.end()));
    }
    expectNone();

    // Refusals: nothing is written.
    std::vector<std::uint16_t> words(6, 0xFFFF);
    Renderable source{};
    source.rows = 2;
    source.columns = 3;
    source.bitsAllocated = 16;
    source.pixelData = words.data();
    // The image holds 5 throughout while every source word is 0xFFFF, which would be trimmed to
    // -1, so any write shows.
    ImagePtr image = MakeImage<std::int16_t>(3, 2, MONOCHROME2_16, true, [](int, int) { return 5; });
    image->setBitsAllocated(16);
    // With the high bit at 15 of 16 there are no upper bits to remove, and the call refuses
    // instead of making a plain copy.
    image->setHighBit(15);
    EXPECT_FALSE(image->copyAndTrimPixelData(&source));
    expectOnly(1, "QNImage::copyAndTrimPixelDataT: Invalid Call. aShiftValue <= 0");
    // The high bit goes back to 11 so that the remaining refusals come from their own fault and
    // not from the shift check.
    image->setHighBit(11);
    EXPECT_FALSE(image->copyAndTrimPixelData(nullptr));
    expectOnly(1, "QNImage::copyAndTrimPixelDataT: Invalid Argument theRenderable == NULL || itsData == NULL");
    source.rows = 3; // more rows than the image: the image would be written past its end
    EXPECT_FALSE(image->copyAndTrimPixelData(&source));
    expectOnly(1, "QNImage::copyAndTrimPixelDataT: Invalid Argument the renderable (3 x 3, 16 bits allocated) does "
                  "not match the image (3 x 2, 16 bits allocated)");
    // One look at the last pixel after all three refusals covers each of them.
    EXPECT_EQ(PixelAt<std::int16_t>(*image, 2, 1), 5);
}

TEST_F(ImageLogTest, CopyToRGBBitmapWritesBlueGreenRed) {
    ImagePtr grey = MakeImage<std::uint8_t>(3, 2, MONOCHROME2_8, false, [](int x, int y) { return x + 3 * y; });
    // Three pixels take 9 bytes and the row is 12 bytes long, leaving 3 bytes of padding. The 0xEE
    // fill makes a write into them visible.
    std::vector<std::uint8_t> bitmap(2 * 12, 0xEE);
    ASSERT_TRUE(grey->copyToRGBBitmap(bitmap.data(), 12, nullptr));
    // A channel sits at row * 12 + 3 * x + channel. Without a palette the grey value is repeated
    // in the channels, so pixel (2, 0) gives 2 in blue and red, and pixel (1, 1) gives 1 + 3 = 4
    // in green.
    EXPECT_EQ(bitmap[3 * 2 + 0], 2);
    EXPECT_EQ(bitmap[3 * 2 + 2], 2);
    EXPECT_EQ(bitmap[12 + 3 * 1 + 1], 4);
    EXPECT_EQ(bitmap[9], 0xEE) << "the row padding of the bitmap is left alone";

    std::vector<RGBQUAD> palette(256);
    // The three channels differ for each entry used here, so swapped channels cannot pass
    // unnoticed.
    for (int i = 0; i < 256; ++i)
        palette[static_cast<size_t>(i)] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i + 1), static_cast<BYTE>(255 - i), 0};
    ASSERT_TRUE(grey->copyToRGBBitmap(bitmap.data(), 12, palette.data()));
    EXPECT_EQ(bitmap[12 + 3 * 2 + 0], 5);   // blue of entry 5
    EXPECT_EQ(bitmap[12 + 3 * 2 + 1], 6);   // green
    EXPECT_EQ(bitmap[12 + 3 * 2 + 2], 250); // red

    ImagePtr colour = MakeImage<std::uint8_t>(6, 2, RGB_24, false, [](int x, int y) { return 10 * y + x; });
    colour->setWidth(2); // two colour pixels a row (the helper filled bytes)
    ASSERT_TRUE(colour->copyToRGBBitmap(bitmap.data(), 12, nullptr));
    // Bytes 3 to 5 of row 1 hold 13, 14 and 15. Finding 15 in the last place shows that colour
    // bytes keep their stored order; a swap of the outer channels would give 13.
    EXPECT_EQ(bitmap[12 + 5], 15);

    // A 16-bit image is refused without a log line, unlike the null destination and the image
    // without a buffer below, which each log one.
    ImagePtr wide(QNProcessor::create(3, 2, MONOCHROME2_16, false));
    EXPECT_FALSE(wide->copyToRGBBitmap(bitmap.data(), 12, nullptr));
    expectNone();
    EXPECT_FALSE(grey->copyToRGBBitmap(nullptr, 12, nullptr));
    expectOnly(1, "QNImage::copyTo : Invalid Argument theSource == NULL");
    QNImage empty;
    EXPECT_FALSE(empty.copyToRGBBitmap(bitmap.data(), 12, nullptr));
    expectOnly(1, "QNImage::copyTo : Invalid image for copyTo: itsData == NULL");
}
