// The transformation pipeline and the buffer renderer: a full render against a reference composed here from
// plain implementations of each step, the decisions of the presentation-state comparison, the fit, the output
// size rules, packed rows, pixel and statistics queries, and images, zooms, pans and outputs at the limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rastro/base/QNException.h"
#include "rastro/image/QNImage.h"
#include "rastro/pipeline/QNTransformation.h"
#include "rastro/pipeline/QNZoomPanProcessor.h"
#include "rastro/presentation/QNColorPresentationState.h"
#include "rastro/presentation/QNGrayscalePresentationState.h"
#include "rastro/renderer/QNBufferRenderer.h"
#include "rastro/tests/unit/DataSetSupport.h"
#include "rastro/tests/unit/RastroTestSupport.h"

namespace {

using rastro_test::DataSet;
using Grid = std::vector<std::vector<int>>;

// A grey image of 16-bit samples with its data set and decoded-pixel record, rendered by a buffer renderer.
struct GreyImage {
    std::vector<std::uint16_t> pixels;
    DataSet dataSet;
    Renderable record{};
    QNBufferRenderer renderer;

    GreyImage(int columns, int rows, int bitsStored, const std::vector<std::uint16_t>& values,
              const char* slope = nullptr, const char* intercept = nullptr, int padding = -1)
        : pixels(values) {
        dataSet.text(0x0008, 0x0016, "1.2.840.10008.5.1.4.1.1.1.2", "UI")
            .text(0x0028, 0x0004, "MONOCHROME2", "CS")
            .us(0x0028, 0x0010, static_cast<std::uint16_t>(rows))
            .us(0x0028, 0x0011, static_cast<std::uint16_t>(columns))
            .us(0x0028, 0x0100, 16)
            .us(0x0028, 0x0101, static_cast<std::uint16_t>(bitsStored));
        if (slope)
            dataSet.text(0x0028, 0x1053, slope, "DS").text(0x0028, 0x1052, intercept, "DS");
        if (padding >= 0)
            dataSet.us(0x0028, 0x0120, static_cast<std::uint16_t>(padding));
        record = rastro_test::Monochrome(pixels, rows, columns, 16, bitsStored, false);
        EXPECT_TRUE(renderer.setImageModel(dataSet.get(), &record));
    }
};

// A state with the window and no overlay planes.
QNGrayscalePresentationState* State(double centre, double width) {
    auto* state = new QNGrayscalePresentationState();
    state->setWindow(width, centre);
    state->setOverlayPlanesBurntIn(false);
    return state;
}

// The packed picture a render hands out, as rows of ints: 8-bit grey, or 24-bit with the three channels
// equal (the lossy caption's colour makes a state count as annotated, which renders in colour when the
// annotation shadow is off).
Grid Render(QNBufferRenderer& renderer, int width, int height) {
    std::int64_t size = 0;
    const std::uint8_t* pixels = renderer.renderInMemory(width, height, size);
    EXPECT_NE(pixels, nullptr);
    const std::int64_t count = std::int64_t{width} * height;
    EXPECT_TRUE(size == count || size == 3 * count) << size;
    Grid grid(static_cast<std::size_t>(height), std::vector<int>(static_cast<std::size_t>(width)));
    if (!pixels || (size != count && size != 3 * count))
        return grid;
    const int bytes = static_cast<int>(size / count);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = pixels + (static_cast<std::size_t>(y) * width + x) * bytes;
            if (bytes == 3) {
                EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
            }
            grid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = p[0];
        }
    return grid;
}

// The reference steps, each written from its definition.
Grid RotateClockwise(const Grid& in) {
    const std::size_t h = in.size(), w = in[0].size();
    Grid out(w, std::vector<int>(h));
    for (std::size_t y = 0; y < w; ++y)
        for (std::size_t x = 0; x < h; ++x)
            out[y][x] = in[h - 1 - x][y];
    return out;
}

Grid MirrorLeftRight(const Grid& in) {
    Grid out = in;
    for (auto& row : out)
        std::reverse(row.begin(), row.end());
    return out;
}

Grid HalveByAreaAverage(const Grid& in) {
    Grid out(in.size() / 2, std::vector<int>(in[0].size() / 2));
    for (std::size_t y = 0; y < out.size(); ++y)
        for (std::size_t x = 0; x < out[0].size(); ++x) {
            const int sum = in[2 * y][2 * x] + in[2 * y][2 * x + 1] + in[2 * y + 1][2 * x] + in[2 * y + 1][2 * x + 1];
            out[y][x] = static_cast<int>(std::floor(sum / 4.0 + 0.5));
        }
    return out;
}

