// The renderer's shortcuts against its general road: the plain copy where the zoom is the identity (or a
// whole-pixel pan at zoom 1), the window's display image zoomed in one pass without being made whole, the
// picture filled straight into the kept section bitmap, and the bands of rows.
// Each case renders the same image and state twice, once with the shortcuts off and once with them on, on
// renderers of their own, and the two pictures must be the same bytes: odd sizes, every rotation with and
// without the flip, zooms below, at and above 1 (at 1 with pans), inversion, every interpolation, a colour
// image, MONOCHROME1, signed samples, and a window change on a renderer that keeps its section between renders.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rastro/base/QNFastPaths.h"
#include "rastro/drawing/QNShadowMode.h"
#include "rastro/presentation/QNColorPresentationState.h"
#include "rastro/presentation/QNGrayscalePresentationState.h"
#include "rastro/renderer/QNBufferRenderer.h"
#include "rastro/tests/unit/DataSetSupport.h"

namespace {

using rastro_test::DataSet;

// The shortcuts on or off for the scope, on again after it.
class Road {
public:
    explicit Road(bool theFast) { QNFastPaths::setEnabled(theFast); }
    ~Road() { QNFastPaths::setEnabled(true); }
    Road(const Road&) = delete;
    Road& operator=(const Road&) = delete;
};

// An image with its data set and decoded-pixel record: 14-bit grey (MONOCHROME2 or 1) or 8-bit RGB, the
// values a ramp with a pattern so that every row and column differs.
struct Image {
    std::vector<std::uint16_t> grey;
    std::vector<std::uint8_t> colour;
    DataSet dataSet;
    Renderable record{};
    bool isColour;

    Image(int columns, int rows, const char* photometric = "MONOCHROME2", bool isSigned = false)
        : isColour(std::strcmp(photometric, "RGB") == 0) {
        dataSet.text(0x0008, 0x0016, isColour ? "1.2.840.10008.5.1.4.1.1.7" : "1.2.840.10008.5.1.4.1.1.1.2", "UI")
            .text(0x0028, 0x0004, photometric, "CS")
            .us(0x0028, 0x0010, static_cast<std::uint16_t>(rows))
            .us(0x0028, 0x0011, static_cast<std::uint16_t>(columns));
        if (isColour) {
            colour.resize(static_cast<std::size_t>(columns) * rows * 3);
            for (std::size_t i = 0; i < colour.size(); ++i)
                colour[i] = static_cast<std::uint8_t>(i * 37 + i / 7);
            record = rastro_test::Colour(colour, rows, columns);
            return;
        }
        dataSet.us(0x0028, 0x0100, 16).us(0x0028, 0x0101, 14).us(0x0028, 0x0103, isSigned ? 1 : 0);
        grey.resize(static_cast<std::size_t>(columns) * rows);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) {
                const int value = (x * 131 + y * 61 + (x * y) % 97 * 41) % 16384 - (isSigned ? 8192 : 0);
                grey[static_cast<std::size_t>(y) * columns + x] = static_cast<std::uint16_t>(value);
            }
        record = rastro_test::Monochrome(grey, rows, columns, 16, 14, isSigned,
                                         std::strcmp(photometric, "MONOCHROME1") == 0 ? 1 : 2);
    }
};

struct Geometry {
    double zoom = 0.0; // 0: fit
    int panX = 0, panY = 0;
    short rotation = 0;
    bool flip = false;
    bool invert = false;
    int sharpen = 0;
};

QNPresentationState* StateFor(const Image& image, double centre, const Geometry& g) {
    QNPresentationState* state = image.isColour ? static_cast<QNPresentationState*>(new QNColorPresentationState())
                                                : new QNGrayscalePresentationState();
    state->setWindow(image.isColour ? 180 : 9000, centre);
    state->setColorWindowLevelApplied(image.isColour);
    state->setZoomFactor(g.zoom);
    state->setPan(g.panX, g.panY);
    state->setRotation(g.rotation);
    state->setHorizontalFlip(g.flip);
    state->setInvert(g.invert);
    state->setSharpenLevel(g.sharpen);
    state->setOverlayPlanesBurntIn(false);
    return state;
}

// The picture one road renders of the image into width x height, on a renderer of its own.
std::vector<std::uint8_t> Picture(Image& image, bool fast, const Geometry& g, int width, int height,
                                  double centre = 7000) {
    Road road(fast);
    QNBufferRenderer renderer;
    EXPECT_TRUE(renderer.setImageModel(image.dataSet.get(), &image.record));
    renderer.setPresentationState(StateFor(image, image.isColour ? 100 : centre, g));
    std::int64_t size = 0;
    const std::uint8_t* pixels = renderer.renderInMemory(width, height, size);
    EXPECT_NE(pixels, nullptr);
    if (!pixels)
        return {};
    EXPECT_EQ(size % (std::int64_t{width} * height), 0);
    return std::vector<std::uint8_t>(pixels, pixels + size);
}

std::string Describe(int w, int h, int outW, int outH, const Geometry& g) {
    return std::to_string(w) + "x" + std::to_string(h) + " into " + std::to_string(outW) + "x" +
           std::to_string(outH) + " zoom " + std::to_string(g.zoom) + " pan " + std::to_string(g.panX) + "," +
           std::to_string(g.panY) + " rotation " + std::to_string(g.rotation) + (g.flip ? " flipped" : "") +
           (g.invert ? " inverted" : "") + " sharpen " + std::to_string(g.sharpen);
}

