// The canvas renderer on a canvas surface in memory: what a paint shows against the buffer renderer's output
// for the same state, the event types of renderInOffScreen, the black canvas before any image, the
// composition of cross-reference lines, the once-only bitmap failure and the detection guard.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/canvas/MemoryCanvasSurface.h"
#include "platform/gdi/GdiFaults.h"
#include "rastro/base/QNException.h"
#include "rastro/drawing/QNAnnotationCollection.h"
#include "rastro/drawing/QNLine.h"
#include "rastro/drawing/QNShadowMode.h"
#include "rastro/drawing/QNText.h"
#include "rastro/pipeline/QNTransformation.h"
#include "rastro/presentation/QNGrayscalePresentationState.h"
#include "rastro/renderer/QNCanvasRenderer.h"
#include "rastro/renderer/QNFileRenderer.h"
#include "rastro/tests/unit/AnnotationScene.h"
#include "rastro/tests/unit/DataSetSupport.h"
#include "rastro/tests/unit/RastroTestSupport.h"

namespace {

using annotation_scene::Line;
using rastro_test::DataSet;

constexpr int kColumns = 90, kRows = 70;
constexpr int kWidth = 120, kHeight = 100;

// A 12-bit grey image: a ramp with a bright block.
struct Image {
    std::vector<std::uint16_t> pixels;
    DataSet dataSet;
    Renderable record{};

    Image() : pixels(static_cast<std::size_t>(kColumns * kRows)) {
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x)
                pixels[static_cast<std::size_t>(y * kColumns + x)] =
                    static_cast<std::uint16_t>(30 * x + 5 * y + (x > 50 && y < 30 ? 600 : 0));
        dataSet.text(0x0008, 0x0016, "1.2.840.10008.5.1.4.1.1.1.2", "UI")
            .text(0x0028, 0x0004, "MONOCHROME2", "CS")
            .us(0x0028, 0x0010, kRows)
            .us(0x0028, 0x0011, kColumns)
            .us(0x0028, 0x0100, 16)
            .us(0x0028, 0x0101, 12);
        record = rastro_test::Monochrome(pixels, kRows, kColumns, 16, 12, false);
    }
};

// A state with the window, and a text annotation when one is given.
QNGrayscalePresentationState* State(double centre, double width, const char* text = nullptr) {
    auto* state = new QNGrayscalePresentationState();
    state->setWindow(width, centre);
    state->setOverlayPlanesBurntIn(false);
    if (text) {
        auto* annotation = new QNText(text);
        annotation->setBoundingBox(5, 5, 110, 30);
        annotation->setStyle(260);
        annotation->setColor(0x00FFFF);
        state->getAnnotationCollection(QNPresentationState::kAnnotations)->addAnnotation(annotation);
    }
    return state;
}

// The buffer renderer's picture as 0x00RRGGBB pixels (8-bit grey or 24-bit blue-green-red).
std::vector<std::uint32_t> BufferPicture(QNBufferRenderer& renderer, int width, int height) {
    std::int64_t size = 0;
    const std::uint8_t* pixels = renderer.renderInMemory(width, height, size);
    std::vector<std::uint32_t> picture;
    if (!pixels)
        return picture;
    const std::int64_t count = std::int64_t{width} * height;
    for (std::int64_t i = 0; i < count; ++i) {
        if (size == count) {
            const std::uint32_t g = pixels[i];
            picture.push_back(g << 16 | g << 8 | g);
        } else {
            const std::uint8_t* p = pixels + 3 * i;
            picture.push_back(static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0]);
        }
    }
    return picture;
}

std::vector<std::uint32_t> Paint(QNCanvasRenderer& renderer, int width = kWidth, int height = kHeight) {
    MemoryCanvasSurface surface(width, height, 0x123456);
    renderer.renderInCanvas(surface);
    return surface.pixels();
}

class CanvasRendererTest : public RecordedLogTest {
protected:
    void SetUp() override { LoadShippedDictionaries(); }

    Image itsImage;
    QNCanvasRenderer itsCanvas;

    void model() { ASSERT_TRUE(itsCanvas.setImageModel(itsImage.dataSet.get(), &itsImage.record)); }
    const QNImage* transformed() const { return itsCanvas.getTransformation()->getTransformedImage(); }
};

TEST_F(CanvasRendererTest, NamesOfTheRenderers) {
    EXPECT_STREQ(itsCanvas.getClassName(), "QNCanvasRenderer");
    EXPECT_STREQ(QNFileRenderer().getClassName(), "QNFileRenderer");
}

TEST_F(CanvasRendererTest, BeforeAnyImageTheCanvasIsBlack) {
    MemoryCanvasSurface surface(33, 17, 0xFFFFFF);
    itsCanvas.renderInCanvas(surface);
    EXPECT_EQ(surface.putCount(), 1);
    EXPECT_EQ(surface.pixels(), std::vector<std::uint32_t>(33 * 17, 0));
    // Without a state there is nothing to render off screen either.
    itsCanvas.renderInOffScreen(kWidth, kHeight, 1);
    EXPECT_EQ(itsCanvas.getBitmapWidth(), 0);
    expectNone();
}

