// Body-part region and edge detection: the lookup table onto 8 bits, the own analysis on a synthetic image,
// the persisted edges (edge file, private attribute, stored data of the wrong height), the time limit, and
// the skin-line path on the detector's mammogram phantoms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "rastro/base/QNException.h"
#include "rastro/model/QNImageModel.h"
#include "rastro/regions/ImageRegionsDetector.h"
#include "rastro/regions/QNTissueRegionData.h"
#include "rastro/tests/unit/DataSetSupport.h"
#include "rastro/tests/unit/RastroTestSupport.h"
#include "tergum/tests/phantom/MammogramPhantom.h"

// Reaches the detector's private steps.
class ImageRegionsDetectorTestAccess {
public:
    static short traceEdgeBoundaries(ImageRegionsDetector& detector, QNImage* image, char orientation,
                                     const TgmResult& result) {
        return detector.traceEdgeBoundaries(image, orientation, result);
    }
    static short findBodyPartRegion(ImageRegionsDetector& detector, QNImage* image) {
        return detector.findBodyPartRegion(image);
    }
};

namespace {

using rastro_test::DataSet;
using rastro_test::Monochrome;
using tergum_test::MammogramPhantom;
using tergum_test::PhantomOptions;
using Access = ImageRegionsDetectorTestAccess;

class ImageRegionsDetectorTest : public RecordedLogTest {
protected:
    void SetUp() override { LoadShippedDictionaries(); }

    // An image made by the model from pixels the test keeps (16 bits allocated); what the model logs (the
    // data sets here mostly have no SOP Class UID) is not these tests' concern.
    ImagePtr imageOf(std::vector<std::uint16_t>& pixels, int rows, int columns, int bitsStored, bool isSigned,
                     int photometric, DataSet& data) {
        itsRecords.push_back(std::make_unique<Renderable>(
            Monochrome(pixels, rows, columns, 16, bitsStored, isSigned, photometric)));
        ImagePtr image(itsModel.createImage(data.get(), itsRecords.back().get()));
        EXPECT_TRUE(image);
        lines();
        return image;
    }
    static std::vector<int> row(const std::uint16_t* values, int count) {
        return std::vector<int>(values, values + count);
    }
    static std::string folder() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        const std::string dir = std::string(QN_BINARY_DIR) + "/rastro-regions/" + info->name();
        std::filesystem::create_directories(dir);
        return dir;
    }

    QNImageModel itsModel;
    std::vector<std::unique_ptr<Renderable>> itsRecords;
};

std::uint8_t At(const QNImage& image, int x, int y) {
    return static_cast<const std::uint8_t*>(image.getData())[static_cast<std::ptrdiff_t>(y) * image.getStepBytes() + x];
}

