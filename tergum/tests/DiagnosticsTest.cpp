/*
 * Tests diagnostic logging, picture dumping and the raster drawing beneath them through the files
 * they leave on disk. The usual path is that a test loads settings text into the process-wide
 * Diagnostics state, makes log or picture calls, then reads the log and the PNG files back from a
 * temporary folder. A fixed clock makes run folder names predictable, and settings and clock are
 * reset around each fixture test because that state outlives a test. Settings must be loaded
 * before a run folder is opened, and the folder opened before pictures are meant to land in it.
 * The raster tests at the end need neither settings nor files.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tergum/diagnostics/Diagnostics.h"
#include "tergum/diagnostics/PictureDump.h"
#include "tergum/diagnostics/RgbRaster.h"
#include "tergum/imaging/DownSampling.h"
#include "tergum/imaging/Preprocessing.h"
#include "tergum/model/RasterLine.h"
#include "tergum/tests/TergumTestSupport.h"

namespace {

using tergum::Diagnostics;
using tergum::Image16;
using tergum::PictureDump;
using tergum::RgbRaster;
using tergum_test::TempFolder;

// Ends in a newline so that value lines can be appended directly.
const std::string kKey = "[Software\\Lumeta\\Tergum]\n";

// The fields are joined without zero padding in run folder names: 2012, 1, 15, 5, 9, 33, 125 gives
// 20121155933125, the suffix the tests below expect.
tergum::Diagnostics::UtcTime FixedTime() { return {2012, 1, 15, 5, 9, 33, 125}; }

// Standard error sent to a file for the life of the object.
class CapturedStandardError {
public:
    // Keeps a duplicate of the real descriptor before replacing it, since dup2 closes whatever
    // STDERR_FILENO referred to. Once dup2 has run, descriptor 2 holds the file open by itself, so
    // fd can be closed.
    explicit CapturedStandardError(const std::filesystem::path& file) : file_(file) {
        saved_ = ::dup(STDERR_FILENO);
        // O_TRUNC matters because one file is reused for several captures; without it, longer text
        // from an earlier capture would remain behind a shorter one.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~CapturedStandardError() { Restore(); }
    // Ends the capture before reading, so anything written to standard error after this call goes
    // to the real stream and not into the file.
    std::string Text() {
        Restore();
        return tergum_test::ReadFile(file_);
    }

private:
    // Runs at most once per object: Text() and the destructor both call it, and the second call
    // finds saved_ at -1 and does nothing. Without that mark the destructor would use a descriptor
    // that is already closed.
    void Restore() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
    }
    std::filesystem::path file_;
    int saved_ = -1;
};

// Holds the temporary folder and the settings helpers. Log() reads the path that LogValue() puts
// in the settings, so a test must include LogValue() for its lines to show up there.
class DiagnosticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Diagnostics::SetClockForTesting(&FixedTime);
        tergum_test::LoadWithoutSettings();
    }
    // Undoes what the test set, since the clock and settings are static state that would otherwise
    // reach the next test in the process.
    void TearDown() override {
        Diagnostics::SetClockForTesting(nullptr);
        tergum_test::LoadWithoutSettings();
    }

    // Replaces the settings with the given value lines under the section header. Callers pass bare
    // lines such as "Debug = sz:1\n", each ended by a newline.
    void Load(const std::string& values) {
        tergum_test::LoadWithSettingsFile(folder_ / "settings.txt", kKey + values);
    }
    std::filesystem::path LogPath() const { return folder_ / "log.txt"; }
    std::string LogValue() const { return "File = sz:" + LogPath().string() + "\n"; }
    std::string Log() const { return tergum_test::ReadFile(LogPath()); }

    TempFolder folder_;
};

// Puts the severity in the text, so the log shows which calls passed. The order 0, 1, 2, 3, 5, -1
// must match the loop that builds the expected text.
void LogEverySeverity() {
    for (int severity : {0, 1, 2, 3, 5, -1})
        Diagnostics::Log(severity, "severity %d", severity);
}

// Read down the table, a severity appears at the first level that admits it: 2 at level 1, 1 at
// level 2, 0 at level 3, the unlisted values 5 and -1 at level 4, and 3 not before 1024. A
// negative level admits nothing.
TEST_F(DiagnosticsTest, LinesAreWrittenFromTheLevelTheirSeverityNeeds) {
    struct Case {
        const char* level;
        std::vector<int> written;
    };
    const Case cases[] = {
        {"0", {}},
        {"1", {2}},
        {"2", {1, 2}},
        {"3", {0, 1, 2}},
        {"4", {0, 1, 2, 5, -1}},
        {"1023", {0, 1, 2, 5, -1}},
        {"1024", {0, 1, 2, 3, 5, -1}},
        {"-3", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Debug = ") + c.level);
        // Lines are appended to the log, so each row has to start without the previous row's file.
        std::filesystem::remove(LogPath());
        Load(std::string("Debug = sz:") + c.level + "\n" + LogValue());
        LogEverySeverity();
        std::string expected;
        for (int severity : {0, 1, 2, 3, 5, -1}) {
            // Walks the severities in the order they were logged, not in the order of the table.
            // Level 2 lists {1, 2} and gives "severity 1\nseverity 2\n".
            if (std::find(c.written.begin(), c.written.end(), severity) != c.written.end())
                expected += "severity " + std::to_string(severity) + "\n";
        }
        EXPECT_EQ(Log(), expected);
        // Severity 2 is in every non-empty row, so it passes exactly when the level lets something
        // through.
        EXPECT_EQ(Diagnostics::Passes(2), !c.written.empty());
    }
}

// The file needs a Debug value stored as text and a level that admits the message; standard error
// needs DebugOut = 1 on top of that.
TEST_F(DiagnosticsTest, LogFileDebugOutputAndTheirSwitches) {
    const auto errors = folder_ / "stderr.txt";
    struct Case {
        std::string values;
        bool toFile;
        bool toStandardError;
    };
    const Case cases[] = {
        {LogValue(), false, false},                                          // File without Debug
        {LogValue() + "Debug = dword:00000003\n", false, false},            // a level that is not text
        {LogValue() + "Debug = sz:0\nDebugOut = sz:1\n", false, false},      // nothing passes level 0
        {LogValue() + "Debug = sz:2\nDebugOut = sz:1\n", true, true},
        {LogValue() + "Debug = sz:2\nDebugOut = sz:0\n", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        std::filesystem::remove(LogPath());
        Load(c.values);
        // Declared outside the block so the text survives the capture, while the expectations run
        // with standard error restored.
        std::string captured;
        {
            CapturedStandardError capture(errors);
            Diagnostics::Log(1, "Quality = %f", 1.0);
            captured = capture.Text();
        }
        EXPECT_EQ(Log(), c.toFile ? "Quality = 1.000000\n" : "");
        EXPECT_EQ(captured, c.toStandardError ? "Quality = 1.000000\n" : "");
    }
    // The default log file lies in the current folder.
    const auto previous = std::filesystem::current_path();
    // The default log name is relative, so the working folder is moved for this one call. It is
    // put back before the expectations, as it belongs to the whole process and later tests would
    // inherit it.
    std::filesystem::current_path(folder_.Path());
    Load("Debug = sz:1\n");
    Diagnostics::Log(2, "here");
    std::filesystem::current_path(previous);
    EXPECT_EQ(tergum_test::ReadFile(folder_ / "TergumLog.txt"), "here\n");
    EXPECT_EQ(tergum_test::Mode(folder_ / "TergumLog.txt"), 0600u);
}

// Under a comma locale plain printf formatting would give 0,003000, so the point in the expected
// text shows that the process locale is not used.
TEST_F(DiagnosticsTest, LinesAreFormattedInTheCLocaleAndEscaped) {
    ASSERT_TRUE(tergum_test::UseCommaLocale());
    Load("Debug = sz:3\n" + LogValue());
    Diagnostics::Log(0, "Dilation = %f", 0.003);
    // Control and non-ASCII bytes come out as \x and two hex digits. The embedded newline becomes
    // \x0A, so one call still makes one log line. The Z right after \xE9 is not a hex digit, so it
    // ends that escape in the literal.
    Diagnostics::Log(0, "manufacturer =%s", "A\x01\n\xE9Z\x7F");
    // Long enough to show that a line is not cut at a small fixed buffer size.
    Diagnostics::Log(0, "%s", std::string(3000, 'y').c_str());
    // Restored before the expectation so the comma locale does not reach later tests.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(Log(), "Dilation = 0.003000\nmanufacturer =A\\x01\\x0A\\xE9Z\\x7F\n" + std::string(3000, 'y') + "\n");
}

// The link exists before the settings are loaded, so opening the log by name would reach the
// target. An empty target afterwards shows that the line did not go through the link.
TEST_F(DiagnosticsTest, ALinkAtTheLogFilesNameIsNotFollowed) {
    const auto target = folder_ / "elsewhere.txt";
    tergum_test::WriteFile(target, "");
    std::filesystem::create_symlink(target, LogPath());
    Load("Debug = sz:1\n" + LogValue());
    Diagnostics::Log(2, "secret");
    EXPECT_EQ(tergum_test::ReadFile(target), "");
}

// The road of a run's first pictures: a run folder, the downsampled image, the three preprocessing
// pictures, each decoded by libpng back to the grey levels of the image it shows.
TEST_F(DiagnosticsTest, ARunWritesNumberedPicturesOfItsImagesIntoItsOwnFolder) {
    const auto dumps = folder_ / "dumps";
    Load("Debug = sz:3\n" + LogValue() + "DumpDir = sz:" + dumps.string() + "\n");

    const int nx = 700;
    const int ny = 520;
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(nx) * ny);
    // A fixed seed with a plain remainder gives the same pixels on every standard library; the
    // standard distributions may differ between them.
    std::mt19937 random(3);
    // The left half is a ramp from 9000 to 13152 and the right half is flat at 1200, both with
    // noise of 0 to 299. The top value, 13451, fits in 16 bits, and the spread keeps the grey
    // scaling below from dividing by zero.
    for (int y = 0; y < ny; ++y) {
        for (int x = 0; x < nx; ++x)
            pixels[static_cast<std::size_t>(y) * nx + x] = static_cast<std::uint16_t>(
                (x < nx / 2 ? 9000 + 8 * y : 1200) + static_cast<int>(random() % 300));
    }
    const TgmImage image = tergum_test::ImageRecord(nx, ny, pixels);

    Diagnostics::OpenPictureFolder("TgmDetect_");
    Image16 working;
    tergum::DownSampling::DownSampleByPixelType(image, 2.0, working);
    PictureDump::Image("InputDownsampled", working);
    // Kept because Preprocess changes its argument; the first picture is compared with this copy
    // and the median is recomputed from it.
    const Image16 downsampled = working;
    tergum::Preprocessing::Preprocess(working);

    const auto run = dumps / "TgmDetect_20121155933125";
    EXPECT_EQ(Diagnostics::RunFolderForTesting(), run);
    EXPECT_EQ(tergum_test::Mode(dumps), 0700u);
    EXPECT_EQ(tergum_test::Mode(run), 0700u);
    const Image16 median = tergum::Preprocessing::MedianFilter(downsampled, 1);
    // The Gaussian and the final picture are both compared with the finished image, so no pixel
    // may change between those two dumps.
    const struct {
        const char* file;
        const Image16* image;
    } expected[] = {{"0_InputDownsampled.png", &downsampled},
                    {"1_medianFiltered.png", &median},
                    {"2_gaussianFiltered.png", &working},
                    {"3_Preprocess.png", &working}};
    std::string expectedLog;
    for (const auto& e : expected) {
        SCOPED_TRACE(e.file);
        const auto path = run / e.file;
        expectedLog += "Image Dumped in " + path.string() + "\n";
        EXPECT_EQ(tergum_test::Mode(path), 0600u);
        // 8-bit RGB, as written.
        const std::string bytes = tergum_test::ReadFile(path);
        // A PNG has an 8-byte signature, 8 bytes of chunk length and type, then width and height
        // of 4 bytes each. That puts the bit depth at index 24 and the colour type at 25, where 2
        // means RGB.
        ASSERT_GT(bytes.size(), 26u);
        EXPECT_EQ(bytes[24], 8);
        EXPECT_EQ(bytes[25], 2);
        const auto picture = tergum_test::ReadPng(path);
        ASSERT_EQ(picture.width, e.image->width);
        ASSERT_EQ(picture.height, e.image->height);
        const auto count = static_cast<std::size_t>(e.image->width) * e.image->height;
        const int low = *std::min_element(e.image->pixels, e.image->pixels + count);
        const int high = *std::max_element(e.image->pixels, e.image->pixels + count);
        // Mismatches are counted so that a wrong scale gives one failure instead of one for every
        // channel of every pixel.
        int mismatches = 0;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                // Stretches the image's own range to 0..255 and truncates. With low 1000 and high
                // 2000, a pixel of 1500 gives 500 * 0.255 = 127.5, so 127. The comparison is
                // exact, so rounding instead would fail it.
                const int grey = static_cast<int>((e.image->At(x, y) - low) * (255.0 / (high - low)));
                for (int channel = 0; channel < 3; ++channel)
                    mismatches += picture.Channel(x, y, channel) != grey;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
    // Counts the folder's entries, so a fifth picture or a leftover temporary file would fail
    // here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(run), std::filesystem::directory_iterator()), 4);
    EXPECT_EQ(Log(), expectedLog);

    // A second run in the same millisecond gets the next free name and starts again at 0.
    Diagnostics::OpenPictureFolder("TgmDetect_");
    PictureDump::Image("InputDownsampled", downsampled);
    EXPECT_TRUE(std::filesystem::exists(dumps / "TgmDetect_20121155933125_0" / "0_InputDownsampled.png"));
    Diagnostics::OpenPictureFolder("TgmDetect_");
    EXPECT_EQ(Diagnostics::RunFolderForTesting(), dumps / "TgmDetect_20121155933125_1");
}

// An empty image writes nothing and takes no number, so the box drawn after it is still number 0.
TEST_F(DiagnosticsTest, PictureKindsDrawTheirOverlaysAndSkipEmptyImages) {
    const auto dumps = folder_ / "dumps";
    Load("DumpDir = sz:" + dumps.string() + "\n");
    // Made by hand because OpenPictureFolder, which would create it, is not called in this test.
    std::filesystem::create_directory(dumps);
    Image16 flat(20, 10);
    PictureDump::Image("Empty", Image16());
    EXPECT_EQ(Diagnostics::PictureNumberForTesting(), 0);
    PictureDump::ImageWithRectangle("Box", flat, 2, 3, 5, 4);
    EXPECT_EQ(Diagnostics::PictureNumberForTesting(), 1);
    // Without a run folder the pictures go into the picture folder itself.
    const auto picture = tergum_test::ReadPng(dumps / "0_Box.png");
    ASSERT_EQ(picture.width, 20);
    int green = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // The rectangle is x 2, y 3, width 5, height 4, and its far edges are drawn at 2 + 5 =
            // 7 and 3 + 4 = 7, both included.
            const bool onOutline = ((x == 2 || x == 7) && y >= 3 && y <= 7) || ((y == 3 || y == 7) && x >= 2 && x <= 7);
            const bool isGreen = picture.Channel(x, y, 0) == 0 && picture.Channel(x, y, 1) == 255 &&
                                 picture.Channel(x, y, 2) == 0;
            EXPECT_EQ(isGreen, onOutline) << x << "," << y;
            green += isGreen;
        }
    }
    // The outline spans 6 columns and 5 rows: two rows of 6 plus two sides of 3 between them make
    // 18.
    EXPECT_EQ(green, 18);
}

// Samples a few telling pixels of each kind of picture. The image is flat and comes out black
// where nothing is drawn, so black proves the absence of an overlay.
TEST_F(DiagnosticsTest, MaskContourAndCurvaturePictures) {
    const auto dumps = folder_ / "dumps";
    Load("DumpDir = sz:" + dumps.string() + "\n");
    Diagnostics::OpenPictureFolder("TgmDetect_");
    const Image16 image(20, 10);
    tergum::BinaryMask mask(20, 10);
    mask.Set(3, 4, 1);
    tergum::BinaryMask other(20, 10);
    other.Set(6, 7, 1);
    // The closing edge from (10,6) back to (2,2) passes through (6,4). That pixel tells a closed
    // contour, where it is red, from the open polyline, where it stays black.
    const tergum::Contour triangle{{2, 2}, {10, 2}, {10, 6}};
    PictureDump::ImageWithContour("Contour", image, triangle);
    PictureDump::ImageWithContour("Point", image, {{5, 5}});
    // Halving moves the line to (2,2)-(10,2), so (6,2) is red, while (12,4), which lies on the
    // unscaled line, stays black.
    PictureDump::ImageWithContour("Scaled", image, {{4, 4}, {20, 4}}, 0.5, 0.5);
    PictureDump::ImageWithPolyline("Open", image, triangle, true);
    PictureDump::ImageWithPoints("Points", image, {{5, 5}, {14, 5}});
    // Three values colour three edges: 1 is red along the top, 0 green down the right, -1 blue
    // along the bottom. The fourth side is not drawn, so (0,2) is black.
    PictureDump::ImageWithCurvature("Curvature", image, {{0, 0}, {5, 0}, {5, 5}, {0, 5}}, {1, 0, -1}, 0, 3);
    PictureDump::ImageWithMask("ImageMask", image, mask);
    PictureDump::Mask("Mask", mask);
    PictureDump::Mask("Nothing", tergum::BinaryMask());
    PictureDump::TwoMasks("Two", mask, other);
    PictureDump::MaskWithPolyline("MaskLine", mask, triangle, false);
    // Eleven calls give ten pictures, because the empty mask takes no number. That is why "Two" is
    // number 8 in the file names below.
    EXPECT_EQ(Diagnostics::PictureNumberForTesting(), 10);

    const auto red = RgbRaster::Colour(0);
    const auto yellow = RgbRaster::Colour(2);
    const auto green = RgbRaster::Colour(3);
    const auto blue = RgbRaster::Colour(4);
    const tergum::Rgb black{};
    const auto run = Diagnostics::RunFolderForTesting();
    // Decodes the file anew for every sample, which is affordable for pictures of 20 by 10.
    auto at = [&](const char* file, int x, int y) {
        const auto picture = tergum_test::ReadPng(run / file);
        return tergum::Rgb{picture.Channel(x, y, 0), picture.Channel(x, y, 1), picture.Channel(x, y, 2)};
    };
    const struct {
        const char* file;
        int x;
        int y;
        tergum::Rgb colour;
    } cases[] = {
        {"0_Contour.png", 6, 2, red},  {"0_Contour.png", 10, 4, red},   {"0_Contour.png", 6, 4, red}, // closing
        {"0_Contour.png", 6, 6, black}, {"1_Point.png", 7, 5, red},     {"1_Point.png", 5, 5, black},
        {"2_Scaled.png", 6, 2, red},   {"2_Scaled.png", 12, 4, black},  {"3_Open.png", 6, 2, red},
        {"3_Open.png", 6, 4, black},   {"4_Points.png", 14, 3, red},    {"5_Curvature.png", 2, 0, red},
        {"5_Curvature.png", 5, 2, green}, {"5_Curvature.png", 2, 5, blue}, {"5_Curvature.png", 0, 2, black},
        {"6_ImageMask.png", 3, 4, red}, {"7_Mask.png", 3, 4, yellow},   {"7_Mask.png", 4, 4, black},
        {"8_Two.png", 3, 4, red},      {"8_Two.png", 6, 7, yellow},     {"9_MaskLine.png", 6, 2, green},
        {"9_MaskLine.png", 3, 4, yellow},
    };
    for (const auto& c : cases)
        EXPECT_EQ(at(c.file, c.x, c.y), c.colour) << c.file << " " << c.x << "," << c.y;
}

TEST_F(DiagnosticsTest, NothingIsWrittenAnywhereWithoutASettingsFile) {
    const auto previous = std::filesystem::current_path();
    // With the working folder moved here, a log or picture written to a relative default path
    // would land in folder_ and fail the emptiness check.
    std::filesystem::current_path(folder_.Path());
    tergum_test::LoadWithoutSettings();
    Diagnostics::OpenPictureFolder("TgmDetect_");
    LogEverySeverity();
    Image16 image(40, 30);
    // One bright pixel gives the image a range of levels, so it is neither empty nor flat when it
    // is dumped.
    image.rows[5][5] = 1000;
    PictureDump::Image("InputDownsampled", image);
    tergum::Preprocessing::Preprocess(image);
    std::filesystem::current_path(previous);
    EXPECT_FALSE(Diagnostics::PicturesEnabled());
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path()));
}

TEST_F(DiagnosticsTest, APictureFolderThatCannotBeMadeGivesNoPicturesAndALogLine) {
    tergum_test::WriteFile(folder_ / "plain-file", "x");
    // Two ways to fail: the first path lacks two levels, of which at most one is made, and the
    // second is an existing file where a folder is needed.
    const std::filesystem::path folders[] = {folder_ / "missing" / "deeper", folder_ / "plain-file"};
    for (const auto& dumps : folders) {
        SCOPED_TRACE(dumps.string());
        std::filesystem::remove(LogPath());
        Load("Debug = sz:1\n" + LogValue() + "DumpDir = sz:" + dumps.string() + "\n");
        Diagnostics::OpenPictureFolder("TgmDetect_");
        PictureDump::Image("InputDownsampled", Image16(8, 8));
        EXPECT_EQ(Log(), "No picture folder TgmDetect_20121155933125 can be created in " + dumps.string() +
                             "; this run writes no pictures\n");
        // The picture still takes its number although no file is written, unlike an empty image,
        // which takes none.
        EXPECT_EQ(Diagnostics::PictureNumberForTesting(), 1);
    }
    // The failed attempt must not leave the parent level behind, nor touch the file that stood in
    // the way.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));
    EXPECT_EQ(tergum_test::ReadFile(folder_ / "plain-file"), "x");
    // One missing level is made.
    const auto fresh = folder_ / "fresh";
    Load("DumpDir = sz:" + fresh.string() + "\n");
    Diagnostics::OpenPictureFolder("TgmDetect_");
    EXPECT_EQ(tergum_test::Mode(fresh), 0700u);
}

TEST(RgbRasterTest, LinesFollowTheDetectorsLineRoutineAndAreClipped) {
    RgbRaster raster(12, 9);
    raster.DrawLine(1.2, 1.4, 10.6, 6.5, RgbRaster::Colour(0));
    std::vector<std::pair<int, int>> expected;
    // The ends are rounded to the nearest pixel, with 6.5 going up to 7, so the raster must match
    // the integer line from (1,1) to (11,7).
    tergum::RasterLine(1, 1, 11, 7, [&](int x, int y) { expected.emplace_back(x, y); });
    int red = 0;
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool drawn = raster.At(x, y) == RgbRaster::Colour(0);
            red += drawn;
            EXPECT_EQ(drawn, std::find(expected.begin(), expected.end(), std::make_pair(x, y)) != expected.end());
        }
    }
    // Equal counts also show that the line routine reports no pixel twice and none outside the 12
    // by 9 raster.
    EXPECT_EQ(red, static_cast<int>(expected.size()));
    // Far-away and non-finite ends cost nothing and draw only what lies inside.
    RgbRaster other(12, 9);
    // Fills the box from (3,3) to (7,7), so (5,3) is its top and (5,5) its centre. It is drawn
    // before the line because it crosses row 4, which must end up entirely in the line's colour.
    other.DrawEllipse(3, 3, 4, 4, RgbRaster::Colour(2));
    other.DrawLine(-1e12, 4, 1e12, 4, RgbRaster::Colour(3));
    other.DrawLine(0, 0, std::nan(""), 5, RgbRaster::Colour(0));
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(other.At(x, 4), RgbRaster::Colour(3));
    EXPECT_EQ(other.At(5, 3), RgbRaster::Colour(2));
    EXPECT_EQ(other.At(5, 5), tergum::Rgb{}) << "the ellipse is an outline";
    EXPECT_EQ(RgbRaster::Colour(1), (tergum::Rgb{255, 128, 0}));
    EXPECT_EQ(RgbRaster::Colour(5), (tergum::Rgb{128, 0, 128}));
    EXPECT_EQ(RgbRaster::Colour(4), (tergum::Rgb{0, 0, 255}));
}

} // namespace
