// The renderer's drawing steps that run on every rendering: burning a DICOM overlay plane into the 8-bit
// display image of a mammogram (4096 x 5120, a plane as large as the image with about half its bits set, the
// worst case; the same plane with only a few small marks set; and a 512 x 512 plane such as a CAD mark), the section bitmap made from a 1024 x 1280 display
// image (8 bits with its table, and 24 bits), and an icon bitmap built from 64 x 64 ARGB pixels.
// Single-threaded, as the renderer runs them.
//
// The full-size burn is compared in the same run with numpy (Debian's python3-numpy) on the same pixels and
// plane: unpackbits (little bit order) to a mask, then the set pixels below 219 become 255 and the others 71
// (the timing includes the unpacking, as ours includes reading the bits); numpy's image is checked against
// ours and the ratio of the medians is printed.
//
// Run from the release build: build/release/bin/drawing_bench

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchMedian.h"
#include "platform/gdi/Gdi.h"
#include "rastro/drawing/QNBitmap.h"
#include "rastro/drawing/QNIconNode.h"
#include "rastro/drawing/QNOverlayProcessor.h"
#include "rastro/image/QNImage.h"
#include "rastro/image/QNProcessor.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/element/VR.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 4096, kH = 5120;

std::unique_ptr<QNImage> DisplayImage(int width, int height) {
    std::unique_ptr<QNImage> image(QNProcessor::create(width, height, MONOCHROME2_8, false));
    image->setBitsAllocated(8);
    image->setBitsStored(8);
    image->setHighBit(7);
    std::mt19937 random(3);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<std::uint8_t*>(image->getData()) + static_cast<std::ptrdiff_t>(y) * image->getStepBytes();
        for (int x = 0; x < width; ++x)
            row[x] = static_cast<std::uint8_t>((x / 16 + y / 16 + random() % 32) % 256);
    }
    return image;
}

QNImage& Mammogram() {
    static std::unique_ptr<QNImage> image = DisplayImage(kW, kH);
    return *image;
}

std::vector<std::uint8_t> RandomPlane(int rows, int columns) {
    std::vector<std::uint8_t> bits((static_cast<std::size_t>(rows) * columns + 15) / 16 * 2);
    std::mt19937 random(5);
    for (std::uint8_t& byte : bits)
        byte = static_cast<std::uint8_t>(random());
    return bits;
}

// A plane as large as the image that marks only a few small regions, as CAD and annotation planes do.
std::vector<std::uint8_t> SparsePlane(int rows, int columns) {
    std::vector<std::uint8_t> bits((static_cast<std::size_t>(rows) * columns + 15) / 16 * 2, 0);
    for (int mark = 0; mark < 20; ++mark)
        for (int y = 200 + mark * 230; y < 240 + mark * 230 && y < rows; ++y)
            for (int x = 300 + mark * 170; x < 340 + mark * 170 && x < columns; ++x) {
                const std::size_t k = static_cast<std::size_t>(y) * columns + x;
                bits[k / 8] = static_cast<std::uint8_t>(bits[k / 8] | (1u << (k % 8)));
            }
    return bits;
}

void AddElement(DICOMDataObject& set, unsigned short element, const char* type, const void* bytes, unsigned length) {
    VR* vr = new VR(0x6000, element, length, 1);
    std::memcpy(vr->GetData(), bytes, length);
    vr->SetTypeCode(VR::MakeTypeCode(type[0], type[1]));
    set.Push(vr);
}

// An overlay processor holding a graphics plane of the size at the origin.
std::unique_ptr<QNOverlayProcessor> Overlay(int rows, int columns, int originRow, int originColumn,
                                            const std::vector<std::uint8_t>& bits) {
    DICOMDataObject set;
    const std::uint16_t r = static_cast<std::uint16_t>(rows), c = static_cast<std::uint16_t>(columns), one = 1, zero = 0;
    const std::int16_t origin[2] = {static_cast<std::int16_t>(originRow), static_cast<std::int16_t>(originColumn)};
    AddElement(set, 0x0010, "US", &r, 2);
    AddElement(set, 0x0011, "US", &c, 2);
    AddElement(set, 0x0040, "CS", "G ", 2);
    AddElement(set, 0x0050, "SS", origin, 4);
    AddElement(set, 0x0100, "US", &one, 2);
    AddElement(set, 0x0102, "US", &zero, 2);
    AddElement(set, 0x3000, "OW", bits.data(), static_cast<unsigned>(bits.size()));
    auto overlay = std::make_unique<QNOverlayProcessor>();
    overlay->initializeOverlayProcessor(&set);
    return overlay;
}

void BM_OverlayBurn(benchmark::State& state, int rows, int columns, int originRow, int originColumn, bool sparse) {
    QNImage& image = Mammogram();
    std::unique_ptr<QNOverlayProcessor> overlay = Overlay(
        rows, columns, originRow, originColumn, sparse ? SparsePlane(rows, columns) : RandomPlane(rows, columns));
    for (auto _ : state) {
        std::unique_ptr<QNImage> burnt(overlay->apply(&image));
        if (!burnt)
            state.SkipWithError("overlay failed");
        benchmark::DoNotOptimize(burnt->getData());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows) * columns);
}