void ExpectSameRoads(Image& image, int w, int h, int outW, int outH, const Geometry& g) {
    const std::vector<std::uint8_t> general = Picture(image, false, g, outW, outH);
    const std::vector<std::uint8_t> fast = Picture(image, true, g, outW, outH);
    ASSERT_FALSE(general.empty()) << Describe(w, h, outW, outH, g);
    EXPECT_TRUE(general == fast) << Describe(w, h, outW, outH, g);
}

TEST(RenderRoadsTest, OddSizesRotationsFlipsZoomsAndInversionGiveTheGeneralRoadsBytes) {
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{1, 1}, Size{3, 7}, Size{301, 190}}) {
        Image image(size.w, size.h);
        for (short rotation : {0, 90, 180, 270})
            for (bool flip : {false, true}) {
                const bool quarter = rotation == 90 || rotation == 270;
                const int w = quarter ? size.h : size.w, h = quarter ? size.w : size.h;
                struct Zoom {
                    double zoom;
                    int outW, outH, panX, panY;
                };
                const Zoom zooms[] = {
                    {0.0, w, h, 0, 0},                   // fit at the image's own size: the identity
                    {1.0, w, h, 0, 0},                   // zoom 1, no pan: the identity
                    {1.0, w, h, 2, -1},                  // zoom 1 with a pan: a whole-pixel shift
                    {1.0, w + 5, h + 3, -3, 4},          // zoom 1 into a larger output
                    {1.0, w > 2 ? w - 2 : 1, h, 1, 0},   // zoom 1 into a smaller output
                    {0.0, (w + 1) / 2, (h + 1) / 2, 0, 0}, // fit below 1
                    {0.37, w, h, 0, 0},                  // a zoom below 1
                    {2.5, w, h, -1, 2},                  // a zoom above 1
                };
                for (const Zoom& z : zooms)
                    for (bool invert : {false, true}) {
                        if (invert && z.panX != 0)
                            continue; // inversion is a table change: the cases without a pan show it
                        Geometry g;
                        g.zoom = z.zoom;
                        g.panX = z.panX;
                        g.panY = z.panY;
                        g.rotation = rotation;
                        g.flip = flip;
                        g.invert = invert;
                        ExpectSameRoads(image, size.w, size.h, z.outW, z.outH, g);
                    }
            }
    }
}

TEST(RenderRoadsTest, InterpolationsSharpeningColourMonochrome1AndSignedGiveTheGeneralRoadsBytes) {
    Image grey(301, 190), negative(57, 33, "MONOCHROME1"), colour(31, 17, "RGB"), signedGrey(45, 29, "MONOCHROME2", true);
    const int interpolation = QNPresentationState::getImageResamplingInterpolation();
    // Nearest, linear, cubic and super-sampling.
    for (int code : {1, QNPresentationState::kLinear, 4, QNPresentationState::kSuperSampling}) {
        QNPresentationState::updateImageResamplingInterpolation(code);
        for (const double zoom : {1.0, 0.5}) {
            Geometry g;
            g.zoom = zoom;
            g.panX = zoom == 1.0 ? -7 : 0;
            ExpectSameRoads(grey, 301, 190, 301, 190, g);
            ExpectSameRoads(negative, 57, 33, 57, 33, g);
            ExpectSameRoads(colour, 31, 17, 31, 17, g);
            ExpectSameRoads(signedGrey, 45, 29, 45, 29, g);
        }
    }
    QNPresentationState::updateImageResamplingInterpolation(interpolation);
    Geometry sharpened;
    sharpened.zoom = 1.0;
    sharpened.sharpen = 2;
    ExpectSameRoads(grey, 301, 190, 301, 190, sharpened);
    sharpened.zoom = 0.5;
    ExpectSameRoads(grey, 301, 190, 301, 190, sharpened);
    // With the annotation shadow on and nothing to give a palette, a grey picture stays 8 bits a pixel.
    QNShadowMode::set(true);
    Geometry identity;
    identity.zoom = 1.0;
    const std::vector<std::uint8_t> eight = Picture(grey, true, identity, 301, 190);
    EXPECT_EQ(eight.size(), std::size_t{301} * 190);
    ExpectSameRoads(grey, 301, 190, 301, 190, identity);
    ExpectSameRoads(grey, 301, 190, 150, 95, Geometry{});
    QNShadowMode::set(false);
}

TEST(RenderRoadsTest, AWindowChangeRedrawsTheKeptSectionAndASizeChangeMakesANewOne) {
    // One renderer per road through a series of windows and sizes: every picture the same bytes, and the
    // fast road's picture of a later render never holds the earlier one's pixels.
    Image image(64, 48);
    QNBufferRenderer general, fast;
    for (QNBufferRenderer* r : {&general, &fast})
        ASSERT_TRUE(r->setImageModel(image.dataSet.get(), &image.record));
    struct Step {
        double centre;
        int width, height;
        double zoom;
    };
    const Step steps[] = {{7000, 64, 48, 1.0}, {2000, 64, 48, 1.0}, {12000, 64, 48, 1.0},
                          {5000, 33, 25, 0.0}, {5000, 64, 48, 1.0}, {9000, 64, 48, 1.0}};
    for (const Step& s : steps) {
        Geometry g;
        g.zoom = s.zoom;
        std::vector<std::uint8_t> pictures[2];
        for (int k = 0; k < 2; ++k) {
            Road road(k == 1);
            QNBufferRenderer& r = k ? fast : general;
            r.setPresentationState(StateFor(image, s.centre, g));
            std::int64_t size = 0;
            const std::uint8_t* pixels = r.renderInMemory(s.width, s.height, size);
            ASSERT_NE(pixels, nullptr);
            pictures[k].assign(pixels, pixels + size);
        }
        EXPECT_TRUE(pictures[0] == pictures[1]) << "centre " << s.centre << " size " << s.width << "x" << s.height;
    }
}

} // namespace
