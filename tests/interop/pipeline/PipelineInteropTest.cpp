// The buffer renderer against dcmtk: a Part 10 image loaded with the toolkit and rendered at zoom 1 with a
// window, each quarter turn and the flip on its own, equals dcm2pnm's rendering of the same file within one
// grey level (the 1-pixel frame excluded); and the icon the thumbnail writer adds to a data set is what
// dcmdump shows after the data set is saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "rastro/image/QNImage.h"
#include "rastro/model/RenderableFiller.h"
#include "rastro/presentation/QNGrayscalePresentationState.h"
#include "rastro/renderer/QNBufferRenderer.h"
#include "rastro/renderer/QNThumbnailRenderer.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMFileType.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/foundation/TCResult.h"
#include "tests/interop/dumper/InteropSupport.h"

namespace {

struct LoadedImage {
    DICOMDataObject dataSet;
    RenderableFiller filler;

    explicit LoadedImage(const std::string& path) {
        TCResultCode result = TCNoError;
        int systemError = 0;
        EXPECT_TRUE(dataSet.LoadFromFile(RWCString(path.c_str()), result, systemError)) << path;
        EXPECT_TRUE(filler.fill(dataSet)) << filler.getFailure();
    }
};

std::string MakeImage(const std::string& folder, int columns, int rows, const char* photometric = "MONOCHROME2") {
    const std::string file = folder + "/" + photometric + ".dcm";
    std::ostringstream make;
    make << "/usr/bin/python3 " << QN_SOURCE_DIR << "/tests/interop/luts/lut_image.py " << file << " " << rows << " "
         << columns << " " << photometric << " 0";
    EXPECT_EQ(interop::Status(make.str()), 0) << make.str();
    return file;
}

// The largest difference between two pictures of one size, the 1-pixel frame around them left out.
int WorstInside(const interop::Picture& expected, const interop::Picture& got) {
    EXPECT_EQ(got.width, expected.width);
    EXPECT_EQ(got.height, expected.height);
    if (got.pixels.size() != expected.pixels.size())
        return 256;
    int worst = 0;
    for (int y = 1; y + 1 < expected.height; ++y)
        for (int x = 1; x + 1 < expected.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(expected.width) + x;
            worst = std::max(worst, std::abs(got.pixels[i] - expected.pixels[i]));
        }
    return worst;
}

// The image rendered in process at zoom 1 into columns x rows grey levels (the first channel of a colour
// picture) with the window and what `adjust` sets on the state; empty when nothing was rendered.
interop::Picture RenderAtZoom1(LoadedImage& image, double centre, double width, int columns, int rows,
                               const std::function<void(QNGrayscalePresentationState&)>& adjust = {}) {
    interop::Picture picture;
    QNBufferRenderer renderer;
    if (!renderer.setImageModel(&image.dataSet, image.filler.getRenderable()))
        return picture;
    auto* state = new QNGrayscalePresentationState();
    state->setWindow(width, centre);
    state->setZoomFactor(1.0);
    if (adjust)
        adjust(*state);
    renderer.setPresentationState(state);
    std::int64_t size = 0;
    const std::uint8_t* pixels = renderer.renderInMemory(columns, rows, size);
    const std::int64_t count = std::int64_t{columns} * rows;
    if (!pixels || (size != count && size != 3 * count))
        return picture;
    picture.width = columns;
    picture.height = rows;
    for (std::int64_t i = 0; i < size; i += size / count)
        picture.pixels.push_back(pixels[i]);
    return picture;
}

class PipelineInteropTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt")));
    }
};

} // namespace