void BM_SectionFromDisplayImage(benchmark::State& state, bool force24) {
    std::unique_ptr<QNImage> image = DisplayImage(1024, 1280);
    QNBitmap bitmap;
    for (auto _ : state) {
        if (!bitmap.create(image.get(), nullptr, nullptr, true, force24))
            state.SkipWithError("bitmap failed");
        benchmark::DoNotOptimize(bitmap.getBitmapData());
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 1280);
}

void BM_IconBitmap(benchmark::State& state) {
    std::vector<std::int32_t> pixels(64 * 64);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::int32_t>(i % 3 ? 0xFF336699u : 0x7F000000u);
    for (auto _ : state) {
        HBITMAP bitmap = QNIconNode::getBitmap(pixels.data(), pixels.size(), 64, 64);
        if (!bitmap)
            state.SkipWithError("icon failed");
        DeleteObject(bitmap);
    }
    state.SetItemsProcessed(state.iterations() * 64 * 64);
}

BENCHMARK_CAPTURE(BM_OverlayBurn, full_plane_half_set_4096x5120, kH, kW, 1, 1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OverlayBurn, full_plane_few_marks_4096x5120, kH, kW, 1, 1, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OverlayBurn, cad_mark_512x512, 512, 512, 2000, 1500, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SectionFromDisplayImage, bits8_1024x1280, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SectionFromDisplayImage, bits24_1024x1280, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconBitmap)->Unit(benchmark::kMicrosecond);

// numpy on the same pixels and plane: prints its median time and writes its burnt image.
const char* kNumpy = R"PY(
import sys, time, numpy as np
image_path, plane_path, out_path, w, h = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
image = np.fromfile(image_path, dtype=np.uint8).reshape(h, w)
plane = np.fromfile(plane_path, dtype=np.uint8)
def burn():
    mask = np.unpackbits(plane, bitorder="little", count=w * h).reshape(h, w).view(bool)
    out = image.copy()
    out[mask] = np.where(image[mask] < 219, 255, 71).astype(np.uint8)
    return out
times = []
for _ in range(7):
    s = time.perf_counter(); out = burn(); times.append(time.perf_counter() - s)
out.tofile(out_path)
print(sorted(times)[3] * 1000)
)PY";

void PrintComparison() {
    QNImage& image = Mammogram();
    const std::vector<std::uint8_t> plane = RandomPlane(kH, kW);
    std::unique_ptr<QNOverlayProcessor> overlay = Overlay(kH, kW, 1, 1, plane);
    std::unique_ptr<QNImage> burnt;
    const double ours = Median(7, [&] { burnt.reset(overlay->apply(&image)); });

    const fs::path dir = fs::temp_directory_path() / ("drawing_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path pixels = dir / "image.u8", bits = dir / "plane.bin", theirs = dir / "numpy.u8",
                   script = dir / "numpy_burn.py", result = dir / "numpy.txt";
    {
        std::ofstream out(pixels, std::ios::binary);
        for (int y = 0; y < kH; ++y)
            out.write(static_cast<const char*>(image.getData()) + static_cast<std::ptrdiff_t>(y) * image.getStepBytes(), kW);
        std::ofstream(bits, std::ios::binary).write(reinterpret_cast<const char*>(plane.data()),
                                                    static_cast<std::streamsize>(plane.size()));
        std::ofstream(script) << kNumpy;
    }
    const std::string command = "/usr/bin/python3 " + script.string() + " " + pixels.string() + " " + bits.string() +
                                " " + theirs.string() + " " + std::to_string(kW) + " " + std::to_string(kH) + " > " +
                                result.string() + " 2>&1";
    const int status = std::system(command.c_str());
    double numpy = 0;
    std::ifstream in(result);
    const bool read = WIFEXITED(status) && WEXITSTATUS(status) == 0 && static_cast<bool>(in >> numpy);
    std::ifstream numpyImage(theirs, std::ios::binary);
    const std::vector<char> other((std::istreambuf_iterator<char>(numpyImage)), std::istreambuf_iterator<char>());
    fs::remove_all(dir);
    if (!read || !burnt) {
        std::printf("\nnumpy comparison skipped (/usr/bin/python3 with numpy needed)\n");
        return;
    }
    bool same = other.size() == static_cast<std::size_t>(kW) * kH;
    for (int y = 0; same && y < kH; ++y)
        same = std::memcmp(static_cast<const char*>(burnt->getData()) + static_cast<std::ptrdiff_t>(y) * burnt->getStepBytes(),
                           other.data() + static_cast<std::size_t>(y) * kW, kW) == 0;
    std::printf("\nOverlay burn, 4096 x 5120 plane on a 4096 x 5120 8-bit display image: Rastro %.2f ms (copy and burn), "
                "numpy %.2f ms (unpackbits, copy, masked where): ratio Rastro / numpy = %.3f\n",
                ours, numpy, ours / numpy);
    std::printf("Burnt images %s\n", same ? "equal" : "DIFFER");
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintComparison();
    return 0;
}
