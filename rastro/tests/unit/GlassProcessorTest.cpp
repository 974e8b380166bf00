// The glass processors: the hot-light image and its merge into the display image, the magnifier's zoom,
// inversion and merge, and the elliptic masks both share; glasses beside, across and far beyond the image.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "rastro/base/QNException.h"
#include "rastro/glass/QNEllipticMask.h"
#include "rastro/glass/QNHotlight.h"
#include "rastro/glass/QNMagnifyGlass.h"
#include "rastro/glass/QNMagnifyProcessor.h"
#include "rastro/image/QNImage.h"
#include "rastro/image/QNProcessor.h"
#include "rastro/lut/QNWLLookupTable.h"
#include "rastro/presentation/QNPresentationState.h"
#include "rastro/processors/QNHotlightProcessor.h"
#include "rastro/regions/ImageRegionsDetector.h"
#include "rastro/tests/unit/DataSetSupport.h"
#include "rastro/tests/unit/RastroTestSupport.h"
#include "tergum/tests/phantom/MammogramPhantom.h"

namespace {

using rastro_test::DataSet;

// A 16-bit modality image of 12 bits stored whose value tells where it lies: 10 x + y.
ImagePtr ModalityImage(int width, int height, bool isSigned = false) {
    ImagePtr image = MakeImage<std::uint16_t>(width, height, MONOCHROME2_16, isSigned,
                                              [](int x, int y) { return 10 * x + y; });
    image->setBitsAllocated(16);
    image->setBitsStored(12);
    image->setHighBit(11);
    return image;
}

ImagePtr DisplayImage(int width, int height, int value = 7) {
    return MakeImage<std::uint8_t>(width, height, MONOCHROME2_8, false, [value](int, int) { return value; });
}

std::unique_ptr<QNHotlight> Hotlight(RECT area, int shape = 1) {
    auto hotlight = std::make_unique<QNHotlight>();
    hotlight->setImageArea(area);
    hotlight->setMaskArea(area);
    hotlight->setMaskShape(shape);
    hotlight->setWindow(4096);
    hotlight->setLevel(2048);
    return hotlight;
}

// The elliptic region's pixels of a box: the pixels GDI's Ellipse paints for it.
std::vector<std::vector<bool>> RegionPixels(int width, int height, int size) {
    std::vector<std::vector<bool>> inside(height, std::vector<bool>(width));
    HRGN region = CreateEllipticRgn(0, 0, size, size);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            inside[y][x] = PtInRegion(region, x, y);
    DeleteObject(region);
    return inside;
}

class GlassProcessorTest : public RecordedLogTest {
protected:
    // The found tissue edges are stored in the data set's private attribute.
    void SetUp() override { LoadShippedDictionaries(); }

    QNPresentationState itsState;
    QNHotlightProcessor itsHotlight;
};

// ---- The hot-light glass -------------------------------------------------------------------------------------

// The hot-light image of (10, 10, 50, 30) is 42 x 22 pixels, the area windowed into its top-left 40 x 20;
// the merge lays exactly those 40 x 20 pixels onto the display image at (10, 10) and nothing else.
TEST_F(GlassProcessorTest, HotlightImageAndItsMergeCoverTheArea) {
    ImagePtr modality = ModalityImage(100, 60);
    auto hotlight = Hotlight({10, 10, 50, 30});
    std::unique_ptr<QNImage> image(itsHotlight.getHotLightImage(modality.get(), &itsState, hotlight.get()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getWidth(), 42);
    EXPECT_EQ(image->getHeight(), 22);
    EXPECT_EQ(image->getColorModel(), MONOCHROME2_8);
    EXPECT_EQ(image->getBitsStored(), 8);
    const QNWLLookupTable& table = itsHotlight.getLookupTable();
    ASSERT_EQ(table.getSize(), 4096);
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 42; ++x) {
            const int expected = x < 40 && y < 20 ? table.valueAt(10 * (x + 10) + (y + 10)) : 0;
            ASSERT_EQ(PixelAt<std::uint8_t>(*image, x, y), expected) << x << "," << y;
        }
    const std::vector<std::uint8_t> hot = [&] {
        std::vector<std::uint8_t> copy;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                copy.push_back(PixelAt<std::uint8_t>(*image, x, y));
        return copy;
    }();

    ImagePtr display = DisplayImage(100, 60);
    std::unique_ptr<QNImage> merged(
        itsHotlight.mergeHotlightImageWithSourceImage(std::move(image), display.get(), hotlight.get()));
    ASSERT_TRUE(merged);
    ASSERT_NE(merged.get(), display.get());
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool inside = x >= 10 && x < 50 && y >= 10 && y < 30;
            ASSERT_EQ(PixelAt<std::uint8_t>(*merged, x, y), inside ? hot[(y - 10) * 40 + x - 10] : 7) << x << "," << y;
        }
    EXPECT_EQ(PixelAt<std::uint8_t>(*display, 20, 20), 7); // the display image itself is left alone
    expectNone();
}