// The image's range onto 0..255: min 100 / max 1100 gives 600 -> 128 and 100 -> 0 (255 for MONOCHROME1);
// a signed image maps by value, and values below the minimum (padding) stay at the dark or bright end.
TEST_F(ImageRegionsDetectorTest, LookupTableMapsTheRangeByValue) {
    struct Case {
        const char* what;
        std::vector<std::uint16_t> pixels;
        int bitsStored;
        bool isSigned;
        int photometric;
        std::vector<int> expected;
    };
    auto s = [](int v) { return static_cast<std::uint16_t>(v); };
    const Case cases[] = {
        {"MONOCHROME2", {100, 600, 1100, 350, 101, 1099}, 12, false, 2, {0, 128, 255, 64, 1, 255}},
        {"MONOCHROME1", {100, 600, 1100, 350, 101, 1099}, 12, false, 1, {255, 128, 0, 192, 255, 1}},
        {"signed by value", {s(-500), 0, 500, 250, s(-2000), s(-499)}, 16, true, 2, {0, 128, 255, 192, 0, 1}},
        {"signed MONOCHROME1", {s(-500), 0, 500, 250, s(-2000), s(-499)}, 16, true, 1, {255, 128, 0, 64, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint16_t> pixels = c.pixels;
        DataSet data;
        if (c.isSigned)
            data.raw(0x0028, 0x0120, data.word(s(-2000)), "SS");
        ImagePtr image = imageOf(pixels, 2, 3, c.bitsStored, c.isSigned, c.photometric, data);
        ASSERT_TRUE(image);
        ImageRegionsDetector detector;
        ImagePtr mapped(detector.getLUTAppliedImage(image.get()));
        ASSERT_TRUE(mapped);
        EXPECT_EQ(mapped->getColorModel(), MONOCHROME2_8);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(At(*mapped, i % 3, i / 3), c.expected[static_cast<std::size_t>(i)]) << i;
        lines();
    }

    // All zero, and a single value: status 4 and an exception.
    ImageRegionsDetector detector;
    std::vector<std::uint16_t> zeros(6, 0), flat(6, 9);
    DataSet data;
    ImagePtr image = imageOf(zeros, 2, 3, 12, false, 2, data);
    try {
        detector.getLUTAppliedImage(image.get());
        ADD_FAILURE() << "no exception";
    } catch (const QNException& e) {
        EXPECT_STREQ(e.why(), "All pixel data values are zero.");
    }
    EXPECT_EQ(detector.getStatus(), 4);
    image = imageOf(flat, 2, 3, 12, false, 2, data);
    EXPECT_THROW(detector.getLUTAppliedImage(image.get()), QNException);
    EXPECT_EQ(detector.getStatus(), 4);
    EXPECT_EQ(lines().back().text,
              "ImageRegionsDetector::getLUTAppliedImage: Caught exception Total Pixel Count value must be greater than zero.");
}

// A synthetic image (400 x 500): a bright run over 10 % of the rows, another over 40 %, and a saturated label.
std::vector<std::uint16_t> TwoRuns(int width, int height) {
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 100);
    auto fill = [&](int top, int bottom, int left, int right, auto value) {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                    static_cast<std::uint16_t>(value(x, y));
    };
    fill(50, 99, 40, 200, [](int, int) { return 2000; });                  // 10 % of the height
    fill(200, 399, 0, 300, [](int x, int y) { return 1500 + (x * 7 + y) % 50; }); // 40 %
    fill(460, 479, 350, 389, [](int, int) { return 4095; });               // a label, the image's maximum
    return pixels;
}

// The own analysis finds the 40 % run (dilated by 15 pixels), writes the attribute, and a second request
// on the same data set reads it back instead of detecting again.
TEST_F(ImageRegionsDetectorTest, OwnAnalysisFindsTheLargerRunAndPersistsIt) {
    const int width = 400, height = 500;
    std::vector<std::uint16_t> pixels = TwoRuns(width, height);
    DataSet data;
    data.text(0x0008, 0x0016, "1.2.840.10008.5.1.4.1.1.1.2", "UI");
    ImagePtr image = imageOf(pixels, height, width, 12, false, 2, data);
    ASSERT_TRUE(image);
    ImageRegionsDetector detector;
    EXPECT_TRUE(detector.isEdgeDetectionRequired(data.get()));
    ASSERT_TRUE(detector.detectBodyPartEdgesAndPersistInDICOMObject(image.get(), data.get()));
    EXPECT_EQ(detector.getStatus(), 0);
    const RECT region = detector.getBodyPartRegion();
    EXPECT_EQ(region.left, 0);
    EXPECT_EQ(region.top, 185);
    EXPECT_EQ(region.right, 315);
    EXPECT_EQ(region.bottom, 414);
    const std::uint16_t* starts = image->getRowwiseEdgeStartPoints();
    const std::uint16_t* ends = image->getRowwiseEdgeEndPoints();
    ASSERT_TRUE(starts && ends);
    // Every row of the run reaches column 315 but the few beside its corners, which the median rounds off.
    for (int y = 0; y < height; ++y) {
        ASSERT_EQ(starts[y], 0) << y;
        if (y < 185 || y > 414)
            ASSERT_EQ(ends[y], 0) << y;
        else if (y >= 190 && y <= 409)
            ASSERT_EQ(ends[y], 315) << y;
        else
            ASSERT_TRUE(ends[y] >= 305 && ends[y] <= 315) << y << ": " << ends[y];
    }
    std::vector<LogLine> taken = lines();
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.back().text.rfind("ImageRegionsDetector::Time taken to generate and save the edge data in DICOM Data "
                                      "Object is ", 0),
              0u);

    // The attribute: version 8, status 0, the region, one start and end per row.
    QNTissueRegionData stored;
    ASSERT_TRUE(stored.readEdgeData(data.get()));
    EXPECT_EQ(stored.getRowCount(), height);
    EXPECT_EQ(stored.getRegion().bottom, 414);
    EXPECT_FALSE(detector.isEdgeDetectionRequired(data.get()));

    // A second request reads it: no detection, the image's edges left as they are.
    ImagePtr again = imageOf(pixels, height, width, 12, false, 2, data);
    ImageRegionsDetector second;
    EXPECT_TRUE(second.detectBodyPartEdgesAndPersistInDICOMObject(again.get(), data.get()));
    EXPECT_EQ(again->getRowwiseEdgeStartPoints(), nullptr);
    taken = lines();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].text.rfind("ImageRegionsDetector::Time taken to read the edge data is ", 0), 0u);
}