TEST_F(PipelineInteropTest, QuarterTurnsAndFlipMatchDcm2pnm) {
    const std::string folder = interop::WorkDir("pipeline-render");
    const int columns = 301, rows = 190;
    const std::string file = MakeImage(folder, columns, rows);
    const double centre = 7000, width = 9000;
    struct Case {
        const char* name;
        short rotation;
        bool flip;
        const char* option;
    };
    const Case cases[] = {{"none", 0, false, ""},      {"rotation 90", 90, false, "+Rr"},
                          {"rotation 180", 180, false, "+Rtd"}, {"rotation 270", 270, false, "+Rl"},
                          {"flip", 0, true, "+Lh"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reference = folder + "/dcmtk.pgm";
        std::ostringstream command;
        command << "dcm2pnm +Ww " << centre << " " << width << " " << c.option << " +op " << file << " " << reference;
        ASSERT_EQ(interop::Status(command.str()), 0) << command.str();
        const interop::Picture expected = interop::ReadPgm(reference);

        LoadedImage image(file);
        const interop::Picture got = RenderAtZoom1(image, centre, width, expected.width, expected.height,
                                                   [&c](QNGrayscalePresentationState& state) {
                                                       state.setRotation(c.rotation);
                                                       state.setHorizontalFlip(c.flip);
                                                   });
        EXPECT_LE(WorstInside(expected, got), 1);
    }
}

TEST_F(PipelineInteropTest, IconItemIsWhatDcmdumpShows) {
    const std::string folder = interop::WorkDir("pipeline-icon");
    LoadedImage image(MakeImage(folder, 301, 190));
    QNBufferRenderer source;
    ASSERT_TRUE(source.setImageModel(&image.dataSet, image.filler.getRenderable()));

    QNThumbnailRenderer thumbnails;
    ASSERT_TRUE(thumbnails.addIconImageSequenceToDestDDO(source.getInputImage(), &image.dataSet, false,
                                                         &image.dataSet));
    const std::string saved = folder + "/with-icon.dcm";
    TCResultCode result = TCNoError;
    int systemError = 0;
    ASSERT_TRUE(image.dataSet.SaveToFile(saved.c_str(), DICOMFileExplicitLittleEndian, RWCString("PIPELINE"), result,
                                         systemError, 0u, nullptr))
        << TCResult::Describe(result).data();
    const std::string dump = interop::Run("dcmdump +P 0088,0200 +L " + saved);
    for (const char* expected : {"(0028,0002) US 1", "(0028,0004) CS [MONOCHROME2]", "(0028,0010) US 128",
                                 "(0028,0011) US 128", "(0028,0100) US 8", "(0028,0101) US 8", "(0028,0102) US 7",
                                 "(0028,0103) US 0", "(7fe0,0010) OB", "# 16384, 1 PixelData"})
        EXPECT_NE(dump.find(expected), std::string::npos) << expected << "\n" << dump;
    // A grey icon carries no palette.
    EXPECT_EQ(dump.find("PaletteColorLookupTable"), std::string::npos);

    // A second icon replaces the first sequence.
    ASSERT_TRUE(thumbnails.addIconImageSequenceToDestDDO(source.getInputImage(), &image.dataSet, true,
                                                         &image.dataSet));
    ASSERT_NE(QNThumbnailRenderer::getIconImageSequenceItemDDO(&image.dataSet), nullptr);
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(QNThumbnailRenderer::readIconPixels(QNThumbnailRenderer::getIconImageSequenceItemDDO(&image.dataSet),
                                                    pixels));
    EXPECT_EQ(pixels.size(), 16384u);
}

// The render program against dcm2pnm, whole process against whole process: both photometric
// interpretations at zoom 1 (MONOCHROME1 shows its lowest values white, as in the viewer), and an output
// too large to make, which fails with the reason and writes nothing.
TEST_F(PipelineInteropTest, RenderProgramMatchesDcm2pnm) {
    const std::string folder = interop::WorkDir("pipeline-program");
    const std::string program = QN_BINARY_DIR "/bin/Rastrorender";
    for (const char* photometric : {"MONOCHROME2", "MONOCHROME1"}) {
        SCOPED_TRACE(photometric);
        const std::string file = MakeImage(folder, 301, 190, photometric);
        const std::string reference = folder + "/dcmtk.pgm", ours = folder + "/ours.pgm";
        ASSERT_EQ(interop::Status("dcm2pnm +Ww 7000 9000 +op " + file + " " + reference), 0);
        ASSERT_EQ(interop::Status(program + " --window 7000 9000 " + file + " " + ours), 0);
        EXPECT_LE(WorstInside(interop::ReadPgm(reference), interop::ReadPgm(ours)), 1);
    }

    const std::string huge = folder + "/huge.pgm";
    std::filesystem::remove(huge);
    const auto failed = test_support::RunCommand(program + " --width 65535 " + folder + "/MONOCHROME2.dcm " + huge +
                                                 " 2>&1");
    EXPECT_EQ(failed.status, 1) << failed.output;
    EXPECT_NE(failed.output.find("ippiMalloc("), std::string::npos) << failed.output;
    EXPECT_FALSE(std::filesystem::exists(huge));
}

// Option values the render program cannot honour are usage errors (exit 2) that name the option, the value
// and what it takes; nothing is written. A window width of 0 or below and a rotation other than a quarter turn
// once rendered with exit 0 (the rotation ignored).
TEST_F(PipelineInteropTest, RenderProgramRefusesOptionValuesItCannotHonour) {
    const std::string folder = interop::WorkDir("pipeline-usage");
    const std::string program = QN_BINARY_DIR "/bin/Rastrorender";
    const std::string file = MakeImage(folder, 31, 19);
    const std::string out = folder + "/out.pgm";
    struct Case {
        const char* options;
        const char* said; // nullptr: accepted
    };
    const Case cases[] = {
        {"--window 7000 0", "--window 7000 0: the window width must be a number greater than 0"},
        {"--window 7000 -9000", "the window width must be a number greater than 0"},
        {"--window 7000 wide", "--window 7000 wide: the window width must be a number greater than 0"},
        {"--window centre 9000", "the window centre must be a number"},
        {"--window 7000", "the window width must be a number greater than 0"}, // the input file taken as the width
        {"--rotate 45", "--rotate 45: the rotation must be 0, 90, 180 or 270"},
        {"--rotate -90", "the rotation must be 0, 90, 180 or 270"},
        {"--rotate 360", "the rotation must be 0, 90, 180 or 270"},
        {"--width 0", "--width 0: the output width must be a whole number of pixels from 1 to 65535"},
        {"--width -5", "the output width must be a whole number of pixels from 1 to 65535"},
        {"--width 10.5", "the output width must be a whole number of pixels from 1 to 65535"},
        {"--width 65536", "the output width must be a whole number of pixels from 1 to 65535"},
        {"--width ten", "the output width must be a whole number of pixels from 1 to 65535"},
        {"--zoom 0", "--zoom 0: the zoom must be a number greater than 0"},
        {"--zoom -2", "the zoom must be a number greater than 0"},
        {"--zoom nan", "the zoom must be a number greater than 0"},
        {"--sharpen 4", "the sharpen level must be 0, 1, 2 or 3"},
        {"--sharpen 1.5", "the sharpen level must be 0, 1, 2 or 3"},
        {"--repeat 0", "the repeat count must be a whole number from 1 to 100000"},
        {"--frame 0", "the frame must be a whole number from 1 to 2147483647"},
        {"--frame 1e99", "the frame must be a whole number from 1 to 2147483647"},
        {"--dictionary ''", "--dictionary needs a value: the dictionary must be a file name"},
        {"--height 100", "unknown option --height"},
        // The values at the edges of what each option takes render.
        {"--window -100 1 --rotate 270 --width 1 --zoom 0.5 --sharpen 0 --repeat 2 --frame 1", nullptr},
        {"--window 7000 9000 --rotate 0 --width 65 --sharpen 3", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        std::filesystem::remove(out);
        const auto run = test_support::RunCommand(program + " " + c.options + " " + file + " " + out + " 2>&1");
        if (!c.said) {
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_TRUE(std::filesystem::exists(out));
            continue;
        }
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("usage: Rastrorender"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("[--frame N, counted from 1]"), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// Pixel descriptions the render program refuses, each named with its attribute and value (the files are
// changed with dcmtk's dcmodify).
TEST_F(PipelineInteropTest, RenderProgramNamesWhatItRefuses) {
    const std::string folder = interop::WorkDir("pipeline-refusals");
    const std::string program = QN_BINARY_DIR "/bin/Rastrorender";
    const std::string file = MakeImage(folder, 31, 19);
    struct Case {
        const char* change;
        const char* said;
    };
    const Case cases[] = {
        {"-m \"(0028,0100)=8\" -m \"(0028,0101)=16\" -m \"(0028,0102)=15\"",
         "Bits Stored (0028,0101) 16 is more than Bits Allocated (0028,0100) 8"},
        {"-m \"(0028,0102)=20\"", "High Bit (0028,0102) 20 lies outside Bits Allocated (0028,0100) 16"},
        {"-m \"(0028,0101)=0\"", "Bits Stored (0028,0101) 0"},
        {"-i \"(0028,1053)=0\" -i \"(0028,1052)=0\"", "Rescale Slope (0028,1053) 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const std::string changed = folder + "/changed.dcm";
        std::filesystem::copy_file(file, changed, std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(interop::Status(std::string("dcmodify -nb -q ") + c.change + " " + changed), 0);
        const auto run = test_support::RunCommand(program + " " + changed + " " + folder + "/out.pgm 2>&1");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    }
    // A frame the image lacks, named as the command line counts frames (from 1): one past Number of Frames, and
    // one within a Number of Frames that claims more than the Pixel Data holds.
    const std::string lying = folder + "/frames.dcm";
    std::filesystem::copy_file(file, lying, std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(interop::Status("dcmodify -nb -q -i \"(0028,0008)=1000\" " + lying), 0);
    const struct {
        const char* frame;
        const std::string& file;
        const char* said;
    } frames[] = {{"2", file, "frame 2 is past the end of the image's 1 frames (the first is 1)"},
                  {"1000", lying, "Pixel Data ends before frame 1000 (the first is 1)"}};
    for (const auto& c : frames) {
        const auto run = test_support::RunCommand(program + " --frame " + c.frame + " " + c.file + " " + folder +
                                                  "/out.pgm 2>&1");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    }
}

// A file window narrower than one value (the standard asks for a width of at least 1) is no window: the image
// shows with the window of its pixel range, as when the file has none, instead of as two levels. dcm2pnm
// does not select such a window either ("cannot select VOI window").
TEST_F(PipelineInteropTest, FileWindowNarrowerThanOneIsNoWindow) {
    const std::string folder = interop::WorkDir("pipeline-file-window");
    const std::string file = MakeImage(folder, 61, 37);
    auto ownWindow = [](LoadedImage& image, int& width, int& centre) {
        QNBufferRenderer renderer;
        ASSERT_TRUE(renderer.setImageModel(&image.dataSet, image.filler.getRenderable()));
        ASSERT_TRUE(renderer.getSystemGeneratedWindowLevel(width, centre));
    };
    int plainWidth = 0, plainCentre = 0;
    LoadedImage plain(file);
    ownWindow(plain, plainWidth, plainCentre);
    const interop::Picture expected = RenderAtZoom1(plain, plainCentre, plainWidth, 61, 37);
    ASSERT_FALSE(expected.pixels.empty());
    for (const char* width : {"0", "-20"}) {
        SCOPED_TRACE(width);
        const std::string changed = folder + "/window.dcm";
        std::filesystem::copy_file(file, changed, std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(interop::Status(std::string("dcmodify -nb -q -i \"(0028,1050)=2048\" -i \"(0028,1051)=") +
                                  width + "\" " + changed),
                  0);
        LoadedImage image(changed);
        int w = 0, c = 0;
        ownWindow(image, w, c);
        EXPECT_EQ(w, plainWidth);
        EXPECT_EQ(c, plainCentre);
        EXPECT_EQ(RenderAtZoom1(image, c, w, 61, 37).pixels, expected.pixels);
    }
}

// Pixel Data of odd length (a writer that left out the pad byte): the frame renders, as dcm2pnm renders it,
// when its bytes cover the frame, and is refused as too short when they do not. The render program shows the
// first case whole.
TEST_F(PipelineInteropTest, PixelDataOfOddLengthRendersWhenItHoldsTheFrame) {
    const std::string folder = interop::WorkDir("pipeline-odd-length");
    struct Case {
        const char* name;
        const char* syntax;
        int bits, length; // 37 x 19 pixels, 703 of them
        double centre, width;
        bool rendered; // else "Pixel Data is shorter than one frame"
    };
    const Case cases[] = {
        {"8-bit, implicit VR: exactly the frame", "implicit", 8, 703, 128, 256, true},
        {"8-bit, explicit VR as OW: exactly the frame", "explicit", 8, 703, 128, 256, true},
        {"16-bit with one byte too many", "explicit", 16, 1407, 32768, 65536, true},
        {"16-bit, big endian, with one byte too many", "big", 16, 1407, 32768, 65536, true},
        {"8-bit two bytes short", "implicit", 8, 701, 128, 256, false},
        {"16-bit three bytes short", "explicit", 16, 1403, 32768, 65536, false},
    };
    std::ostringstream make;
    make << "/usr/bin/python3 " << QN_SOURCE_DIR << "/tests/interop/pipeline/odd_pixel_data.py";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        make << " " << folder << "/odd" << i << ".dcm " << cases[i].syntax << " 19 37 " << cases[i].bits
             << " " << cases[i].length;
    ASSERT_EQ(interop::Status(make.str()), 0) << make.str();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string file = folder + "/odd" + std::to_string(i) + ".dcm";
        DICOMDataObject dataSet;
        TCResultCode result = TCNoError;
        int systemError = 0;
        ASSERT_TRUE(dataSet.LoadFromFile(RWCString(file.c_str()), result, systemError))
            << TCResult::Describe(result).data();
        RenderableFiller filler;
        ASSERT_EQ(filler.fill(dataSet), c.rendered) << filler.getFailure();
        if (!c.rendered) {
            EXPECT_STREQ(filler.getFailure(), "Pixel Data is shorter than one frame");
            continue;
        }
        std::ostringstream dcm2pnm;
        dcm2pnm << "dcm2pnm +Ww " << c.centre << " " << c.width << " +op " << file << " " << folder
                << "/dcmtk.pgm";
        ASSERT_EQ(interop::Status(dcm2pnm.str()), 0);
        const interop::Picture expected = interop::ReadPgm(folder + "/dcmtk.pgm");
        LoadedImage image(file);
        EXPECT_LE(WorstInside(expected, RenderAtZoom1(image, c.centre, c.width, 37, 19)), 1);
        if (i == 0) {
            const auto run =
                test_support::RunCommand(std::string(QN_BINARY_DIR "/bin/Rastrorender --window 128 256 ") +
                                         file + " " + folder + "/ours.pgm 2>&1");
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_LE(WorstInside(expected, interop::ReadPgm(folder + "/ours.pgm")), 1);
        }
    }
}
