// The decoding library against independent encoders and decoders: files compressed by dcmtk (dcmcrle,
// dcmcjpeg with every lossless predictor, dcmcjpls), OpenJPEG (opj_compress) and GDCM (gdcmconv), and
// python3-pydicom's compressed test files, each decoded frame compared with its uncompressed source or a
// peer's decompression; palette and YBR colour compared with dcm2pnm's pictures. make_cases.py builds the
// table of cases; each case prints its outcome (equal, or the largest difference).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "pixthaw/image/PixthawImage.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

struct Case {
    std::string name, compressed, reference;
    int frame = 1;
    int tolerance = 0;
};

fs::path WorkDir() {
    return test_support::ProcessScratch("interop-thaw");
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = [] {
        std::vector<Case> list;
        const std::string command = "/usr/bin/python3 '" + std::string(QN_SOURCE_DIR) +
                                    "/tests/interop/thaw/make_cases.py' '" + WorkDir().string() +
                                    "' >/dev/null";
        if (std::system(command.c_str()) != 0)
            return list;
        std::ifstream in(WorkDir() / "cases.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            Case c;
            std::string frame, tolerance;
            std::getline(fields, c.name, '\t');
            std::getline(fields, c.compressed, '\t');
            std::getline(fields, c.reference, '\t');
            std::getline(fields, frame, '\t');
            std::getline(fields, tolerance, '\t');
            c.frame = std::atoi(frame.c_str());
            c.tolerance = std::atoi(tolerance.c_str());
            list.push_back(c);
        }
        return list;
    }();
    return cases;
}

// An 8-bit binary PGM or PPM: its samples, and its channels in theChannels.
std::vector<std::uint8_t> ReadPnm(const std::string& path, int& width, int& height, int& channels) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> width >> height >> maxval;
    in.get();
    channels = magic == "P6" ? 3 : 1;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                   static_cast<std::size_t>(channels));
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!in || maxval != 255)
        data.clear();
    return data;
}

// The largest difference between two records' samples, or -1 when their shapes differ.
long MaxDifference(const Renderable& a, const Renderable& b) {
    if (a.imageKind != b.imageKind || a.rows != b.rows || a.columns != b.columns ||
        a.bitsAllocated != b.bitsAllocated || a.pixelDataLength != b.pixelDataLength ||
        a.photometric != b.photometric || a.isSigned != b.isSigned)
        return -1;
    long most = 0;
    const std::uint64_t n = a.bitsAllocated == 16 ? a.pixelDataLength / 2 : a.pixelDataLength;
    for (std::uint64_t i = 0; i < n; ++i) {
        const long x = a.bitsAllocated == 16 ? static_cast<const std::uint16_t*>(a.pixelData)[i]
                                             : static_cast<const std::uint8_t*>(a.pixelData)[i];
        const long y = b.bitsAllocated == 16 ? static_cast<const std::uint16_t*>(b.pixelData)[i]
                                             : static_cast<const std::uint8_t*>(b.pixelData)[i];
        most = std::max(most, std::labs(x - y));
    }
    return most;
}

TEST(ThawInterop, EveryCaseDecodesLikeItsPeer) {
    const std::vector<Case>& cases = Cases();
    ASSERT_GT(cases.size(), 90u) << "make_cases.py made too few cases";
    for (const Case& c : cases)
        [&] {
            SCOPED_TRACE(c.name + ": " + c.compressed);
            DICOMDataObject compressed;
            ASSERT_EQ(compressed.LoadFromFile(c.compressed.c_str()), 1);
            std::string error;
            auto image = PixthawImage::decode(compressed, c.frame - 1, error);
            ASSERT_TRUE(image) << error;
            const Renderable& got = *image->getRenderable();
            long difference = 0;
            if (fs::path(c.reference).extension() == ".dcm") {
                DICOMDataObject plain;
                ASSERT_EQ(plain.LoadFromFile(c.reference.c_str()), 1);
                auto reference = PixthawImage::decode(plain, c.frame - 1, error);
                ASSERT_TRUE(reference) << error;
                difference = MaxDifference(got, *reference->getRenderable());
            } else {
                int width = 0, height = 0, channels = 0;
                const std::vector<std::uint8_t> picture = ReadPnm(c.reference, width, height, channels);
                ASSERT_FALSE(picture.empty());
                ASSERT_EQ(width, got.columns);
                ASSERT_EQ(height, got.rows);
                ASSERT_EQ(got.imageKind, channels == 3 ? 3 : 1);
                ASSERT_EQ(got.pixelDataLength, picture.size());
                const auto* pixels = static_cast<const std::uint8_t*>(got.pixelData);
                for (std::size_t i = 0; i < picture.size(); ++i)
                    difference = std::max(difference, std::labs(long{pixels[i]} - long{picture[i]}));
            }
            EXPECT_GE(difference, 0) << "the decoded frame's shape differs from the reference's";
            EXPECT_LE(difference, c.tolerance);
            std::cout << "  " << c.name << ": "
                      << (difference == 0 ? std::string("equal")
                                          : "max difference " + std::to_string(difference))
                      << "\n";
        }();
}

// The best of three decodes of the data set's first frame, in milliseconds; whether it decoded, and the
// error.
double FastestDecode(const DICOMDataObject& data, bool& decoded, std::string& error) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        decoded = PixthawImage::decode(data, 0, error) != nullptr;
        best = std::min(
            best,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Damaged frames made from the cases: a clear error (or, for '*', any outcome), never a crash, an
// out-of-bounds read or an allocation of what a header merely claims (the sanitizers watch). A JPEG-LS frame
// cut short (CharLS alone decodes on past its end for seconds before it gives up) is refused within 20 times
// the time its whole frame takes to decode, the best of three runs of each.
TEST(ThawInterop, DamagedFramesFailCleanly) {
    ASSERT_FALSE(Cases().empty());
    DICOMDataObject whole;
    ASSERT_EQ(whole.LoadFromFile((WorkDir() / "mono8_jls+il.dcm").string().c_str()), 1);
    bool decoded = false;
    std::string error;
    const double good = FastestDecode(whole, decoded, error);
    ASSERT_TRUE(decoded) << error;
    std::ifstream in(WorkDir() / "bad.txt");
    std::string line;
    int count = 0, timed = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, file, frame, expected;
        std::getline(fields, name, '\t');
        std::getline(fields, file, '\t');
        std::getline(fields, frame, '\t');
        std::getline(fields, expected, '\t');
        SCOPED_TRACE(name);
        ++count;
        DICOMDataObject data;
        if (data.LoadFromFile(file.c_str()) != 1) {
            EXPECT_EQ(expected, "*") << "the toolkit refused the file";
            continue;
        }
        error.clear();
        auto image = PixthawImage::decode(data, std::atoi(frame.c_str()) - 1, error);
        if (expected == "*")
            continue;
        EXPECT_FALSE(image);
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        std::cout << "  " << name << ": " << error << "\n";
        if (name.rfind("jpeg-ls cut at", 0) == 0) {
            ++timed;
            const double refused = FastestDecode(data, decoded, error);
            EXPECT_LE(refused, 20 * good) << "the whole frame decodes in " << good << " ms";
            std::cout << "    refused in " << refused << " ms, the whole frame decodes in " << good
                      << " ms\n";
        }
    }
    EXPECT_GE(count, 12);
    EXPECT_EQ(timed, 2);
}

} // namespace
