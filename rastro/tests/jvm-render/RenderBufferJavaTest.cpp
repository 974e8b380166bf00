// What the renderers hand to Java on a real VM: renderInBuffer's direct byte buffer (packed rows, odd widths
// unskewed) and thumbnails copied into Java byte arrays, a short array refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rastro/presentation/QNGrayscalePresentationState.h"
#include "rastro/renderer/QNBufferRenderer.h"
#include "rastro/renderer/QNThumbnailRenderer.h"
#include "rastro/tests/unit/DataSetSupport.h"
#include "tests/support/JvmTest.h"

namespace {

using rastro_test::DataSet;

// Renders synthetic grayscale images with the native renderers and reads the results back through
// JNI, as Java would. Image supplies a data set and a record made from pixels whose displayed
// value is known in advance. One test compares the direct buffer's bytes with that value at their
// packed offsets; the other checks that thumbnail and icon copies succeed into an array that is
// large enough and fail into one a byte short.
class RenderBufferJavaTest : public JvmTest {
protected:
    void SetUp() override {
        JvmTest::SetUp();
        LoadShippedDictionaries();
    }
};

// A 14-bit image whose window (centre 2040.5, width 4081) maps 16k + 4 to exactly k.
struct Image {
    std::vector<std::uint16_t> pixels;
    DataSet dataSet;
    Renderable record{};

    Image(int w, int h) : pixels(static_cast<std::size_t>(w * h)) {
        // Each row starts three steps further on than the one above, so a wrong row length shows
        // up as wrong values. For x = 2, y = 1 the pixel is 16 * 5 + 4 = 84, which the window
        // takes to 84 / 16 = 5.25; the quarter makes rounding and cutting agree on 5.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint16_t>(16 * ((x + 3 * y) % 256) + 4);
        dataSet.text(0x0008, 0x0016, "1.2.840.10008.5.1.4.1.1.1.2", "UI").text(0x0028, 0x0004, "MONOCHROME2", "CS");
        // Height goes before width here, the reverse of this constructor's order.
        record = rastro_test::Monochrome(pixels, h, w, 16, 14, false);
    }
};

} // namespace

TEST_F(RenderBufferJavaTest, DirectBufferHoldsPackedRows) {
    for (int w : {1, 1023}) {
        SCOPED_TRACE(w);
        const int h = 6;
        Image image(w, h);
        QNBufferRenderer renderer;
        ASSERT_TRUE(renderer.setImageModel(image.dataSet.get(), &image.record));
        auto* state = new QNGrayscalePresentationState();
        state->setWindow(4081, 2040.5);
        state->setZoomFactor(1.0);
        renderer.setPresentationState(state);
        JNIEnv* e = env();
        jobject buffer = renderer.renderInBuffer(e, w, h);
        ASSERT_NE(buffer, nullptr);
        const jlong capacity = e->GetDirectBufferCapacity(buffer);
        const auto* bytes = static_cast<const std::uint8_t*>(e->GetDirectBufferAddress(buffer));
        // One or three bytes per pixel are both accepted: for 1023 by 6 that is 6138 or 18414
        // bytes, and step becomes 1 or 3.
        ASSERT_TRUE(capacity == std::int64_t{w} * h || capacity == 3 * std::int64_t{w} * h) << capacity;
        const int step = static_cast<int>(capacity / (std::int64_t{w} * h));
        // The outermost pixels are not compared, so at width 1 only the buffer and its capacity
        // are checked. At width 1023 and step 1, pixel (2, 1) must be byte 1023 + 2 = 1025.
        for (int y = 1; y + 1 < h; ++y)
            for (int x = 1; x + 1 < w; ++x)
                ASSERT_EQ(bytes[(static_cast<std::size_t>(y) * w + x) * step], (x + 3 * y) % 256) << x << "," << y;
        e->DeleteLocalRef(buffer);
    }
}

TEST_F(RenderBufferJavaTest, ThumbnailsFillJavaArraysOfTheirSize) {
    Image image(300, 200);
    QNThumbnailRenderer renderer;
    ASSERT_TRUE(renderer.setImageModel(image.dataSet.get(), &image.record));
    JNIEnv* e = env();
    const int w = 101, h = 37;
    // A thumbnail takes one byte per pixel: 101 * 37 = 3737 fits, 3736 is refused.
    jbyteArray exact = e->NewByteArray(w * h);
    EXPECT_TRUE(renderer.getRenderedPixelData(e, w, h, exact));
    jbyteArray tooShort = e->NewByteArray(w * h - 1);
    EXPECT_FALSE(renderer.getRenderedPixelData(e, w, h, tooShort));
    // Nothing was written into the short array.
    std::vector<jbyte> copied(static_cast<std::size_t>(w * h - 1), 1);
    // Java zeroes a new array while copied starts at 1, so zeros show both that the region was
    // read and that the refused call wrote nothing.
    e->GetByteArrayRegion(tooShort, 0, w * h - 1, copied.data());
    for (jbyte b : copied)
        ASSERT_EQ(b, 0);

    // An icon read into an array too short for it is refused as well.
    DataSet destination;
    ASSERT_TRUE(renderer.addIconImageSequenceToDestDDO(renderer.getInputImage(), image.dataSet.get(), false,
                                                       destination.get()));
    DICOMDataObject* icon = QNThumbnailRenderer::getIconImageSequenceItemDDO(destination.get());
    jbyteArray iconArray = e->NewByteArray(128 * 128);
    EXPECT_TRUE(QNThumbnailRenderer::getIconImageSequencePixelData(e, icon, 0, 0, iconArray));
    jbyteArray shortIcon = e->NewByteArray(128 * 128 - 1);
    EXPECT_FALSE(QNThumbnailRenderer::getIconImageSequencePixelData(e, icon, 0, 0, shortIcon));
    takeLogLines();
}