// A paint shows exactly what the buffer renderer hands out for the same state: with the annotation shadow on,
// an 8-bit bitmap through its grey table; with it off, a 24-bit one with the annotations drawn in colour over
// the grey picture (a state always counts as annotated: its lossy-compression caption has a colour).
TEST_F(CanvasRendererTest, PaintEqualsTheBufferRenderersPicture) {
    for (const bool shadow : {true, false}) {
        SCOPED_TRACE(shadow ? "shadow" : "colour");
        QNShadowMode::set(shadow);
        const char* text = shadow ? nullptr : "LEFT CC";
        Image image;
        QNCanvasRenderer canvas;
        QNBufferRenderer buffer;
        ASSERT_TRUE(canvas.setImageModel(image.dataSet.get(), &image.record));
        ASSERT_TRUE(buffer.setImageModel(image.dataSet.get(), &image.record));
        canvas.setPresentationState(State(1500, 3000, text));
        buffer.setPresentationState(State(1500, 3000, text));
        canvas.renderInOffScreen(kWidth, kHeight, 1);
        EXPECT_EQ(canvas.getBitmapWidth(), kWidth);
        EXPECT_EQ(canvas.getBitmapHeight(), kHeight);
        const std::vector<std::uint32_t> expected = BufferPicture(buffer, kWidth, kHeight);
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(kWidth * kHeight));
        EXPECT_EQ(Paint(canvas), expected);
        // A canvas larger than the bitmap keeps its own pixels outside it.
        MemoryCanvasSurface larger(kWidth + 5, kHeight + 3, 0x123456);
        canvas.renderInCanvas(larger);
        EXPECT_EQ(larger.pixel(kWidth + 2, 1), 0x123456u);
        EXPECT_EQ(larger.pixel(3, kHeight + 1), 0x123456u);
        EXPECT_EQ(larger.pixel(60, 50), expected[50 * kWidth + 60]);
    }
    QNShadowMode::set(false);
    expectNone();
}

TEST_F(CanvasRendererTest, EventTypesDecideWhatRunsAgain) {
    model();
    itsCanvas.setPresentationState(State(1500, 3000, "FIRST"));
    itsCanvas.renderInOffScreen(kWidth, kHeight, 1);
    const QNImage* first = transformed();
    const std::vector<std::uint32_t> firstPaint = Paint(itsCanvas);
    expectNone();

    // A new renderer starts with its annotations marked for drawing: the first type 0 redraws them.
    EXPECT_TRUE(itsCanvas.isAnnotationRedrawPending());
    itsCanvas.renderInOffScreen(kWidth, kHeight, 0);
    EXPECT_FALSE(itsCanvas.isAnnotationRedrawPending());
    expectNone();

    // Nothing changed, type 0: a warning, the bitmap stays.
    itsCanvas.renderInOffScreen(kWidth, kHeight, 0);
    expectOnly(1, "QNCanvasRenderer::renderInOffScreen : Unable to identify the presentation state changed event.");
    EXPECT_EQ(transformed(), first);
    EXPECT_EQ(Paint(itsCanvas), firstPaint);

    // Type 2 redraws the annotations over the same transformed image: a new text shows, the pipeline does not run.
    itsCanvas.setPresentationState(State(1500, 3000, "SECOND"));
    EXPECT_FALSE(itsCanvas.isTransformPending());
    itsCanvas.renderInOffScreen(kWidth, kHeight, 2);
    EXPECT_EQ(transformed(), first);
    const std::vector<std::uint32_t> secondPaint = Paint(itsCanvas);
    EXPECT_NE(secondPaint, firstPaint);

    // Showing the annotations changed: type 0 is taken as type 2.
    QNGrayscalePresentationState* hidden = State(1500, 3000, "SECOND");
    hidden->setAnnotationsShown(false);
    itsCanvas.setPresentationState(hidden);
    EXPECT_TRUE(itsCanvas.isAnnotationRedrawPending());
    itsCanvas.renderInOffScreen(kWidth, kHeight, 0);
    EXPECT_FALSE(itsCanvas.isAnnotationRedrawPending());
    EXPECT_EQ(transformed(), first);
    expectNone();

    // A new size always runs the pipeline, whatever the event type.
    itsCanvas.renderInOffScreen(kWidth - 20, kHeight - 10, 0);
    EXPECT_NE(transformed(), first);
    EXPECT_EQ(itsCanvas.getBitmapWidth(), kWidth - 20);
    EXPECT_EQ(itsCanvas.getBitmapHeight(), kHeight - 10);
    const QNImage* resized = transformed();

    // A changed window marks the transform; a paint in between keeps the mark, so type 0 still runs the pipeline.
    itsCanvas.setPresentationState(State(1000, 3000, "SECOND"));
    EXPECT_TRUE(itsCanvas.isTransformPending());
    Paint(itsCanvas, kWidth - 20, kHeight - 10);
    EXPECT_TRUE(itsCanvas.isTransformPending());
    itsCanvas.renderInOffScreen(kWidth - 20, kHeight - 10, 0);
    EXPECT_NE(transformed(), resized);
    EXPECT_FALSE(itsCanvas.isTransformPending());
    expectNone();

    // Unknown event types with nothing pending are refused like type 0.
    itsCanvas.renderInOffScreen(kWidth - 20, kHeight - 10, 7);
    expectOnly(1, "QNCanvasRenderer::renderInOffScreen : Unable to identify the presentation state changed event.");
}