// The edge file: written after a detection, read by the next request (edges and region handed to the
// image); stored data of another row count is detected again.
TEST_F(ImageRegionsDetectorTest, EdgeFileAndStoredDataOfTheWrongHeight) {
    const int width = 400, height = 500;
    std::vector<std::uint16_t> pixels = TwoRuns(width, height);
    const std::string edges = folder() + "/image.edge";
    std::remove(edges.c_str());
    DataSet data;
    ImagePtr image = imageOf(pixels, height, width, 12, false, 2, data);
    ImageRegionsDetector detector;
    detector.detectBodyPartRegionAndPersistToFile(image.get(), RWCString(edges), data.get());
    EXPECT_EQ(detector.getStatus(), 0);
    EXPECT_EQ(std::filesystem::file_size(edges), 2u * (7 + 2 * height));
    lines();

    ImagePtr again = imageOf(pixels, height, width, 12, false, 2, data);
    ImageRegionsDetector second;
    second.detectBodyPartRegionAndPersistToFile(again.get(), RWCString(edges), data.get());
    ASSERT_TRUE(again->getRowwiseEdgeStartPoints());
    EXPECT_EQ(row(again->getRowwiseEdgeEndPoints(), height), row(image->getRowwiseEdgeEndPoints(), height));
    EXPECT_EQ(second.getBodyPartRegion().bottom, 414);
    std::vector<LogLine> taken = lines();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].text.rfind("ImageRegionsDetector::Time taken to Read the Tissue Region Data is ", 0), 0u);

    // Edge data of ten rows in the data set (and no file): the image has 500, so it is detected again and
    // the attribute rewritten with 500 rows.
    QNTissueRegionData ten;
    ten.setVersion(8);
    ten.setRowCount(10);
    std::vector<std::uint16_t> columns(10, 3);
    ten.setRowwiseEdgeStartPoints(columns.data());
    ten.setRowwiseEdgeEndPoints(columns.data());
    DataSet tenRows;
    ASSERT_TRUE(ten.saveEdgeData(tenRows.get()));
    ImagePtr third = imageOf(pixels, height, width, 12, false, 2, tenRows);
    ImageRegionsDetector detectAgain;
    EXPECT_TRUE(detectAgain.detectBodyPartEdgesAndPersistInDICOMObject(third.get(), tenRows.get()));
    EXPECT_EQ(row(third->getRowwiseEdgeEndPoints(), height), row(image->getRowwiseEdgeEndPoints(), height));
    QNTissueRegionData rewritten;
    ASSERT_TRUE(rewritten.readEdgeData(tenRows.get()));
    EXPECT_EQ(rewritten.getRowCount(), height);
    // The same through the file path: a ten-row edge file is no use for this image either.
    ASSERT_TRUE(ten.saveEdgeFile(edges.c_str()));
    ImagePtr fourth = imageOf(pixels, height, width, 12, false, 2, data);
    ImageRegionsDetector fileAgain;
    fileAgain.detectBodyPartRegionAndPersistToFile(fourth.get(), RWCString(edges), data.get());
    EXPECT_EQ(row(fourth->getRowwiseEdgeEndPoints(), height), row(image->getRowwiseEdgeEndPoints(), height));
    EXPECT_EQ(std::filesystem::file_size(edges), 2u * (7 + 2 * height));
    lines();
}