// Areas cut off by the image's edges: the hot-light image starts as far in as the area was cut off, and the
// merge copies from there, never past either image (AddressSanitizer watches the reads).
TEST_F(GlassProcessorTest, AreasAcrossTheEdgesStayInsideBothImages) {
    struct Case {
        RECT area;
        int firstX, firstY;          // where the image's first windowed pixel lies in the hot-light image
        RECT covered;                // what the merge replaces on the 100 x 60 display image
    };
    const Case cases[] = {
        {{-5, -3, 20, 10}, 5, 3, {0, 0, 20, 10}},
        {{-5, 10, 20, 30}, 5, 0, {0, 10, 20, 30}},
        {{90, 50, 130, 80}, 0, 0, {90, 50, 100, 60}},
        {{-50, -50, 150, 110}, 50, 50, {0, 0, 100, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.area.left) + "," + std::to_string(c.area.top));
        ImagePtr modality = ModalityImage(100, 60);
        auto hotlight = Hotlight(c.area);
        std::unique_ptr<QNImage> image(itsHotlight.getHotLightImage(modality.get(), &itsState, hotlight.get()));
        ASSERT_TRUE(image);
        const int firstX = std::max<int>(c.area.left, 0), firstY = std::max<int>(c.area.top, 0);
        EXPECT_EQ(PixelAt<std::uint8_t>(*image, c.firstX, c.firstY),
                  itsHotlight.getLookupTable().valueAt(10 * firstX + firstY));
        if (c.firstX > 0) {
            EXPECT_EQ(PixelAt<std::uint8_t>(*image, c.firstX - 1, c.firstY), 0);
        }

        ImagePtr display = DisplayImage(100, 60, 255);
        std::unique_ptr<QNImage> merged(
            itsHotlight.mergeHotlightImageWithSourceImage(std::move(image), display.get(), hotlight.get()));
        ASSERT_TRUE(merged);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 100; ++x) {
                const bool inside = x >= c.covered.left && x < c.covered.right && y >= c.covered.top &&
                                    y < c.covered.bottom;
                const int expected = inside ? itsHotlight.getLookupTable().valueAt(10 * x + y) : 255;
                ASSERT_EQ(PixelAt<std::uint8_t>(*merged, x, y), expected) << x << "," << y;
            }
    }
    expectNone();
}

// An elliptic hot-light merges only where its mask is set: the ellipse of the hot-light image's box less its
// outline, which the mask's black pen leaves clear.
TEST_F(GlassProcessorTest, EllipticHotlightMergesInsideItsEllipse) {
    ImagePtr modality = ModalityImage(100, 60);
    auto hotlight = Hotlight({10, 10, 50, 30}, 0);
    std::unique_ptr<QNImage> image(itsHotlight.getHotLightImage(modality.get(), &itsState, hotlight.get()));
    ImagePtr display = DisplayImage(100, 60, 255);
    std::unique_ptr<QNImage> merged(
        itsHotlight.mergeHotlightImageWithSourceImage(std::move(image), display.get(), hotlight.get()));
    ASSERT_TRUE(merged);
    QNEllipticMask mask;
    mask.create(itsHotlight, 42, 22);
    const std::vector<std::uint8_t> plane = mask.unpack(itsHotlight, 64, 22);
    int replaced = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool inGlass = x >= 10 && x < 50 && y >= 10 && y < 30 && plane[(y - 10) * 64 + x - 10];
            const int expected = inGlass ? itsHotlight.getLookupTable().valueAt(10 * x + y) : 255;
            ASSERT_EQ(PixelAt<std::uint8_t>(*merged, x, y), expected) << x << "," << y;
            replaced += inGlass;
        }
    EXPECT_GT(replaced, 500);
    EXPECT_LT(replaced, 800);
    expectNone();
}

