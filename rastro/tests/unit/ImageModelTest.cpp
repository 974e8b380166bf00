// The image model: borrowed and converted images, the stored range from the data set or the pixels, the
// rescale with its PET rule, windows, the record checks, and the pixel helpers beside it.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "rastro/model/QNImageInfo.h"
#include "rastro/model/QNImageModel.h"
#include "rastro/model/QNImageUtils.h"
#include "rastro/tests/unit/DataSetSupport.h"
#include "rastro/tests/unit/RastroTestSupport.h"

namespace {

using rastro_test::DataSet;
using rastro_test::Monochrome;

const char* const kCT = "1.2.840.10008.5.1.4.1.1.2";
const char* const kPET = "1.2.840.10008.5.1.4.1.1.128";

class ImageModelTest : public RecordedLogTest {
protected:
    // Googletest calls this before each TEST_F body, on a new fixture object. It hides any SetUp
    // of RecordedLogTest, so one that is added there has to be called from here.
    void SetUp() override { LoadShippedDictionaries(); }
};

// Row y begins y times the step in bytes after the first sample, so the pointer is moved as char
// and turned into T only for the column index. The step may exceed width times sizeof(T), and
// indexing the image as one flat array would then drift from the second row on. T must have the
// width of the image's samples, and x and y are not checked.
template <class T> T Sample(const QNImage& image, int x, int y) {
    return reinterpret_cast<const T*>(static_cast<const char*>(image.getData()) +
                                      static_cast<std::ptrdiff_t>(y) * image.getStepBytes())[x];
}

// Model examples as a table: what the image and the model hold after createImage.
TEST_F(ImageModelTest, ImagesAndRangesFollowTheRecordAndTheDataSet) {
    // The rows are plain aggregates, so their values must follow the order of the fields. The fill
    // function is a lambda without captures, which is why it converts to a function pointer; it
    // adds the attributes that set its row apart.
    struct Case {
        const char* what;
        std::vector<std::uint16_t> pixels; // 2 x 3
        int bitsStored;
        bool isSigned;
        void (*fill)(DataSet&);
        // True when the image must point at the caller's own pixel buffer, false when it must own
        // a converted copy.
        bool borrowed;
        int min, max;                      // the model's stored range
        // The stored range after slope and intercept. In the first row -2048 x 1 - 1024 = -3072
        // and 2047 x 1 - 1024 = 1023; rows without a rescale repeat the stored range.
        int minModality, maxModality;
    };
    const Case cases[] = {
        // Signed 12 bits in 16: converted, sign-extended from bit 11 (the high bits are noise), range of the copy.
        {"signed CT trimmed", {0xF800, 0x0FFF, 0x07FF, 0xA123, 0x0000, 0xF001}, 12, true,
         [](DataSet& d) { d.text(0x0028, 0x1053, "1", "DS").text(0x0028, 0x1052, "-1024", "DS"); }, false, -2048,
         2047, -3072, 1023},
        // Unsigned 12 bits with Smallest/Largest Image Pixel Value: borrowed, range from them, not from a scan.
        {"unsigned with smallest and largest", {5, 6, 7, 8, 9, 4000}, 12, false,
         [](DataSet& d) { d.us(0x0028, 0x0106, 10).us(0x0028, 0x0107, 3000); }, true, 10, 3000, 10, 3000},
        // QUORIN0 minimum 0x0010, maximum 0x0FF0, Pixel Representation 1, intercept -1024: -1008 to 3056.
        {"QUORIN range with intercept", {1, 2, 3, 4, 5, 6}, 16, true,
         [](DataSet& d) {
             // The private intercept goes into the stored range itself: 16 - 1024 = -1008 and 4080
             // - 1024 = 3056. The pixels run from 1 to 6, so a range taken by scanning them would
             // show at once. There is no standard rescale here, hence the modality range is the
             // same.
             d.us(0x0028, 0x0103, 1)
                 .quorin("QuorinMinPixelVal", d.word(0x0010))
                 .quorin("QuorinMaxPixelVal", d.word(0x0FF0))
                 .quorin("QuorinIntercept", d.dword(static_cast<std::uint32_t>(-1024)));
         },
         true, -1008, 3056, -1008, 3056},
        // The same without an intercept: the two values read as signed 16-bit.
        {"QUORIN range signed", {1, 2, 3, 4, 5, 6}, 16, true,
         [](DataSet& d) {
             // Read as signed words 0xFC00 is -1024 and 0x0400 is 1024. Read as unsigned, the
             // minimum would be 64512 and lie above the maximum.
             d.us(0x0028, 0x0103, 1).quorin("QuorinMinPixelVal", d.word(0xFC00)).quorin("QuorinMaxPixelVal", d.word(0x0400));
         },
         true, -1024, 1024, -1024, 1024},
        // (1021,0008)/(1021,0010) stand in when the private attributes are missing.
        {"legacy 1021 group", {1, 2, 3, 4, 5, 6}, 16, false,
         [](DataSet& d) { d.raw(0x1021, 0x0008, d.word(20), "US").raw(0x1021, 0x0010, d.word(900), "US"); }, true, 20,
         900, 20, 900},
        // Equal smallest and largest are ignored: the pixels are scanned.
        {"equal smallest and largest", {5, 6, 7, 8, 9, 4000}, 12, false,
         [](DataSet& d) { d.us(0x0028, 0x0106, 100).us(0x0028, 0x0107, 100); }, true, 5, 4000, 5, 4000},
        // A value above 2^bits stored - 1 is held at that limit.
        {"scan above the stored bits", {5, 6, 7, 8, 9, 5000}, 12, false, [](DataSet&) {}, true, 5, 4095, 5, 4095},
        // Pixel Padding Value is left out of the scan.
        {"padding left out", {65535, 6, 7, 65535, 900, 65535}, 16, false,
         [](DataSet& d) { d.us(0x0028, 0x0120, 65535); }, true, 6, 900, 6, 900},
        // Signed 16 bits stored 16: borrowed, the scan reads signed samples.
        {"signed full words", {0xFC18, 0x03E8, 0, 1, 2, 3}, 16, true, [](DataSet&) {}, true, -1000, 1000, -1000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A borrowed image points into this vector, so it is declared before the image and
        // destroyed after it. Each row gets its own copy because the table is const.
        std::vector<std::uint16_t> pixels = c.pixels;
        Renderable record = Monochrome(pixels, 2, 3, 16, c.bitsStored, c.isSigned);
        DataSet data;
        // Set ahead of the row's own attributes because the rescale needs it: without a SOP Class
        // UID the model logs an error and ignores slope and intercept.
        data.text(0x0008, 0x0016, kCT, "UI");
        c.fill(data);
        QNImageModel model;
        ImagePtr image(model.createImage(data.get(), &record));
        ASSERT_TRUE(image);
        // Comparing the addresses proves the borrowing, which equal pixel values could not.
        // Ownership must be the exact opposite: an image that owned borrowed memory would free the
        // test's vector, and a copy without an owner would leak.
        EXPECT_EQ(image->getData() == pixels.data(), c.borrowed);
        EXPECT_EQ(image->ownsData(), !c.borrowed);
        EXPECT_EQ(model.getMinPixelValue(), c.min);
        EXPECT_EQ(model.getMaxPixelValue(), c.max);
        EXPECT_EQ(image->getMinPixelValue(), c.min);
        EXPECT_EQ(image->getMaxPixelValue(), c.max);
        EXPECT_EQ(model.getMinModalityValue(), c.minModality);
        EXPECT_EQ(model.getMaxModalityValue(), c.maxModality);
        EXPECT_EQ(image->getColorModel(), MONOCHROME2_16);
        EXPECT_EQ(image->isSigned(), c.isSigned);
        EXPECT_EQ(image->getWidth(), 3);
        EXPECT_EQ(image->getHeight(), 2);
        // Takes the lines this row logged and drops them, so that they are not counted against a
        // later check.
        lines();
    }
    // The trimmed copy holds the sign-extended values.
    std::vector<std::uint16_t> pixels = cases[0].pixels;
    Renderable record = Monochrome(pixels, 2, 3, 16, 12, true);
    DataSet data;
    data.text(0x0008, 0x0016, kCT, "UI");
    QNImageModel model;
    ImagePtr image(model.createImage(data.get(), &record));
    ASSERT_TRUE(image);
    // The low 12 bits decide: 0xF800 leaves 0x800, whose bit 11 is set, so it is -2048; 0x0FFF is
    // -1; 0x07FF is 2047; 0xA123 loses its top digit and gives 0x123; 0xF001 gives 1.
    const std::int16_t expected[2][3] = {{-2048, -1, 2047}, {0x123, 0, 1}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Sample<std::int16_t>(*image, x, y), expected[y][x]) << x << "," << y;
}

// Packed 1-bit samples become one byte each, 0 or 1, read from bit 7 down and across rows; a pixel count
// that is not a multiple of 8 is converted whole (ceil(rows x columns / 8) bytes).
TEST_F(ImageModelTest, PackedSamplesBecomeBytesWholly) {
    // Pairs of rows and columns. 8 x 8 fills 8 bytes exactly. 7 x 13 makes 91 samples, which need
    // 12 bytes with 3 bits used in the last, and its rows start inside a byte: row 1 begins at
    // sample 13, the bit 0x80 >> 5 of byte 1.
    for (auto size : {std::pair<int, int>{8, 8}, std::pair<int, int>{7, 13}}) {
        const int rows = size.first, columns = size.second, count = rows * columns;
        SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
        std::vector<std::uint8_t> bits(static_cast<std::size_t>((count + 7) / 8));
        std::vector<int> expected(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            // The pattern repeats after 9 samples, which shares no factor with 8 or 13, so a slip
            // by a byte or a row changes the result. Samples 0, 5 and 7 are the ones set in the
            // first byte, giving 0x85; reading from bit 0 up would see them in the wrong places.
            expected[static_cast<std::size_t>(i)] = (i * 7 + i / 3) % 3 == 0 ? 1 : 0;
            if (expected[static_cast<std::size_t>(i)])
                bits[static_cast<std::size_t>(i / 8)] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
        }
        expected.back() = 1; // the last sample sits in the last, partly used byte
        // For 91 samples the last index is 90, and 90 % 8 = 2 gives the mask 0x20. Rounding the
        // byte count down to 11 would convert 88 samples and miss this one.
        bits.back() |= static_cast<std::uint8_t>(0x80 >> ((count - 1) % 8));
        Renderable record = Monochrome(bits, rows, columns, 1, 1, false);
        record.highBit = 0;
        DataSet data;
        data.text(0x0008, 0x0016, kCT, "UI");
        QNImageModel model;
        ImagePtr image(model.createImage(data.get(), &record));
        ASSERT_TRUE(image);
        // The image describes the bytes it now holds, not the record's single bit, so drawing can
        // treat it as any other 8-bit grey image. The stored range still comes from the samples
        // and stays 0 to 1.
        EXPECT_EQ(image->getColorModel(), MONOCHROME2_8);
        EXPECT_EQ(image->getBitsAllocated(), 8);
        EXPECT_EQ(image->getBitsStored(), 8);
        EXPECT_EQ(image->getHighBit(), 7);
        EXPECT_FALSE(image->isSigned());
        EXPECT_EQ(model.getMinPixelValue(), 0);
        EXPECT_EQ(model.getMaxPixelValue(), 1);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(Sample<std::uint8_t>(*image, i % columns, i / columns), expected[static_cast<std::size_t>(i)])
                << i;
    }
    // Signed 4-bit samples: each moves up by 8, so that -8 becomes 0 and 7 becomes 15.
    std::vector<std::uint8_t> nibbles = {0x87, 0xF0};
    // The high half of a byte comes first. 0x87 holds -8 and 7, which become 0 and 15; 0xF0 holds
    // -1 and 0, which become 7 and 8. The shift keeps the order of the values while making them
    // fit an unsigned byte.
    Renderable record = Monochrome(nibbles, 1, 4, 4, 4, true);
    DataSet data;
    data.text(0x0008, 0x0016, kCT, "UI");
    QNImageModel model;
    ImagePtr image(model.createImage(data.get(), &record));
    ASSERT_TRUE(image);
    const int expected[4] = {0, 15, 7, 8};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(Sample<std::uint8_t>(*image, x, 0), expected[x]) << x;
}

// A record that does not hold together is refused before a pixel is read.
TEST_F(ImageModelTest, InconsistentRecordsGiveNullWithAWarning) {
    struct Case {
        const char* what;
        void (*change)(Renderable&);
    };
    // Each row spoils a good record of 2 x 3 words in 12 bytes. Three rows would need 18 bytes,
    // and so would RGB at 3 bytes a pixel. The huge row is about overflow: in 32 bits 0x7FFFFFFF x
    // 0x7FFFFFFF x 2 wraps to 2, a length that 12 bytes would satisfy.
    const Case cases[] = {
        {"buffer shorter than rows x columns x 2", [](Renderable& r) { r.pixelDataLength -= 1; }},
        {"rows beyond the buffer", [](Renderable& r) { r.rows = 3; }},
        {"bits stored 0", [](Renderable& r) { r.bitsStored = 0; }},
        {"bits stored 17", [](Renderable& r) { r.bitsStored = 17; }},
        {"high bit 16", [](Renderable& r) { r.highBit = 16; }},
        {"bits stored above bits allocated", [](Renderable& r) { r.bitsAllocated = 8; r.bitsStored = 12; }},
        {"bits allocated 12", [](Renderable& r) { r.bitsAllocated = 12; }},
        {"bits allocated 32", [](Renderable& r) { r.bitsAllocated = 32; }},
        {"no rows", [](Renderable& r) { r.rows = 0; }},
        {"negative columns", [](Renderable& r) { r.columns = -3; }},
        {"huge rows and columns", [](Renderable& r) { r.rows = 0x7FFFFFFF; r.columns = 0x7FFFFFFF; }},
        {"no pixels", [](Renderable& r) { r.pixelData = nullptr; }},
        {"unknown kind", [](Renderable& r) { r.imageKind = 2; }},
        {"RGB of 16 bits", [](Renderable& r) { r.imageKind = 3; r.bitsAllocated = 16; }},
        {"RGB shorter than 3 bytes a pixel", [](Renderable& r) { r.imageKind = 3; r.bitsAllocated = 8; r.bitsStored = 8; r.highBit = 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint16_t> pixels(6, 100);
        Renderable record = Monochrome(pixels, 2, 3, 16, 12, false);
        c.change(record);
        DataSet data;
        // Smallest and Largest Image Pixel Value are present, so a range could be had without
        // looking at the pixels. The record must be refused all the same.
        data.text(0x0008, 0x0016, kCT, "UI").us(0x0028, 0x0106, 1).us(0x0028, 0x0107, 2);
        QNImageModel model;
        EXPECT_EQ(model.createImage(data.get(), &record), nullptr);
        std::vector<LogLine> taken = lines();
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].level, 1);
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix. What follows in the brackets describes the record and differs from row to
        // row.
        EXPECT_EQ(taken[0].text.rfind("QNImageModel::createImage : Invalid Data theRenderable (", 0), 0u) << taken[0].text;
        // setData applies the same checks as createImage, although it makes no image.
        EXPECT_FALSE(model.setData(data.get(), &record));
        lines();
    }
    // The model keeps its earlier values when a later record is refused.
    std::vector<std::uint16_t> pixels = {7, 9, 8, 7, 9, 8};
    Renderable good = Monochrome(pixels, 2, 3, 16, 12, false);
    DataSet data;
    data.text(0x0008, 0x0016, kCT, "UI");
    QNImageModel model;
    ImagePtr image(model.createImage(data.get(), &good));
    ASSERT_TRUE(image);
    // The copy shares the pixels of the good record and differs in one field. If the model stored
    // anything before checking, the range 7 to 9 read below would be lost.
    Renderable bad = good;
    bad.bitsStored = 17;
    EXPECT_EQ(model.createImage(data.get(), &bad), nullptr);
    EXPECT_EQ(model.getMinPixelValue(), 7);
    EXPECT_EQ(model.getMaxPixelValue(), 9);

    QNImageModel empty;
    EXPECT_EQ(empty.createImage(nullptr, &good), nullptr);
    EXPECT_EQ(empty.createImage(data.get(), nullptr), nullptr);
    std::vector<LogLine> taken = lines();
    // One line for the record with 17 bits stored, then one for each null argument, in the order
    // of the calls. A null argument gives a null image and a warning, not a crash.
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[1].text, "QNImageModel::createImage : Invalid Argument theDICOMDataObject == NULL");
    EXPECT_EQ(taken[2].text, "QNImageModel::createImage : Invalid Argument theRenderable == NULL");
}

// The rescale with the PET rule, windows from the data set or the range, and the window range.
TEST_F(ImageModelTest, RescaleAndWindowsFollowTheDataSet) {
    // Decimal strings are read with a point whatever the process locale says.
    setenv("LOCPATH", QN_BINARY_DIR "/locale", 1);
    // The C library looks at LOCPATH while it loads a locale, so the variable has to be set before
    // this call. German uses a decimal comma: a plain strtod would stop at the point of "0.25" and
    // return 0, and would accept "2,5", which the last row of the table expects to be refused.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    struct Case {
        const char* what;
        const char* sopClass;
        const char* slope;
        const char* intercept;
        const char* width;
        const char* centre;
        bool present;
        // The slope asked for with the flag true, the slope asked for with it false, and the
        // intercept, which is the same for both.
        double displaySlope, slopeAsRead, interceptValue;
        // Width, then centre. With slope 2.5 and intercept -10 the pixels 100 to 1100 become 240
        // to 2740, so the width is 2500 and the centre 1490. Fractions are cut towards zero: 400.7
        // gives 400 and -50.2 gives -50.
        int window[2];
        // Smallest and largest width, then smallest and largest centre. The width may grow to
        // twice the span of the displayed values, and the centre stays within them: 25 - 1024.5 =
        // -999.5 is cut to -999 and 275 - 1024.5 to -749, with widths up to 500. A window in the
        // data set does not change these limits.
        int range[4];
    };
    // Pixels 100..1100 in all cases.
    const Case cases[] = {
        {"PET slope 0.25 displays with 1", kPET, "0.25", "0", nullptr, nullptr, true, 1.0, 0.25, 0.0, {1000, 600},
         {1, 2000, 100, 1100}},
        {"PET slope 2.5", kPET, "2.5", "-10", nullptr, nullptr, true, 2.5, 2.5, -10.0, {2500, 1490},
         {1, 5000, 240, 2740}},
        {"CT slope 0.25 everywhere", kCT, "0.25", "-1024.5", nullptr, nullptr, true, 0.25, 0.25, -1024.5, {250, -874},
         {1, 500, -999, -749}},
        {"window from the data set (first values)", kCT, "1", "0", "400.7\\800", "-50.2\\100", true, 1.0, 1.0, 0.0,
         {400, -50}, {1, 2000, 100, 1100}},
        {"window of zeros falls back", kCT, nullptr, nullptr, "0", "0", false, 1.0, 1.0, 0.0, {1000, 600},
         {1, 2000, 100, 1100}},
        // A width below 1 would show two levels: taken as no window, whatever the centre.
        {"width 0 with a centre falls back", kCT, nullptr, nullptr, "0", "2048", false, 1.0, 1.0, 0.0,
         {1000, 600}, {1, 2000, 100, 1100}},
        {"negative width falls back", kCT, nullptr, nullptr, "-40", "300", false, 1.0, 1.0, 0.0, {1000, 600},
         {1, 2000, 100, 1100}},
        {"width 0.5 falls back", kCT, nullptr, nullptr, "0.5", "300", false, 1.0, 1.0, 0.0, {1000, 600},
         {1, 2000, 100, 1100}},
        {"width 1 is kept", kCT, nullptr, nullptr, "1", "300", false, 1.0, 1.0, 0.0, {1, 300},
         {1, 2000, 100, 1100}},
        {"one of the window values missing", kCT, nullptr, nullptr, "300", nullptr, false, 1.0, 1.0, 0.0,
         {1000, 600}, {1, 2000, 100, 1100}},
        {"a slope without an intercept is no rescale", kCT, "2", nullptr, nullptr, nullptr, false, 1.0, 1.0, 0.0,
         {1000, 600}, {1, 2000, 100, 1100}},
        {"slope that is no number", kCT, "2,5", "0", nullptr, nullptr, false, 1.0, 1.0, 0.0, {1000, 600},
         {1, 2000, 100, 1100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint16_t> pixels = {100, 200, 1100, 500, 600, 700};
        Renderable record = Monochrome(pixels, 2, 3, 16, 12, false);
        DataSet data;
        data.text(0x0008, 0x0016, c.sopClass, "UI");
        // A null pointer leaves the attribute out altogether, which is a different case from an
        // attribute holding "0".
        if (c.slope)
            data.text(0x0028, 0x1053, c.slope, "DS");
        if (c.intercept)
            data.text(0x0028, 0x1052, c.intercept, "DS");
        if (c.width)
            data.text(0x0028, 0x1051, c.width, "DS");
        if (c.centre)
            data.text(0x0028, 0x1050, c.centre, "DS");
        QNImageModel model;
        ImagePtr image(model.createImage(data.get(), &record));
        ASSERT_TRUE(image);
        double slope = 0, intercept = 0;
        // Both outputs are written even when the result is false: they then hold slope 1 and
        // intercept 0, so a caller can apply them without looking at the result.
        EXPECT_EQ(model.getRescaleSlopeIntercept(slope, intercept, true), c.present);
        EXPECT_DOUBLE_EQ(slope, c.displaySlope);
        EXPECT_DOUBLE_EQ(intercept, c.interceptValue);
        model.getRescaleSlopeIntercept(slope, intercept, false);
        EXPECT_DOUBLE_EQ(slope, c.slopeAsRead);
        // Starting from -1, which no row expects, shows that both values are really written.
        int window[2] = {-1, -1};
        EXPECT_TRUE(model.getSystemGeneratedWindowLevel(window));
        EXPECT_EQ(window[0], c.window[0]);
        EXPECT_EQ(window[1], c.window[1]);
        int range[4] = {};
        EXPECT_TRUE(model.getWindowLevelRange(range));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(range[i], c.range[i]) << i;
        lines();
    }
    // The locale belongs to the whole process, so it is put back before other tests format or read
    // numbers.
    std::setlocale(LC_ALL, "C");

    // The log says why a file's window is not used.
    {
        std::vector<std::uint16_t> pixels = {100, 200, 1100, 500, 600, 700};
        Renderable record = Monochrome(pixels, 2, 3, 16, 12, false);
        DataSet data;
        data.text(0x0008, 0x0016, kCT, "UI").text(0x0028, 0x1051, "0", "DS");
        data.text(0x0028, 0x1050, "2048", "DS");
        QNImageModel model;
        ImagePtr image(model.createImage(data.get(), &record));
        ASSERT_TRUE(image);
        int window[2] = {};
        EXPECT_TRUE(model.getSystemGeneratedWindowLevel(window));
        expectOnly(1, "QNImageModel::getSystemGeneratedWindowLevel : Window Width (0028,1051) 0 is below 1 "
                      "(Window Center 2048): the window is taken from the pixel range");
    }

    // A range of one value yields width 1; a missing SOP Class UID leaves the rescale out, with an error.
    std::vector<std::uint16_t> flat(6, 300);
    // The span 300 - 300 is 0, and a window needs a width of at least 1. The centre stays 300
    // because the rescale is left out; with slope 2 and intercept 5 applied it would be 605. The
    // missing UID is logged as an error, yet the image is still made.
    Renderable record = Monochrome(flat, 2, 3, 16, 12, false);
    DataSet data;
    data.text(0x0028, 0x1053, "2", "DS").text(0x0028, 0x1052, "5", "DS");
    QNImageModel model;
    ImagePtr image(model.createImage(data.get(), &record));
    ASSERT_TRUE(image);
    expectOnly(2, "QNImageModel::updateRescaleSlopeIntercept: Failed to get the SOP Class UID.");
    int window[2] = {};
    EXPECT_TRUE(model.getSystemGeneratedWindowLevel(window));
    EXPECT_EQ(window[0], 1);
    EXPECT_EQ(window[1], 300);
}

// setData computes the default window's inputs without an image; a colour image clears an earlier grey
// image's rescale.
TEST_F(ImageModelTest, SetDataAndColourImages) {
    std::vector<std::uint16_t> grey = {0xF000, 0x0100, 0x0123, 0x0FFF, 0x0800, 0x07FF};
    Renderable record = Monochrome(grey, 2, 3, 16, 12, true);
    DataSet data;
    data.text(0x0008, 0x0016, kCT, "UI").text(0x0028, 0x1053, "2", "DS").text(0x0028, 0x1052, "-100", "DS");
    QNImageModel model;
    // No image is made here, so the scan itself has to trim the samples. Taken as full signed
    // words, 0xF000 would be -4096 and 0x0FFF 4095, and the range would come out too wide.
    ASSERT_TRUE(model.setData(data.get(), &record));
    // The trimmed scan: 0xF000 -> 0, 0x0FFF -> -1, 0x0800 -> -2048, 0x07FF -> 2047.
    EXPECT_EQ(model.getMinPixelValue(), -2048);
    EXPECT_EQ(model.getMaxPixelValue(), 2047);
    // The rescale applied to the trimmed range: -2048 x 2 - 100 = -4196 and 2047 x 2 - 100 = 3994.
    EXPECT_EQ(model.getMinModalityValue(), -4196);
    EXPECT_EQ(model.getMaxModalityValue(), 3994);

    std::vector<std::uint8_t> rgb(2 * 3 * 3, 77);
    Renderable colour{};
    colour.imageKind = 3;
    colour.rows = 2;
    colour.columns = 3;
    colour.bitsAllocated = 8;
    colour.bitsStored = 8;
    colour.highBit = 7;
    colour.pixelData = rgb.data();
    colour.pixelDataLength = rgb.size();
    ImagePtr image(model.createImage(data.get(), &colour));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getColorModel(), RGB_24);
    EXPECT_EQ(image->getData(), rgb.data());
    // Three pixels of 3 bytes without padding, since the image borrows the caller's tightly packed
    // rows.
    EXPECT_EQ(image->getStepBytes(), 9);
    EXPECT_TRUE(model.isColorImage());
    // The samples are all 77, so 0 to 255 shows that a colour image takes the full range of a byte
    // and is not scanned.
    EXPECT_EQ(model.getMinPixelValue(), 0);
    EXPECT_EQ(model.getMaxPixelValue(), 255);
    double slope = 0, intercept = 0;
    // The data set still carries slope 2 and intercept -100. The model must neither read them for
    // a colour image nor keep those of the grey image before it.
    EXPECT_FALSE(model.getRescaleSlopeIntercept(slope, intercept, true));
    EXPECT_DOUBLE_EQ(slope, 1.0);
    EXPECT_DOUBLE_EQ(intercept, 0.0);
    // Colour images take no window from the data set.
    data.text(0x0028, 0x1051, "10", "DS").text(0x0028, 0x1050, "20", "DS");
    int window[2] = {};
    EXPECT_TRUE(model.getSystemGeneratedWindowLevel(window));
    // The whole range gives width 255, and half of it, cut to a whole number, gives centre 127.
    // The data set's 10 and 20 would show here if they were used.
    EXPECT_EQ(window[0], 255);
    EXPECT_EQ(window[1], 127);
}

// The colour model of a record, by kind, bits allocated and photometric code.
TEST_F(ImageModelTest, ColourModelOfTheRecord) {
    struct Case {
        int kind, bitsAllocated, photometric;
        int model;
    };
    // Kind, bits allocated, photometric code, expected model. Among grey records code 2 gives a
    // MONOCHROME2 model, while 0, 1 and 7 give MONOCHROME1. One-bit samples count as 8-bit because
    // they are unpacked to bytes. A width of 12 bits or kind 2 has no model and gives 0.
    const Case cases[] = {{1, 1, 2, MONOCHROME2_8},  {1, 8, 1, MONOCHROME1_8},  {1, 8, 7, MONOCHROME1_8},
                          {1, 16, 2, MONOCHROME2_16}, {1, 16, 0, MONOCHROME1_16}, {1, 12, 2, 0},
                          {3, 8, 0, RGB_24},          {4, 16, 0, PALETTE_COLOR},  {2, 8, 2, 0}};
    std::vector<std::uint8_t> pixels(64);
    DataSet data;
    for (const Case& c : cases) {
        Renderable r{};
        r.imageKind = static_cast<std::uint16_t>(c.kind);
        r.bitsAllocated = static_cast<std::uint16_t>(c.bitsAllocated);
        r.photometric = c.photometric;
        r.rows = r.columns = 1;
        r.pixelData = pixels.data();
        r.pixelDataLength = pixels.size();
        QNImageModel model;
        // The result is left unread on purpose: bits stored is 0 in these records, which makes a
        // grey one invalid. The colour model is worked out from the record even when setData
        // refuses it.
        model.setData(data.get(), &r);
        EXPECT_EQ(model.getRenderableColorModel(), c.model) << c.kind << "/" << c.bitsAllocated;
        // This leans on the numbers behind the constants: grey models lie below 5, RGB_24 and
        // PALETTE_COLOR at 5 or above. Renumbering them breaks the check.
        EXPECT_EQ(model.isColorImage(), c.model >= 5);
    }
    QNImageModel model;
    EXPECT_EQ(model.getRenderableColorModel(), 0);
    lines();
}

// Lossy compression and presentation intent, the facts the presentation state shows as text.
TEST_F(ImageModelTest, LossyCompressionAndPresentationIntent) {
    std::vector<std::uint16_t> pixels(6, 5);
    Renderable record = Monochrome(pixels, 2, 3, 16, 12, false);
    record.isLossy = 1;
    record.lossyRatio = 15;
    struct Case {
        const char* modality;
        const char* sopClass;
        const char* intent;
        bool forProcessing;
    };
    // For MG the SOP class decides and the intent attribute is not heeded: the second row says FOR
    // PROCESSING but has the class of images for presentation, and gives false. For CR the
    // attribute decides, and when it is missing the answer is false. Without a modality neither is
    // enough.
    const Case cases[] = {
        {"MG", "1.2.840.10008.5.1.4.1.1.1.2.1", nullptr, true},
        {"MG", "1.2.840.10008.5.1.4.1.1.1.2", "FOR PROCESSING", false},
        {"CR", kCT, "FOR PROCESSING", true},
        {"CR", kCT, "FOR PRESENTATION", false},
        {"CR", kCT, nullptr, false},
        {nullptr, "1.2.840.10008.5.1.4.1.1.1.2.1", "FOR PROCESSING", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.modality ? c.modality : "no modality") + " " + c.sopClass);
        DataSet data;
        data.text(0x0008, 0x0016, c.sopClass, "UI");
        if (c.modality)
            data.text(0x0008, 0x0060, c.modality, "CS");
        if (c.intent)
            data.text(0x0008, 0x0068, c.intent, "CS");
        QNImageModel model;
        ImagePtr image(model.createImage(data.get(), &record));
        ASSERT_TRUE(image);
        // The marker values show that the outputs are left alone when the answer is false, so a
        // caller has to set its own defaults.
        RWCString text("unchanged");
        int colour = -1;
        EXPECT_EQ(model.getMGImagePresentationIntentType(text, colour), c.forProcessing);
        EXPECT_EQ(text, c.forProcessing ? "NOT FOR DIAGNOSTIC INTERPRETATION" : "unchanged");
        EXPECT_EQ(colour, c.forProcessing ? 255 : -1);
        int ratio = 0;
        bool mammogram = false;
        EXPECT_TRUE(model.getLossyCompressionInfo(ratio, mammogram));
        EXPECT_EQ(ratio, 15);
        // The mammogram flag follows the modality alone, whatever the SOP class; the last row has
        // a mammography class but no modality and gives false.
        EXPECT_EQ(mammogram, c.modality && std::string(c.modality) == "MG");
        lines();
    }
    record.isLossy = 0;
    DataSet data;
    QNImageModel model;
    int ratio = 0;
    bool mammogram = false;
    // A model that was never given data answers false with a warning. Once it has a record, false
    // simply means that the record is not marked lossy, even though its ratio is still 15.
    EXPECT_FALSE(model.getLossyCompressionInfo(ratio, mammogram));
    expectOnly(1, "QNImageModel::getCompressionTextAndColor : Invalid Data itsDICOMDataObject == NULL.");
    ImagePtr image(model.createImage(data.get(), &record));
    lines();
    EXPECT_FALSE(model.getLossyCompressionInfo(ratio, mammogram));
}

