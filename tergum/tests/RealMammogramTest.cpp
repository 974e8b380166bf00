/*
 * Runs the complete detection through TgmA on image files from disk and requires only that the
 * status is one of five known values; the other figures are printed for a person to judge. Each
 * file is read into row-major 16-bit samples, which also decide the chest wall side put into the
 * image record. Entries that can't be read as PGM are passed over without failing the test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tergum/interface/Tergum.h"
#include "tergum/tests/TergumTestSupport.h"

namespace {

// A greyscale PGM file, binary (P5) or plain text (P2), of up to 16 bits; false when the file is not one.
bool ReadPgm(const std::filesystem::path& path, int& width, int& height, std::vector<std::uint16_t>& pixels) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    if (magic != "P5" && magic != "P2")
        return false;
    // Comments may stand before each of the three header numbers, several in a row, so white space
    // is skipped again after every one.
    auto skipComments = [&in] {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
    };
    long values[3];
    for (long& value : values) {
        skipComments();
        if (!(in >> value))
            return false;
    }
    width = static_cast<int>(values[0]);
    height = static_cast<int>(values[1]);
    const long maximum = values[2];
    // Checked before any memory is requested. With both sides at most 65535 the product below is
    // at most 4294836225, which fits even 32 unsigned bits.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 || maximum <= 0 || maximum > 65535)
        return false;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    pixels.resize(count);
    if (magic == "P2") {
        for (std::size_t i = 0; i < count; ++i) {
            long v = 0;
            // On this return pixels is already resized and partly filled, so its contents count
            // only when the result is true.
            if (!(in >> v) || v < 0 || v > maximum)
                return false;
            pixels[i] = static_cast<std::uint16_t>(v);
        }
        return true;
    }
    // Takes just the single white-space byte after the maximum. Skipping with std::ws would also
    // swallow leading samples whose bytes happen to equal a space or a newline.
    in.get();
    const std::size_t bytes = maximum > 255 ? 2 : 1;
    std::vector<unsigned char> raw(count * bytes);
    if (!in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size())))
        return false;
    // Two-byte samples have the high byte first: bytes 1 and 44 give 1 << 8 | 44 = 300.
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] = bytes == 2 ? static_cast<std::uint16_t>(raw[2 * i] << 8 | raw[2 * i + 1]) : raw[i];
    return true;
}

// Over the mammograms in the folder that QN_TERGUM_MAMMOGRAMS names (PGM files, MONOCHROME2, as dcmtk's
// "dcm2pnm +opw" writes them from DICOM): each is detected with the renderer's options, its
// chest wall taken on the brighter side; statuses and run times are printed. Skipped without the folder.
TEST(RealMammogramTest, DetectsEveryMammogramOfTheNamedFolder) {
    const char* folder = std::getenv("QN_TERGUM_MAMMOGRAMS");
    // The null test must come first, since a path can't be built from a null pointer.
    if (folder == nullptr || !std::filesystem::is_directory(folder))
        GTEST_SKIP() << "QN_TERGUM_MAMMOGRAMS names no folder of mammograms";
    tergum_test::LoadWithoutSettings();
    int detected = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        int width = 0;
        int height = 0;
        std::vector<std::uint16_t> pixels;
        if (!entry.is_regular_file() || !ReadPgm(entry.path(), width, height, pixels))
            continue;
        double left = 0.0;
        double right = 0.0;
        // Every fourth row and column of the outer thirds is summed. At width 3000 that is columns
        // 0 to 996 and, mirrored, 2999 down to 2003; both sums have equally many terms and compare
        // directly.
        for (int y = 0; y < height; y += 4) {
            for (int x = 0; x < width / 3; x += 4) {
                left += pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
                right += pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(width - 1 - x)];
            }
        }
        TgmImage image = tergum_test::ImageRecord(width, height, pixels);
        // Equal sums choose the left, as happens below width 3, where no column is visited.
        image.chestWallSide = left >= right ? TgmLeft : TgmRight;
        TgmAlgorithm algorithm{1, 1, 0.003, 1.0, 1};
        TgmResult result{};
        double seconds = 0.0;
        const int status = TgmA(&image, &algorithm, &result, &seconds);
        EXPECT_TRUE(status == TGM_OK || status == TGM_ERROR || status == TGM_WARN_UNRELIABLE ||
                    status == TGM_WARN_SHAPE || status == TGM_WARN_BORDER);
        // The count is tested before the first anatomical point is read, so the array isn't
        // touched when there are no points.
        std::printf("[ mammogram ] %s: %d x %d, %s chest wall, status %d, %.3f s, %d skin-line points, nipple %s\n",
                    entry.path().filename().c_str(), width, height, image.chestWallSide == TgmLeft ? "left" : "right",
                    status, seconds, result.numSkinLinePoints,
                    result.numAnatomicalPoints == 5 && result.anatomicalPoints[0].isDetected ? "found" : "not found");
        // Must follow the printing, which still reads the points, and belongs inside the loop
        // because each image has its own result.
        TgmFreeResult(&result);
        // Counts the images run through TgmA whatever their status, failures included.
        ++detected;
    }
    std::printf("[ mammogram ] %d images\n", detected);
}

} // namespace