// Signed and 8-bit modality images are looked up with the table's offset: entry 0 is the lowest stored value.
TEST_F(GlassProcessorTest, SignedAndByteImagesAreLookedUpFromTheirLowestValue) {
    ImagePtr modality = MakeImage<std::int16_t>(40, 20, MONOCHROME2_16, true, [](int x, int y) { return 100 * x - 2000 + y; });
    modality->setBitsAllocated(16);
    modality->setBitsStored(12);
    modality->setHighBit(11);
    auto hotlight = Hotlight({0, 0, 40, 20});
    hotlight->setWindow(1000);
    hotlight->setLevel(0);
    std::unique_ptr<QNImage> image(itsHotlight.getHotLightImage(modality.get(), &itsState, hotlight.get()));
    ASSERT_TRUE(image);
    const QNWLLookupTable& table = itsHotlight.getLookupTable();
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(PixelAt<std::uint8_t>(*image, x, 3), table.valueAt(100 * x - 2000 + 3 + 2048)) << x;
    EXPECT_EQ(PixelAt<std::uint8_t>(*image, 0, 0), 0);
    EXPECT_EQ(PixelAt<std::uint8_t>(*image, 39, 0), 255);

    ImagePtr bytes = MakeImage<std::uint8_t>(40, 20, MONOCHROME2_8, false, [](int x, int) { return 6 * x; });
    bytes->setBitsStored(8);
    bytes->setHighBit(7);
    hotlight->setWindow(100);
    hotlight->setLevel(120);
    image.reset(itsHotlight.getHotLightImage(bytes.get(), &itsState, hotlight.get()));
    ASSERT_TRUE(image);
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(PixelAt<std::uint8_t>(*image, x, 19), itsHotlight.getLookupTable().valueAt(6 * x)) << x;
    expectNone();
}

// On a mammogram with tissue edges, pixels outside the tissue span of their row keep the low 8 bits of
// their value; a row whose end lies before its start is all outside.
TEST_F(GlassProcessorTest, MammogramPixelsOutsideTheTissueKeepTheirLowBits) {
    ImagePtr modality = ModalityImage(100, 60);
    auto* starts = new std::uint16_t[60];
    auto* ends = new std::uint16_t[60];
    for (int y = 0; y < 60; ++y) {
        starts[y] = 20;
        ends[y] = y == 15 ? 10 : 40;
    }
    modality->setRowwiseEdgeStartPoints(starts);
    modality->setRowwiseEdgeEndPoints(ends);
    DataSet data;
    data.text(0x0008, 0x0060, "MG", "CS");
    itsHotlight.setDICOMDataObject(data.get());
    auto hotlight = Hotlight({10, 10, 50, 30});
    std::unique_ptr<QNImage> image(itsHotlight.getHotLightImage(modality.get(), &itsState, hotlight.get()));
    ASSERT_TRUE(image);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 50; ++x) {
            const int value = 10 * x + y;
            const bool tissue = y != 15 && x >= 20 && x <= 40;
            ASSERT_EQ(PixelAt<std::uint8_t>(*image, x - 10, y - 10),
                      tissue ? itsHotlight.getLookupTable().valueAt(value) : (value & 0xFF))
                << x << "," << y;
        }
    EXPECT_EQ(modality->getRowwiseEdgeStartPoints(), starts); // the edges the image had are kept
    expectNone();
}

// On a phantom mammogram the tissue edges are found first, and the hot-light changes display pixels only
// inside them: pixels outside the tissue show the low bits of their value, which on the flat background
// is what the test expects there.
TEST_F(GlassProcessorTest, HotlightOnAPhantomMammogramWindowsTheTissueOnly) {
    tergum_test::PhantomOptions options;
    options.width = 512;
    options.height = 640;
    options.seed = 3;
    tergum_test::MammogramPhantom phantom(options);
    ImagePtr modality = MakeImage<std::uint16_t>(512, 640, MONOCHROME2_16, false, [&](int x, int y) {
        return phantom.Pixels()[static_cast<std::size_t>(y) * 512 + x];
    });
    modality->setBitsAllocated(16);
    modality->setBitsStored(14);
    modality->setHighBit(13);
    DataSet data;
    data.text(0x0008, 0x0060, "MG", "CS").text(0x0020, 0x0020, "A\\R", "CS").text(0x0008, 0x0070, "ACME", "LO");
    data.text(0x0008, 0x0016, "1.2.840.10008.5.1.4.1.1.1.2", "UI");
    itsHotlight.setDICOMDataObject(data.get());
    auto hotlight = Hotlight({100, 100, 500, 400});
    hotlight->setWindow(2000);
    hotlight->setLevel(9000);
    std::unique_ptr<QNImage> image(itsHotlight.getHotLightImage(modality.get(), &itsState, hotlight.get()));
    ASSERT_TRUE(image);
    const std::uint16_t* starts = modality->getRowwiseEdgeStartPoints();
    const std::uint16_t* ends = modality->getRowwiseEdgeEndPoints();
    ASSERT_TRUE(starts && ends);
    int windowed = 0, kept = 0;
    for (int y = 100; y < 400; ++y)
        for (int x = 100; x < 500; ++x) {
            const int value = phantom.Pixels()[static_cast<std::size_t>(y) * 512 + x];
            const bool tissue = ends[y] >= starts[y] && x >= starts[y] && x <= ends[y];
            const int expected = tissue ? itsHotlight.getLookupTable().valueAt(value) : (value & 0xFF);
            ASSERT_EQ(PixelAt<std::uint8_t>(*image, x - 100, y - 100), expected) << x << "," << y;
            (tissue ? windowed : kept)++;
            if (!tissue) { // outside the tissue edges lies the phantom's background, far below the tissue
                ASSERT_LT(value, options.tissue / 2) << x << "," << y;
            }
        }
    EXPECT_GT(windowed, 10000);
    EXPECT_GT(kept, 10000);
    lines();
}