// Padding value read with the samples' sign; statistics to a window; the shadow pixel rule; image info.
TEST_F(ImageModelTest, PaddingStatisticsShadowAndInfo) {
    std::vector<std::uint16_t> pixels = {0xF830, 5, 6, 7, 8, 9};
    for (bool isSigned : {true, false}) {
        Renderable record = Monochrome(pixels, 2, 3, 16, 16, isSigned);
        DataSet data;
        data.text(0x0008, 0x0016, kCT, "UI").raw(0x0028, 0x0120, data.word(0xF830), isSigned ? "SS" : "US");
        QNImageModel model;
        ImagePtr image(model.createImage(data.get(), &record));
        ASSERT_TRUE(image);
        // The same word 0xF830 is -2000 as a signed sample and 63536 as an unsigned one. The value
        // must be read like the samples, or the scan would not recognise the padding among them.
        EXPECT_EQ(model.getPixelPaddingValue(), isSigned ? -2000 : 0xF830);
        EXPECT_EQ(image->getPixelPaddingValue(), isSigned ? -2000 : 0xF830);
        // In the signed pass the padding would be the minimum, -2000, if the scan counted it.
        EXPECT_EQ(model.getMinPixelValue(), 5);
    }
    QNImageModel none;
    EXPECT_EQ(none.getPixelPaddingValue(), 0);
    expectOnly(1, "QNImageModel::getPixelPaddingValue : Invalid Data itsDICOMDataObject == NULL || itsRenderable == NULL");

    // Statistics {min, max, mean, deviation} -> {width, centre}.
    QNImageUtils utils;
    std::vector<std::uint16_t> grey = {100, 200, 300, 400, 500, 600};
    Renderable record = Monochrome(grey, 2, 3, 16, 12, false);
    DataSet plain;
    plain.text(0x0008, 0x0016, kCT, "UI");
    QNImageModel model;
    ImagePtr image(model.createImage(plain.get(), &record));
    int stats[4] = {0, 1000, 500, 40};
    int window[2] = {};
    // The width is 2.5 times the deviation, 40 x 2.5 = 100, and the centre is the mean, 500.
    EXPECT_TRUE(utils.convertPixelStatisticsToWindowLevel(&model, stats, window));
    EXPECT_EQ(window[0], 100);
    EXPECT_EQ(window[1], 500);
    DataSet rescaled;
    rescaled.text(0x0008, 0x0016, kCT, "UI").text(0x0028, 0x1053, "2", "DS").text(0x0028, 0x1052, "-1024", "DS");
    QNImageModel rescaledModel;
    ImagePtr rescaledImage(rescaledModel.createImage(rescaled.get(), &record));
    // The rescale acts on both: the width is 40 x 2 x 2.5 = 200, while the intercept moves only
    // the centre, 500 x 2 - 1024 = -24.
    EXPECT_TRUE(utils.convertPixelStatisticsToWindowLevel(&rescaledModel, stats, window));
    EXPECT_EQ(window[0], 200);
    EXPECT_EQ(window[1], -24);
    int flat[4] = {100, 301, 200, 0};
    // A deviation of 0 would give a window without width, so half the span stands in for it and is
    // written back to the caller's array; 100 x 2.5 then gives the width 250.
    EXPECT_TRUE(utils.convertPixelStatisticsToWindowLevel(&model, flat, window));
    EXPECT_EQ(flat[3], 100); // (301 - 100) / 2 in the caller's statistics
    EXPECT_EQ(window[0], 250);
    lines();
    EXPECT_FALSE(utils.convertPixelStatisticsToWindowLevel(nullptr, stats, window));
    expectOnly(1, "QNImageUtils::convertPixelStatisticsToWindowLevel : Invalid Argument theImageModel == NULL || "
                  "theStatistics == NULL || theWLValues == NULL");

    // Shadow: below trunc(min + 0.86 range) the brightest value, else trunc(min + 0.28 range).
    struct Shade {
        int bytes;
        bool isSigned;
        int min, range, before, after;
    };
    // For 0 to 255 the limit is trunc(219.3) = 219, so 218 becomes 255 while 219 becomes
    // trunc(71.4) = 71. For signed words the limit is -32768 + 56360.1, cut to 23592: -1 lies
    // below it and goes to 32767, and 30000 goes to -14418.
    const Shade shades[] = {{1, false, 0, 255, 218, 255}, {1, false, 0, 255, 219, 71},
                            {2, false, 0, 65535, 56359, 65535}, {2, false, 0, 65535, 56360, 18349},
                            {2, true, -32768, 65535, -1, 32767}, {2, true, -32768, 65535, 30000, -14418},
                            {1, true, -128, 255, 100, -56}};
    for (const Shade& s : shades) {
        // The sample sits in the first bytes of a zeroed 32-bit word, because the function takes a
        // pointer to such a word whatever the sample size.
        std::int32_t word = 0;
        if (s.bytes == 1)
            *reinterpret_cast<std::uint8_t*>(&word) = static_cast<std::uint8_t>(s.before);
        else
            *reinterpret_cast<std::uint16_t*>(&word) = static_cast<std::uint16_t>(s.before);
        EXPECT_TRUE(utils.setShadowEffectToPixel(&word, s.isSigned, 8, s.bytes, s.min + s.range, s.min, s.range, 1, 1, 1));
        // The result is read back with the width and sign it was written with; a signed -56 read
        // as an unsigned byte would be 200.
        const int value = s.bytes == 1 ? (s.isSigned ? *reinterpret_cast<std::int8_t*>(&word) : *reinterpret_cast<std::uint8_t*>(&word))
                                       : (s.isSigned ? *reinterpret_cast<std::int16_t*>(&word) : *reinterpret_cast<std::uint16_t*>(&word));
        EXPECT_EQ(value, s.after) << s.bytes << " " << s.isSigned << " " << s.before;
    }
    EXPECT_FALSE(utils.setShadowEffectToPixel(nullptr, false, 8, 1, 255, 0, 255, 1, 1, 1));
    expectOnly(1, "QNImageUtils::setShadowEffectToPixel : Invalid Argument thePixPtr == NULL");

    // Image info: the sample type's extremes from its width.
    std::unique_ptr<QNImageInfo> info(utils.getImageInfo(image.get()));
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->isSigned);
    EXPECT_EQ(info->bitsStored, 12);
    EXPECT_EQ(info->bytesPerPixel, 2);
    // The limits follow the 2 bytes of the sample type and not the 12 bits stored, which would
    // give 4095.
    EXPECT_EQ(info->maxValue, 65535);
    EXPECT_EQ(info->minValue, 0);
    EXPECT_EQ(info->range, 65535);
    EXPECT_EQ(info->width, 3);
    EXPECT_EQ(info->height, 2);
    EXPECT_EQ(info->step, 6);
    ImagePtr signed8(QNProcessor::create(5, 4, MONOCHROME2_8, true));
    info.reset(utils.getImageInfo(signed8.get()));
    EXPECT_EQ(info->maxValue, 127);
    EXPECT_EQ(info->minValue, -128);
    EXPECT_EQ(info->range, 255);
    // Rows of an image that allocates its own memory are padded to a multiple of 32 bytes, unlike
    // the borrowed rows above with their step of 6.
    EXPECT_EQ(info->step % 32, 0);
    EXPECT_EQ(utils.getImageInfo(nullptr), nullptr);
    expectOnly(1, "QNImageUtils::getImageInfo : Invalid Argument theSource == NULL");
}

} // namespace