Grid Convolve3x3(const Grid& in, const int (&kernel)[3][3]) {
    const int h = static_cast<int>(in.size()), w = static_cast<int>(in[0].size());
    Grid out = in;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i)
                    sum += kernel[j + 1][i + 1] * in[static_cast<std::size_t>(std::clamp(y + j, 0, h - 1))]
                                                     [static_cast<std::size_t>(std::clamp(x + i, 0, w - 1))];
            out[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = std::clamp(sum, 0, 255);
        }
    return out;
}

// The largest difference inside the 1-pixel frame.
int InteriorDifference(const Grid& a, const Grid& b) {
    int worst = 0;
    for (std::size_t y = 1; y + 1 < a.size(); ++y)
        for (std::size_t x = 1; x + 1 < a[0].size(); ++x)
            worst = std::max(worst, std::abs(a[y][x] - b[y][x]));
    return worst;
}

class PipelineTest : public RecordedLogTest {
protected:
    void SetUp() override { LoadShippedDictionaries(); }
};

} // namespace

// A 14-bit image whose values 16k + 4 the window (centre 2040.5, width 4081) maps to exactly k, so that each
// later step can be checked exactly: rotation 90, flip, zoom 0.5 (area average) and sharpen level 1.
TEST_F(PipelineTest, RenderEqualsTheComposedReference) {
    const int w = 96, h = 66;
    std::vector<std::uint16_t> values(static_cast<std::size_t>(w * h));
    Grid windowed(static_cast<std::size_t>(h), std::vector<int>(static_cast<std::size_t>(w)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int k = (3 * x + 7 * y + (x * y) % 13 + (x > 60 ? 90 : 0)) % 256;
            values[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint16_t>(16 * k + 4);
            windowed[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = k;
        }
    GreyImage image(w, h, 14, values);
    QNPresentationState::updateImageResamplingInterpolation(QNPresentationState::kSuperSampling);
    QNGrayscalePresentationState* state = State(2040.5, 4081);
    state->setRotation(90);
    state->setHorizontalFlip(true);
    state->setZoomFactor(0.5);
    state->setSharpenLevel(1);
    image.renderer.setPresentationState(state);
    const int W = h / 2, H = w / 2;
    const Grid rendered = Render(image.renderer, W, H);
    QNPresentationState::updateImageResamplingInterpolation(QNPresentationState::kLinear);

    Grid reference = HalveByAreaAverage(MirrorLeftRight(RotateClockwise(windowed)));
    reference = Convolve3x3(reference, {{0, -1, 0}, {-1, 5, -1}, {0, -1, 0}});
    EXPECT_EQ(InteriorDifference(rendered, reference), 0);

    EXPECT_FALSE(image.renderer.isTransformPending());
}

TEST_F(PipelineTest, FitPlacesTheImageCentred) {
    const QNZoomPanProcessor::Placement fit = QNZoomPanProcessor::place(512, 256, 0.0, 7, 9, 100, 100);
    EXPECT_EQ(fit.scale, 0.1953125);
    EXPECT_EQ(fit.x, 0);
    EXPECT_EQ(fit.y, 25);
    const QNZoomPanProcessor::Placement zoomed = QNZoomPanProcessor::place(512, 256, 2.5, 7, -9, 100, 100);
    EXPECT_EQ(zoomed.scale, 2.5);
    EXPECT_EQ(zoomed.x, 7);
    EXPECT_EQ(zoomed.y, -9);
}

// A picture at a quarter of the image's size: by default (linear) each pixel is the source pixel at its grid
// point, the top-left one of its 4 x 4 block, so a small bright spot elsewhere in the block is lost;
// super-sampling averages the block. The spot: one pixel of the block whose picture pixel is (3, 3).
TEST_F(PipelineTest, AQuarterSizePictureSamplesByDefaultAndAveragesWithSuperSampling) {
    // The process starts with linear interpolation.
    ASSERT_EQ(QNPresentationState::getImageResamplingInterpolation(), QNPresentationState::kLinear);
    struct Case {
        int spot; // the spot's column and row in the source
        int interpolation;
        int expected; // picture pixel (3, 3)
    } cases[] = {
        {12, QNPresentationState::kLinear, 255},       // the block's grid point
        {13, QNPresentationState::kLinear, 0},         // elsewhere in the block: dropped
        {13, QNPresentationState::kSuperSampling, 16}, // one of 16 pixels: 255 / 16
    };
    for (const Case& c : cases) {
        QNPresentationState::updateImageResamplingInterpolation(c.interpolation);
        std::vector<std::uint16_t> values(32 * 32, 0);
        values[static_cast<std::size_t>(c.spot * 32 + c.spot)] = 4095;
        GreyImage image(32, 32, 12, values);
        image.renderer.setPresentationState(State(2048, 4096));
        const Grid picture = Render(image.renderer, 8, 8);
        EXPECT_NEAR(picture[3][3], c.expected, 1) << c.spot << " " << c.interpolation;
    }
    QNPresentationState::updateImageResamplingInterpolation(QNPresentationState::kLinear);
}

// What a new presentation state changes: the transform flag, the annotation-redraw flag, or nothing.
TEST_F(PipelineTest, ComparisonDecidesWhatRunsAgain) {
    GreyImage image(40, 30, 12, std::vector<std::uint16_t>(1200, 100));
    image.renderer.setPresentationState(State(100, 200));
    Render(image.renderer, 40, 30);
    image.renderer.setAnnotationRedraw(false);

    struct Case {
        const char* name;
        void (*change)(QNPresentationState&);
        bool transform;
        bool redraw;
    };
    const Case cases[] = {
        {"identical", [](QNPresentationState&) {}, false, false},
        {"annotations hidden", [](QNPresentationState& s) { s.setAnnotationsShown(false); }, false, true},
        {"ultrasound regions hidden", [](QNPresentationState& s) { s.setUSRegionsShown(false); }, false, true},
        {"cross-reference lines hidden", [](QNPresentationState& s) { s.setCrossReferenceLinesShown(false); }, false, true},
        {"zoom in the last bit", [](QNPresentationState& s) { s.setZoomFactor(std::nextafter(0.0, 1.0)); }, true, false},
        {"window centre", [](QNPresentationState& s) { s.setWindow(200, 101); }, true, false},
        {"invert", [](QNPresentationState& s) { s.setInvert(true); }, true, false},
        {"VOI index", [](QNPresentationState& s) { s.setVOILUTIndex(1); }, true, false},
        {"pan", [](QNPresentationState& s) { s.setPan(0, 1); }, true, false},
        {"rotation", [](QNPresentationState& s) { s.setRotation(90); }, true, false},
        {"flip", [](QNPresentationState& s) { s.setHorizontalFlip(true); }, true, false},
        {"sharpen", [](QNPresentationState& s) { s.setSharpenLevel(2); }, true, false},
        {"overlays burnt in", [](QNPresentationState& s) { s.setOverlayPlanesBurntIn(true); }, true, false},
        {"colour window on a grey image", [](QNPresentationState& s) { s.setColorWindowLevelApplied(true); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the rendered state, then the change alone.
        image.renderer.setPresentationState(State(100, 200));
        Render(image.renderer, 40, 30);
        image.renderer.setAnnotationRedraw(false);
        QNGrayscalePresentationState* next = State(100, 200);
        c.change(*next);
        image.renderer.setPresentationState(next);
        EXPECT_EQ(image.renderer.isTransformPending(), c.transform);
        EXPECT_EQ(image.renderer.isAnnotationRedrawPending(), c.redraw);
    }
}

TEST_F(PipelineTest, OutputSizeRules) {
    QNTransformation transformation;
    EXPECT_FALSE(transformation.setWindowSize(0, 0));
    EXPECT_TRUE(transformation.setWindowSize(10, 20));
    EXPECT_FALSE(transformation.setWindowSize(10, 20));

    // A renderer that never rendered keeps 0 by 0: width 0 raises nothing.
    GreyImage fresh(8, 8, 12, std::vector<std::uint16_t>(64, 5));
    fresh.renderer.setPresentationState(State(5, 10));
    std::int64_t size = 0;
    EXPECT_NO_THROW(fresh.renderer.renderInMemory(0, 0, size));

    GreyImage image(8, 8, 12, std::vector<std::uint16_t>(64, 5));
    image.renderer.setPresentationState(State(5, 10));
    Render(image.renderer, 8, 8);
    try {
        image.renderer.renderInMemory(0, 8, size);
        ADD_FAILURE() << "no exception";
    } catch (const QNException& caught) {
        EXPECT_STREQ(caught.why(), "The image window width must be greater than zero.");
    }
    try {
        image.renderer.renderInMemory(8, -1, size);
        ADD_FAILURE() << "no exception";
    } catch (const QNException& caught) {
        EXPECT_STREQ(caught.why(), "The image window height must be greater than zero.");
    }
    // A zoom that cannot be made (an output beyond the largest image) fails the render with its reason; the
    // unzoomed image is never handed out as the asked size.
    try {
        image.renderer.renderInMemory(65535, 40000, size);
        ADD_FAILURE() << "no exception, " << size << " bytes";
    } catch (const QNException& caught) {
        EXPECT_NE(std::string(caught.why()).find("ippiMalloc(2621400000bytes)"), std::string::npos) << caught.why();
    }
    lines();
}

// Rows reach the caller packed, whatever the image's row padding, for odd widths too.
TEST_F(PipelineTest, OddWidthsArePackedWithoutSkew) {
    for (int w : {1, 3, 1023}) {
        SCOPED_TRACE(w);
        const int h = 5;
        std::vector<std::uint16_t> values(static_cast<std::size_t>(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                values[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint16_t>(16 * ((x + 40 * y) % 256) + 4);
        GreyImage image(w, h, 14, values);
        QNGrayscalePresentationState* state = State(2040.5, 4081);
        state->setZoomFactor(1.0);
        image.renderer.setPresentationState(state);
        const Grid rendered = Render(image.renderer, w, h);
        for (int y = 1; y + 1 < h; ++y)
            for (int x = 1; x + 1 < w; ++x)
                ASSERT_EQ(rendered[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)], (x + 40 * y) % 256)
                    << x << "," << y;
    }
}

TEST_F(PipelineTest, RotationOtherThanQuarterTurnsAndUnknownSharpenLevelsChangeNothing) {
    std::vector<std::uint16_t> values(24 * 16);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::uint16_t>((i * 37) % 4000);
    GreyImage plain(24, 16, 12, values);
    plain.renderer.setPresentationState(State(2000, 4000));
    const Grid expected = Render(plain.renderer, 24, 16);
    lines();
    GreyImage odd(24, 16, 12, values);
    QNGrayscalePresentationState* state = State(2000, 4000);
    state->setRotation(45);
    state->setSharpenLevel(4);
    odd.renderer.setPresentationState(state);
    EXPECT_EQ(Render(odd.renderer, 24, 16), expected);
    expectNone();
}

TEST_F(PipelineTest, PixelValuesHonourPaddingAndRescale) {
    // Stored range 100..900 (scanned); padding 50 below it; slope 2, intercept -1000.
    std::vector<std::uint16_t> values(16, 500);
    values[0] = 100;
    values[1] = 900;
    values[2] = 50;
    values[3] = 901;
    GreyImage image(4, 4, 12, values, "2", "-1000", 50);
    struct Case {
        int x, y;
        bool forDisplay;
        int expected;
    };
    const Case cases[] = {
        {2, 0, true, 100 * 2 - 1000},  // the padding value below the range reads as the minimum
        {1, 0, true, 900 * 2 - 1000},
        {3, 0, true, 901 * 2 - 1000},  // not the padding value: as stored
        {1, 1, false, 500 * 2 - 1000},
        {-1, 0, true, 0},              // outside the image
        {4, 0, true, 0},
        {0, 4, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(image.renderer.getPixelValue(c.x, c.y, c.forDisplay), c.expected) << c.x << "," << c.y;
    lines();
}

TEST_F(PipelineTest, StatisticsScaleTheDeviationWithoutTheIntercept) {
    std::vector<std::uint16_t> values(64 * 64);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::uint16_t>(100 + (i % 7) * 10);
    GreyImage raw(64, 64, 12, values);
    GreyImage scaled(64, 64, 12, values, "3", "-500");
    int a[4] = {}, b[4] = {};
    ASSERT_TRUE(raw.renderer.getPixelStatistics(8, 8, 40, 30, a));
    ASSERT_TRUE(scaled.renderer.getPixelStatistics(8, 8, 40, 30, b));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(b[i], a[i] * 3 - 500) << i;
    EXPECT_EQ(b[3], a[3] * 3);
    int none[4] = {};
    EXPECT_FALSE(raw.renderer.getPixelStatistics(0, 0, 64, 64, none));
    lines();
}

TEST_F(PipelineTest, ColourWindowNeedsWidthAndCentre) {
    // A colour image through the colour pipeline: with width 0 the window is not applied.
    std::vector<std::uint8_t> rgb(6 * 4 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>(i * 9);
    DataSet dataSet;
    dataSet.text(0x0008, 0x0016, "1.2.840.10008.5.1.4.1.1.7", "UI").text(0x0028, 0x0004, "RGB", "CS");
    Renderable record{};
    record.imageKind = 3;
    record.rows = 4;
    record.columns = 6;
    record.bitsAllocated = 8;
    record.bitsStored = 8;
    record.highBit = 7;
    record.pixelData = rgb.data();
    record.pixelDataLength = rgb.size();
    auto render = [&](double width, double centre) {
        QNBufferRenderer renderer;
        EXPECT_TRUE(renderer.setImageModel(dataSet.get(), &record));
        auto* state = new QNColorPresentationState();
        state->setColorWindowLevelApplied(true);
        state->setWindow(width, centre);
        state->setZoomFactor(1.0);
        renderer.setPresentationState(state);
        std::int64_t size = 0;
        const std::uint8_t* pixels = renderer.renderInMemory(6, 4, size);
        EXPECT_EQ(size, 6 * 4 * 3);
        if (!pixels)
            return std::vector<std::uint8_t>();
        return std::vector<std::uint8_t>(pixels, pixels + size);
    };
    const std::vector<std::uint8_t> unwindowed = render(0, 100);
    // Blue, green, red of an interior pixel as the image holds them.
    const std::size_t at = (1 * 6 + 2) * 3;
    EXPECT_EQ(unwindowed[at], rgb[at + 2]);
    EXPECT_EQ(unwindowed[at + 1], rgb[at + 1]);
    EXPECT_EQ(unwindowed[at + 2], rgb[at]);
    EXPECT_NE(render(20, 100), unwindowed);
    lines();
}

// Sizes, zooms and pans at their limits, and samples beyond the stored range: a picture, no fault.
TEST_F(PipelineTest, LimitsGiveDefinedOutput) {
    struct Case {
        const char* name;
        int columns, rows;
        double zoom;
        int panX, panY;
        int outWidth, outHeight;
    };
    const Case cases[] = {
        {"1 x 1", 1, 1, 0.0, 0, 0, 16, 16},
        {"1 x 65535", 1, 65535, 0.0, 0, 0, 64, 256},
        {"65535 x 1", 65535, 1, 0.0, 0, 0, 256, 64},
        {"zoom 1e-9", 300, 200, 1e-9, 0, 0, 64, 64},
        {"zoom 1e9", 300, 200, 1e9, 0, 0, 64, 64},
        {"pan to the lowest int", 300, 200, 1.0, INT_MIN, INT_MIN, 64, 64},
        {"pan to the highest int", 300, 200, 1.0, INT_MAX, INT_MAX, 64, 64},
        {"output 1 x 1", 300, 200, 0.0, 0, 0, 1, 1},
        {"output 8192 x 8192", 64, 64, 0.0, 0, 0, 8192, 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Samples above the 12 stored bits as well as within them.
        std::vector<std::uint16_t> values(static_cast<std::size_t>(c.columns) * static_cast<std::size_t>(c.rows));
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<std::uint16_t>(i % 3 == 0 ? 65535 : (i * 13) % 4096);
        GreyImage image(c.columns, c.rows, 12, values);
        QNGrayscalePresentationState* state = State(2048, 4096);
        state->setZoomFactor(c.zoom);
        state->setPan(c.panX, c.panY);
        // The largest output without the 5 x 5 kernel, to stay quick under the sanitizers.
        state->setSharpenLevel(c.outWidth > 4096 ? 0 : 3);
        image.renderer.setPresentationState(state);
        std::int64_t size = 0;
        const std::uint8_t* pixels = image.renderer.renderInMemory(c.outWidth, c.outHeight, size);
        ASSERT_NE(pixels, nullptr);
        const std::int64_t count = std::int64_t{c.outWidth} * c.outHeight;
        EXPECT_TRUE(size == count || size == 3 * count) << size;
        lines();
    }
}