// No hot-light image when the window gives no table, when no pixel of the area lies on the image (nothing
// is allocated for it, however large), for colour images and null arguments.
TEST_F(GlassProcessorTest, NoHotlightImageWhenThereIsNothingToWindow) {
    ImagePtr modality = ModalityImage(100, 60);
    modality->setBitsStored(0);
    auto hotlight = Hotlight({10, 10, 50, 30});
    EXPECT_EQ(itsHotlight.getHotLightImage(modality.get(), &itsState, hotlight.get()), nullptr);
    std::vector<LogLine> logged = lines();
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), (LogLine{1, "QNHotlightProcessor::getHotLightImageT: Invalid Data itsLookupTable == NULL"}));

    modality->setBitsStored(12);
    for (RECT area : {RECT{100, 0, 150, 60}, RECT{-1000000, -1000000, -10, -10}, RECT{30, 30, 30, 50},
                      RECT{50, 30, 10, 10}, RECT{1000000, 1000000, -1000000, 2000000}}) {
        hotlight->setImageArea(area);
        EXPECT_EQ(itsHotlight.getHotLightImage(modality.get(), &itsState, hotlight.get()), nullptr) << area.left;
    }
    expectNone();

    // An area across the whole image but far beyond it cannot be made: a clear error, nothing drawn.
    hotlight->setImageArea(RECT{-1000000, -1000000, 1000000, 1000000});
    EXPECT_THROW(itsHotlight.getHotLightImage(modality.get(), &itsState, hotlight.get()), QNException);
    logged = lines();
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), (LogLine{2, "QNHotlightProcessor::getHotLightImageT: Caught exception Failed to create "
                                         "the HotLight Image."}));

    ImagePtr colour = MakeImage<std::uint8_t>(30, 10, RGB_24, false, [](int, int) { return 1; });
    EXPECT_EQ(itsHotlight.getHotLightImage(colour.get(), &itsState, hotlight.get()), nullptr);
    expectOnly(1, "QNHotlightProcessor::getHotLightImage: ColorModel is not supported 5");
    EXPECT_EQ(itsHotlight.getHotLightImage(nullptr, &itsState, hotlight.get()), nullptr);
    expectOnly(1, "QNHotlightProcessor::getHotLightImageT: Invalid Argument theSource == NULL");
    EXPECT_EQ(itsHotlight.getHotLightImage(modality.get(), &itsState, nullptr), nullptr);
    expectOnly(1, "QNHotlightProcessor::getHotLightImageT: Invalid Argument theHotlight == NULL");

    ImagePtr display = DisplayImage(100, 60);
    EXPECT_EQ(itsHotlight.mergeHotlightImageWithSourceImage(nullptr, display.get(), hotlight.get()), nullptr);
    expectOnly(1, "QNHotlightProcessor::mergeHotlightImageWithSourceImage: Invalid Argument theHotlightImage == NULL");
    EXPECT_EQ(itsHotlight.mergeHotlightImageWithSourceImage(DisplayImage(4, 4), nullptr, hotlight.get()), nullptr);
    expectOnly(1, "QNHotlightProcessor::mergeHotlightImageWithSourceImage: Invalid Argument theSourceImage == NULL");
    EXPECT_EQ(itsHotlight.mergeHotlightImageWithSourceImage(DisplayImage(4, 4), display.get(), nullptr), nullptr);
    expectOnly(1, "QNHotlightProcessor::mergeHotlightImageWithSourceImage: Invalid Argument theHotlight == NULL");
    // A glass beside the display image merges nothing.
    hotlight->setImageArea(RECT{200, 0, 240, 20});
    EXPECT_EQ(itsHotlight.mergeHotlightImageWithSourceImage(DisplayImage(42, 22), display.get(), hotlight.get()),
              nullptr);
    expectNone();
}