// Past 30 seconds (an injected clock) the analysis stops with status 6 "Timeout": the attribute records the
// failure without rows and the request answers false; the edge-file request writes no file and passes the
// exception on.
TEST_F(ImageRegionsDetectorTest, TimeLimitStopsTheAnalysis) {
    const int width = 400, height = 500;
    std::vector<std::uint16_t> pixels = TwoRuns(width, height);
    DataSet data;
    ImagePtr image = imageOf(pixels, height, width, 12, false, 2, data);
    ImageRegionsDetector detector;
    int readings = 0;
    // 0 s after the lookup table and the threshold, 31.5 s after the median filter.
    detector.setElapsedSecondsClock([&readings] { return ++readings >= 3 ? 31.5 : 0.0; });
    EXPECT_FALSE(detector.detectBodyPartEdgesAndPersistInDICOMObject(image.get(), data.get()));
    EXPECT_EQ(detector.getStatus(), 6);
    EXPECT_EQ(readings, 3);
    std::vector<LogLine> taken = lines();
    auto has = [&](int level, const std::string& text) {
        return std::find(taken.begin(), taken.end(), LogLine{level, text}) != taken.end();
    };
    EXPECT_TRUE(has(1, "ImageRegionsDetector::detectBodyPartEdges: Time taken to get Medianfiltered Image 31.50 seconds, "
                       "which exceeds the maximum allowed time 30 seconds\n"));
    EXPECT_TRUE(has(2, "ImageRegionsDetector::getProcessedImage: Caught exception Timeout."));
    EXPECT_TRUE(has(1, "ImageRegionsDetector::detectBodyPartEdges: Error while Detecting the Body Part Edges."));
    EXPECT_EQ(image->getRowwiseEdgeStartPoints(), nullptr);
    const VR* element = data->GetVR(RWCString("QUORIN0"), RWCString("QUORINMammoEdges"));
    ASSERT_TRUE(element);
    ASSERT_EQ(element->GetLength(), 14u);
    QNTissueRegionData stored;
    ASSERT_TRUE(stored.readEdgeData(data.get()));
    EXPECT_EQ(stored.getStatus(), 6);
    EXPECT_EQ(stored.getRowCount(), 0);

    const std::string edges = folder() + "/timeout.edge";
    std::remove(edges.c_str());
    DataSet plain;
    ImageRegionsDetector toFile;
    toFile.setElapsedSecondsClock([] { return 30.01; });
    try {
        toFile.detectBodyPartRegionAndPersistToFile(image.get(), RWCString(edges), plain.get());
        ADD_FAILURE() << "no exception";
    } catch (const QNException& e) {
        EXPECT_STREQ(e.why(), "Timeout");
    }
    EXPECT_EQ(toFile.getStatus(), 6);
    EXPECT_FALSE(std::filesystem::exists(edges));
    lines();
}