// Cross-reference lines and the 3D cursor are drawn over a copy of the bitmap: every paint shows them once,
// and the bitmap itself never holds them.
TEST_F(CanvasRendererTest, LinesAndCursorAreComposedOverTheBitmap) {
    model();
    QNGrayscalePresentationState* state = State(1500, 3000);
    state->getAnnotationCollection(QNPresentationState::kCrossReferenceLines)
        ->addAnnotation(Line(0, 40, kWidth, 40, 0xFF0080));
    state->getAnnotationCollection(QNPresentationState::kThreeDCursor)->addAnnotation(Line(60, 10, 60, 90, 0x00FF00));
    itsCanvas.setPresentationState(state);
    itsCanvas.renderInOffScreen(kWidth, kHeight, 1);
    const std::vector<std::uint32_t> once = Paint(itsCanvas);
    EXPECT_EQ(Paint(itsCanvas), once);
    EXPECT_EQ(once[40 * kWidth + 20], 0x8000FFu);  // COLORREF 0xFF0080 is red 0x80, blue 0xFF
    EXPECT_EQ(once[70 * kWidth + 60], 0x00FF00u);

    QNBufferRenderer buffer;
    ASSERT_TRUE(buffer.setImageModel(itsImage.dataSet.get(), &itsImage.record));
    buffer.setPresentationState(State(1500, 3000));
    const std::vector<std::uint32_t> plain = BufferPicture(buffer, kWidth, kHeight);
    int differing = 0;
    for (std::size_t i = 0; i < plain.size(); ++i)
        differing += plain[i] != once[i];
    // The line's row (one pixel per column) and the cursor's column (80 rows), crossing once.
    EXPECT_EQ(differing, kWidth + 80 - 1);
    expectNone();
}

TEST_F(CanvasRendererTest, BitmapFailureIsReportedOncePerImageModel) {
    model();
    itsCanvas.setPresentationState(State(1500, 3000));
    // The renderer's own lines, leaving out the bitmap class's report of each failed creation.
    const auto rendererLines = [this] {
        std::vector<LogLine> own;
        for (const LogLine& line : lines())
            if (line.text.rfind("QNBitmap::", 0) != 0)
                own.push_back(line);
        return own;
    };
    const std::vector<LogLine> once = {
        {2, "QNCanvasRenderer::renderImage : Unable to create a bitmap for the transformed image"}};
    GdiFaults::arm(GdiFault::Bitmap);
    itsCanvas.renderInOffScreen(kWidth, kHeight, 1);
    itsCanvas.renderInOffScreen(kWidth, kHeight, 1);
    EXPECT_EQ(rendererLines(), once);
    model();
    itsCanvas.renderInOffScreen(kWidth, kHeight, 1);
    itsCanvas.renderInOffScreen(kWidth, kHeight, 1);
    EXPECT_EQ(rendererLines(), once);
    GdiFaults::clear(GdiFault::Bitmap);
    // No bitmap was ever made: a paint shows nothing.
    MemoryCanvasSurface surface(kWidth, kHeight, 0x123456);
    itsCanvas.renderInCanvas(surface);
    EXPECT_EQ(surface.putCount(), 0);
    itsCanvas.renderInOffScreen(kWidth, kHeight, 1);
    EXPECT_EQ(itsCanvas.getBitmapWidth(), kWidth);
    expectNone();
}

// A renderer whose detection flag a test can set, as a detection running on another thread would.
class BusyCanvas : public QNCanvasRenderer {
public:
    void setBusy(bool busy) { itsDetectionInProgress = busy ? 1 : 0; }
};

TEST_F(CanvasRendererTest, DetectionGuardRefusesASecondDetection) {
    BusyCanvas canvas;
    ASSERT_TRUE(canvas.setImageModel(itsImage.dataSet.get(), &itsImage.record));
    canvas.setBusy(true);
    const auto refused = [](auto call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const QNException& e) {
            EXPECT_STREQ(e.why(), "Body Part Region Detection is in progress...");
        }
    };
    refused([&] { canvas.detectBodyPartEdgesAndPersistInDICOMObject(); });
    refused([&] { canvas.detectBodyPartEdgesUsingZephyrix(nullptr); });
    refused([&] { canvas.detectBodyPartRegionAndPersistToFile(nullptr, nullptr); });
    EXPECT_TRUE(canvas.isDetectionInProgress());
    expectNone();

    // A detection that runs ends with the flag cleared.
    canvas.setBusy(false);
    canvas.detectBodyPartEdgesAndPersistInDICOMObject();
    EXPECT_FALSE(canvas.isDetectionInProgress());
    lines();
}

} // namespace