// ---- The magnifier -------------------------------------------------------------------------------------------

QNMagnifyGlass Glass(int left, int top, int size, double zoom, int type, bool invert = false) {
    QNMagnifyGlass glass;
    glass.left = glass.xOffset = left;
    glass.top = glass.yOffset = top;
    glass.right = left + size;
    glass.bottom = top + size;
    glass.size = size;
    glass.zoomFactor = zoom;
    glass.type = type;
    glass.invert = invert;
    return glass;
}

class MagnifierTest : public RecordedLogTest {
protected:
    QNMagnifyProcessor itsProcessor;
};

// A glass may reach at most half its size beyond the left or top edge: -80 becomes -50 with a warning
// that names the glass as it is then.
TEST_F(MagnifierTest, OffsetsBelowHalfTheSizeAreRaised) {
    ImagePtr display = DisplayImage(200, 200, 10);
    QNMagnifyGlass glass = Glass(-80, 20, 100, 1.0, 1);
    QNImage* result = itsProcessor.applyMagnification(display.get(), &glass);
    ASSERT_NE(result, display.get());
    std::vector<LogLine> logged = lines();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], (LogLine{1, "QNMagnifyProcessor::applyMagnification : Magnify Glass OffsetX minimum value is "
                                     "XOffset = -50 YOffset = 20 Size = 100 ZoomFactor = 1.000000 Type = 1 "
                                     "BoundingRect(left = -80, top = 20, right = 20 bottom = 120"}));
    EXPECT_EQ(glass.xOffset, -80); // the caller's record is left as it was
    // The magnified copy is laid from x = 0 on, cut by the 50 columns that lie beyond the edge.
    EXPECT_EQ(PixelAt<std::uint8_t>(*result, 49, 50), 10);
}

// An inverted glass turns 10 into 245; a rectangular one replaces its whole rectangle, a circular one only
// the pixels inside its ellipse (less the mask's outline); the display image itself is never written.
TEST_F(MagnifierTest, RectangularAndCircularGlassesInvertTheirArea) {
    ImagePtr display = DisplayImage(120, 100, 10);
    for (int type : {1, 0}) {
        SCOPED_TRACE(type);
        QNMagnifyGlass glass = Glass(20, 30, 40, 2.0, type, true);
        QNImage* result = itsProcessor.applyMagnification(display.get(), &glass);
        ASSERT_NE(result, display.get());
        const auto region = RegionPixels(40, 40, 40);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 120; ++x) {
                bool inside = x >= 20 && x < 60 && y >= 30 && y < 70;
                if (inside && type == 0) {
                    const int gx = x - 20, gy = y - 30;
                    // Inside the ellipse and not on its outline: all four neighbours inside too.
                    auto in = [&](int px, int py) { return px >= 0 && py >= 0 && px < 40 && py < 40 && region[py][px]; };
                    inside = in(gx, gy) && in(gx - 1, gy) && in(gx + 1, gy) && in(gx, gy - 1) && in(gx, gy + 1);
                }
                ASSERT_EQ(PixelAt<std::uint8_t>(*result, x, y), inside ? 245 : 10) << x << "," << y;
            }
        EXPECT_EQ(PixelAt<std::uint8_t>(*display, 40, 50), 10);
    }
    lines();
}

// A colour image takes the magnified pixels inside the elliptic region itself (its outline included).
TEST_F(MagnifierTest, CircularGlassOnAColourImageUsesTheEllipticRegion) {
    ImagePtr display = MakeImage<std::uint8_t>(3 * 80, 60, RGB_24, false, [](int, int) { return 10; });
    display->setWidth(80);
    display->setColorModel(RGB_24);
    QNMagnifyGlass glass = Glass(10, 10, 30, 1.5, 0, true);
    QNImage* result = itsProcessor.applyMagnification(display.get(), &glass);
    ASSERT_NE(result, display.get());
    const auto region = RegionPixels(30, 30, 30);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            const bool inside = x >= 10 && x < 40 && y >= 10 && y < 40 && region[y - 10][x - 10];
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(static_cast<const std::uint8_t*>(result->getData())[y * result->getStepBytes() + 3 * x + c],
                          inside ? 245 : 10)
                    << x << "," << y;
        }
    lines();
}