// The region is the first run of valid rows a quarter of the image high, else the last run.
TEST_F(ImageRegionsDetectorTest, RegionIsTheFirstRunOfAQuarterOfTheHeight) {
    struct Run {
        int top, bottom, start, end;
    };
    struct Case {
        const char* what;
        std::vector<Run> runs;
        RECT region;
    };
    const Case cases[] = {
        {"10 % then 40 % then 30 %", {{5, 14, 3, 50}, {20, 59, 1, 70}, {65, 94, 0, 90}}, {1, 20, 70, 59}},
        {"none reaches a quarter: the last", {{5, 14, 3, 50}, {20, 39, 2, 60}, {50, 59, 4, 40}}, {4, 50, 40, 59}},
        {"first reaches it", {{0, 29, 5, 10}, {40, 99, 0, 99}}, {5, 0, 10, 29}},
        {"widths vary within the run", {{30, 34, 10, 20}, {35, 60, 8, 30}}, {8, 30, 30, 60}},
        {"an end beyond the image ends the run", {{10, 19, 2, 20}, {20, 40, 2, 100}}, {2, 10, 20, 19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint16_t> pixels(100 * 100, 1);
        DataSet data;
        ImagePtr image = imageOf(pixels, 100, 100, 12, false, 2, data);
        auto* starts = new std::uint16_t[100]();
        auto* ends = new std::uint16_t[100]();
        for (const Run& r : c.runs)
            for (int y = r.top; y <= r.bottom; ++y) {
                starts[y] = static_cast<std::uint16_t>(r.start);
                ends[y] = static_cast<std::uint16_t>(r.end);
            }
        image->setRowwiseEdgeStartPoints(starts);
        image->setRowwiseEdgeEndPoints(ends);
        ImageRegionsDetector detector;
        EXPECT_EQ(Access::findBodyPartRegion(detector, image.get()), 0);
        const RECT region = detector.getBodyPartRegion();
        EXPECT_EQ(region.left, c.region.left);
        EXPECT_EQ(region.top, c.region.top);
        EXPECT_EQ(region.right, c.region.right);
        EXPECT_EQ(region.bottom, c.region.bottom);
    }
}

// ---- Skin-line path ---------------------------------------------------------------------------------------

struct PhantomCase {
    const char* name;
    const char* orientation;
    int side;
    bool monochrome1;
    bool clippedBottom; // the detector warns (border status) and the edges still come
};

class SkinLineEdgesTest : public ImageRegionsDetectorTest, public ::testing::WithParamInterface<PhantomCase> {};

// The detector's line becomes row-wise edges that follow the phantom's outline (moved out by the margin
// the detector keeps by design), and the attribute is written.
TEST_P(SkinLineEdgesTest, EdgesFollowThePhantomOutline) {
    const PhantomCase& c = GetParam();
    PhantomOptions options;
    options.width = 2000;
    options.height = 2600;
    options.chestWallSide = c.side;
    options.monochrome1 = c.monochrome1;
    options.clippedBottom = c.clippedBottom;
    options.seed = 5;
    MammogramPhantom phantom(options);
    std::vector<std::uint16_t>& pixels = phantom.Pixels();
    DataSet data;
    data.text(0x0020, 0x0020, c.orientation, "CS").text(0x0008, 0x0070, "ACME", "LO");
    data.text(0x0008, 0x0016, "1.2.840.10008.5.1.4.1.1.1.2", "UI");
    ImagePtr image = imageOf(pixels, options.height, options.width, 14, false, c.monochrome1 ? 1 : 2, data);
    ASSERT_TRUE(image);
    ImageRegionsDetector detector;
    ASSERT_TRUE(detector.detectBodyPartEdgesUsingZephyrix(image.get(), data.get()));
    EXPECT_EQ(detector.getStatus(), 0);
    const std::uint16_t* starts = image->getRowwiseEdgeStartPoints();
    const std::uint16_t* ends = image->getRowwiseEdgeEndPoints();
    ASSERT_TRUE(starts && ends);

    const bool right = c.side == TgmRight;
    const RECT region = detector.getBodyPartRegion();
    const double scale = static_cast<double>(std::max(options.width, options.height) / 256);
    const double margin = 3.0 * scale; // the enlarged mask's 2 working pixels and the 0.003 dilation's 1
    double sum = 0.0, worst = 0.0;
    int counted = 0, within = 0;
    for (int y = 0; y < options.height; ++y) {
        if (y < region.top || y > region.bottom) {
            ASSERT_EQ(starts[y], 0) << y;
            ASSERT_EQ(ends[y], 0) << y;
            continue;
        }
        // The chest-wall side is the box's edge; the other is the skin line.
        ASSERT_EQ(right ? ends[y] : starts[y], right ? region.right : region.left) << y;
        const double x = right ? starts[y] : ends[y];
        const double fromWall = right ? options.width - 1 - x : x;
        if (fromWall < 5 * scale)
            continue;
        const double d = phantom.DistanceToBoundary(x, y);
        const double deviation = std::fabs((phantom.InsideBreast(x, y) ? -d : d) - margin);
        sum += deviation;
        worst = std::max(worst, deviation);
        within += deviation <= 1.5 * scale;
        ++counted;
    }
    ASSERT_GT(counted, options.height / 2);
    const double mean = sum / counted;
    std::printf("[ figures  ] %s: edge rows %d, deviation from the outline moved out by %.0f px: mean %.1f max %.1f "
                "px, %.1f %% of the rows within 1.5 x scale (scale %.0f)\n",
                c.name, counted, margin, mean, worst, 100.0 * within / counted, scale);
    EXPECT_LE(mean, 1.0 * scale);
    EXPECT_GE(within, counted * 95 / 100);
    EXPECT_LE(worst, 3.0 * scale);

    // The attribute holds the same rows.
    QNTissueRegionData stored;
    ASSERT_TRUE(stored.readEdgeData(data.get()));
    EXPECT_EQ(stored.getRowCount(), options.height);
    EXPECT_EQ(stored.getStatus(), 0);
    std::unique_ptr<std::uint16_t[]> storedEnds(stored.takeRowwiseEdgeEndPoints());
    EXPECT_EQ(row(storedEnds.get(), options.height), row(ends, options.height));
    std::vector<LogLine> taken = lines();
    EXPECT_NE(std::find_if(taken.begin(), taken.end(),
                           [](const LogLine& l) {
                               return l.text.rfind("ImageRegionsDetector::detectBodyPartEdgesUsingZephyrix: TGM_STATUS = ",
                                                   0) == 0;
                           }),
              taken.end());

    // A second request reads the attribute and hands the stored edges to a new image.
    ImagePtr again = imageOf(pixels, options.height, options.width, 14, false, c.monochrome1 ? 1 : 2, data);
    ImageRegionsDetector second;
    ASSERT_TRUE(second.detectBodyPartEdgesUsingZephyrix(again.get(), data.get()));
    EXPECT_EQ(row(again->getRowwiseEdgeEndPoints(), options.height), row(ends, options.height));
    EXPECT_EQ(second.getBodyPartRegion().bottom, region.bottom);
}

INSTANTIATE_TEST_SUITE_P(Phantoms, SkinLineEdgesTest,
                         ::testing::Values(PhantomCase{"LeftA", "A\\R", TgmLeft, false, false},
                                           PhantomCase{"RightP", "P\\L", TgmRight, false, false},
                                           PhantomCase{"RightPMonochrome1", "P\\FL", TgmRight, true, false},
                                           PhantomCase{"LeftAClippedBottom", "A\\FR", TgmLeft, false, true}),
                         [](const ::testing::TestParamInfo<PhantomCase>& info) { return info.param.name; });

// What the skin-line path refuses: orientations, scanned images, 8-bit images, no data set.
TEST_F(ImageRegionsDetectorTest, SkinLinePathRefusals) {
    std::vector<std::uint16_t> pixels(64 * 64, 500);
    pixels[0] = 900;
    struct Case {
        const char* what;
        void (*fill)(DataSet&);
        int status;
        LogLine line;
    };
    const Case cases[] = {
        {"AL", [](DataSet& d) { d.text(0x0020, 0x0020, "AL\\F", "CS"); }, 15,
         {1, "ImageRegionsDetector::detectBodyPartEdgesUsingZephyrix: Invalid Patient Orientation. ErrorCode = 15, "
             "Patient Orientation = L"}},
        {"no backslash", [](DataSet& d) { d.text(0x0020, 0x0020, "A", "CS"); }, 15,
         {1, "ImageRegionsDetector::detectBodyPartEdgesUsingZephyrix: Invalid Patient Orientation. ErrorCode = 15, "
             "Patient Orientation =  "}},
        {"missing", [](DataSet&) {}, 15,
         {1, "ImageRegionsDetector::detectBodyPartEdgesUsingZephyrix: Unable to retrieve Patient Orientation. Error "
             "Code = 15"}},
        {"PACSGEAR", [](DataSet& d) { d.text(0x0008, 0x0070, "PacsGear", "LO").text(0x0020, 0x0020, "A\\R", "CS"); }, 1,
         {4, "ImageRegionsDetector::detectBodyPartEdgesUsingZephyrix: Skipping the Tissue Region detection for "
             "Scanned images."}},
        {"FILM", [](DataSet& d) { d.text(0x0018, 0x7004, "FILM", "CS").text(0x0020, 0x0020, "A\\R", "CS"); }, 1,
         {4, "ImageRegionsDetector::detectBodyPartEdgesUsingZephyrix: Skipping the Tissue Region detection for "
             "Scanned images."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataSet data;
        c.fill(data);
        ImagePtr image = imageOf(pixels, 64, 64, 12, false, 2, data);
        lines();
        ImageRegionsDetector detector;
        EXPECT_FALSE(detector.detectBodyPartEdgesUsingZephyrix(image.get(), data.get()));
        EXPECT_EQ(detector.getStatus(), c.status);
        EXPECT_EQ(lines(), std::vector<LogLine>{c.line});
        EXPECT_EQ(image->getRowwiseEdgeStartPoints(), nullptr);
        EXPECT_EQ(data->GetVR(RWCString("QUORIN0"), RWCString("QUORINMammoEdges")), nullptr);
    }
    // PACSGEAR is skipped by the own analysis as well.
    DataSet scanned;
    scanned.text(0x0008, 0x0070, "PACSGEAR", "LO");
    ImagePtr image = imageOf(pixels, 64, 64, 12, false, 2, scanned);
    ImageRegionsDetector detector;
    EXPECT_FALSE(detector.detectBodyPartEdgesAndPersistInDICOMObject(image.get(), scanned.get()));
    EXPECT_FALSE(detector.isEdgeDetectionRequired(scanned.get()));
    detector.detectBodyPartRegionAndPersistToFile(image.get(), RWCString("/nonexistent/x.edge"), scanned.get());
    EXPECT_EQ(lines(), (std::vector<LogLine>{
                           {0, "ImageRegionsDetector::detectBodyPartEdgesAndPersistInDICOMObject: Skipping Body Tissue "
                               "Scan for PACSGEAR scanned images"},
                           {0, "ImageRegionsDetector::isEdgeDetectionRequired: Skipping Tissue Region detection for "
                               "PACSGEAR scanned image."},
                           {0, "ImageRegionsDetector::detectBodyPartRegionAndPersistToFile: Skipping the Tissue Region "
                               "detection for PACSGEAR scanned image."}}));

    // An 8-bit image (a converted 1-bit one) is not the skin-line detector's.
    std::vector<std::uint8_t> bits(64 * 64 / 8, 0xF0);
    Renderable packed = Monochrome(bits, 64, 64, 1, 1, false);
    DataSet oriented;
    oriented.text(0x0020, 0x0020, "A\\R", "CS");
    ImagePtr bytes(itsModel.createImage(oriented.get(), &packed));
    ASSERT_TRUE(bytes);
    lines();
    EXPECT_FALSE(detector.detectBodyPartEdgesUsingZephyrix(bytes.get(), oriented.get()));
    expectOnly(0, "ImageRegionsDetector::detectBodyPartEdgesUsingZephyrix: Skipping the Tissue Region detection for "
                  "image with BitsAllocated value 8.");

    EXPECT_FALSE(detector.detectBodyPartEdgesUsingZephyrix(nullptr, oriented.get()));
    EXPECT_EQ(detector.getStatus(), 2);
    expectOnly(1, "ImageRegionsDetector::detectBodyPartEdgesUsingZephyrix: Invalid Argument theSource == NULL || "
                  "theDICOMDataObject == NULL ErrorCode = 2");
    EXPECT_FALSE(detector.detectBodyPartEdgesAndPersistInDICOMObject(image.get(), nullptr));
    expectOnly(1, "ImageRegionsDetector::detectBodyPartEdgesAndPersistInDICOMObject: Invalid Argument "
                  "theDICOMDataObject == NULL");
    EXPECT_FALSE(detector.isEdgeDetectionRequired(nullptr));
}

// A skin-line box that ends on the row below the image (bottom = image height) is kept inside it: the
// first and last rows take their neighbours' values within the image.
TEST_F(ImageRegionsDetectorTest, BoxEndingBelowTheImageIsClamped) {
    const int width = 50, height = 40;
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width * height), 1);
    DataSet data;
    ImagePtr image = imageOf(pixels, height, width, 12, false, 2, data);
    for (char side : {'A', 'P'}) {
        SCOPED_TRACE(side);
        // Points from row 30 to row 40 (one past the last row), x 10..20; two points on row 31.
        std::vector<TgmPoint> points;
        for (int y = 30; y <= 40; ++y)
            points.push_back(TgmPoint{static_cast<std::int16_t>(10 + y - 30), static_cast<std::int16_t>(y)});
        points.insert(points.begin() + 2, TgmPoint{33, 31});
        TgmResult result{};
        result.skinLinePoints = points.data();
        result.numSkinLinePoints = static_cast<std::int32_t>(points.size());
        result.area = TgmArea{side == 'A' ? std::int16_t{0} : std::int16_t{10}, 30, 40, 10};
        ImageRegionsDetector detector;
        EXPECT_EQ(Access::traceEdgeBoundaries(detector, image.get(), side, result), 0);
        const RECT box = detector.getBodyPartRegion();
        EXPECT_EQ(box.top, 30);
        EXPECT_EQ(box.bottom, 39);
        EXPECT_EQ(box.right, side == 'A' ? 40 : 49);
        const std::vector<int> skin = row(side == 'A' ? image->getRowwiseEdgeEndPoints() : image->getRowwiseEdgeStartPoints(),
                                          height);
        const std::vector<int> wall = row(side == 'A' ? image->getRowwiseEdgeStartPoints() : image->getRowwiseEdgeEndPoints(),
                                          height);
        // Row 31 keeps its second point's x (33); rows 30 and 39 take their neighbours'.
        std::vector<int> expected(height, 0);
        for (int y = 30; y < 40; ++y)
            expected[static_cast<std::size_t>(y)] = y == 31 ? 33 : 10 + y - 30;
        expected[30] = expected[31];
        expected[39] = expected[38];
        EXPECT_EQ(skin, expected);
        for (int y = 0; y < height; ++y)
            EXPECT_EQ(wall[static_cast<std::size_t>(y)], y < 30 ? 0 : (side == 'A' ? 0 : 49)) << y;
    }
    lines();
}

} // namespace