// A glass of no size, one beside the image, and one far too large: the image comes back unchanged or a
// clear error is raised; nothing is read or written outside the images.
TEST_F(MagnifierTest, EmptyOffAndOversizedGlassesLeaveTheImage) {
    ImagePtr display = DisplayImage(50, 40, 10);
    EXPECT_EQ(itsProcessor.applyMagnification(display.get(), nullptr), display.get());
    EXPECT_EQ(itsProcessor.applyMagnification(nullptr, nullptr), nullptr);
    // Nothing to magnify: the merge says so.
    for (QNMagnifyGlass glass : {Glass(10, 10, 0, 2.0, 0), Glass(10, 10, -20, 2.0, 1)}) {
        EXPECT_EQ(itsProcessor.applyMagnification(display.get(), &glass), display.get()) << glass.toString().data();
        expectOnly(1, "QNMagnifyProcessor::mergeImages : Invalid Argument theMagImage == NULL.");
    }
    // Beside the image: magnified, but nothing of it lands on the image.
    for (QNMagnifyGlass glass : {Glass(60, 0, 20, 2.0, 0), Glass(0, 1000000, 20, 2.0, 1)}) {
        EXPECT_EQ(itsProcessor.applyMagnification(display.get(), &glass), display.get()) << glass.toString().data();
        expectNone();
    }
    QNMagnifyGlass huge = Glass(-1000000, -1000000, 2000000, 2.0, 0);
    EXPECT_THROW(itsProcessor.applyMagnification(display.get(), &huge), QNException);
    lines();
    EXPECT_EQ(PixelAt<std::uint8_t>(*display, 0, 0), 10);
    EXPECT_EQ(itsProcessor.apply(nullptr), nullptr);
    expectOnly(1, "QNMagnifyProcessor::apply: Invalid Argument theSource == NULL");
}

// ---- The elliptic mask -----------------------------------------------------------------------------------------

// A circular mask holds the pixels of the elliptic region that are not on its outline; unpacked, its rows
// come top row first whatever the mask's bottom-up order, and columns beyond the mask are clear.
TEST(EllipticMaskTest, CircularMaskIsTheEllipseLessItsOutline) {
    QNObject owner;
    for (int size : {1, 2, 7, 33, 64}) {
        SCOPED_TRACE(size);
        QNEllipticMask mask;
        mask.create(owner, size, size);
        ASSERT_EQ(mask.getWidth(), size);
        ASSERT_EQ(mask.getRowBytes() % 4, 0);
        const int step = (size + 31) / 32 * 32;
        const std::vector<std::uint8_t> plane = mask.unpack(owner, step, size);
        const auto region = RegionPixels(size, size, size);
        auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < size && y < size && region[y][x]; };
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < step; ++x) {
                const bool inside = in(x, y) && in(x - 1, y) && in(x + 1, y) && in(x, y - 1) && in(x, y + 1);
                ASSERT_EQ(plane[y * step + x], inside ? 0xFF : 0x00) << x << "," << y;
            }
    }
    // A mask that is not round: its upper half is its top rows.
    QNEllipticMask wide;
    wide.create(owner, 40, 10);
    const std::vector<std::uint8_t> plane = wide.unpack(owner, 64, 12);
    EXPECT_EQ(plane[0 * 64 + 20], 0x00);
    EXPECT_EQ(plane[5 * 64 + 20], 0xFF);
    EXPECT_EQ(plane[11 * 64 + 20], 0x00); // rows beyond the mask
}

TEST(EllipticMaskTest, NullArgumentsUnpackNothing) {
    LogRecording log;
    QNObject owner;
    std::uint8_t out[32] = {1};
    QNEllipticMask::unpackBitmap(owner, nullptr, out, 32, 1);
    EXPECT_EQ(out[0], 1);
    QNEllipticMask empty;
    EXPECT_TRUE(empty.unpack(owner, 0, 0).empty());
    const std::vector<LogLine> logged = LogRecording::take();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], (LogLine{1, "QNObject::unpackBitmap : Invalid Argument theBitmapMask == NULL || "
                                     "theUnpackedMask == NULL || theMaskRect == NULL"}));
}

} // namespace
