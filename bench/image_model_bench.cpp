// The image model and the body-part detection on the largest mammogram view: the detector's 4096 x 5120
// 14-bit phantom (MONOCHROME2, chest wall on the left), 42 MB of 16-bit pixels.
//
// - The model's work in setImageModel (createImage from the data set and the decoded-pixel record): with
//   Smallest/Largest Image Pixel Value present (no scan), without them (a scan of every pixel; goal at most
//   40 ms), with a Pixel Padding Value (the scan leaves it out), and a signed 12-bit record (converted by
//   the trim copy).
// - The own body-part analysis at full size (lookup table, Otsu, 9 x 9 median, 31 x 31 dilation, labels,
//   row edges; goal at most 3 s, far under the 30 s limit), each time into a new data set.
// - The skin-line edge path: the skin-line detector and the conversion of its line into row edges and the
//   attribute, each time into a new data set; the detector alone beside it.
//
// Compared in the same run with numpy and scipy (Debian's python3-numpy, python3-scipy) on the same pixels:
// a.min(), a.max() for the scan, and the same analysis written with numpy and scipy.ndimage (median_filter,
// maximum_filter, label) for the body part; their results are checked against ours and the ratios of the
// medians are printed. Single-threaded, as the renderer runs.
//
// Run from the release build: build/release/bin/image_model_bench

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchMedian.h"
#include "rastro/image/QNImage.h"
#include "rastro/image/Renderable.h"
#include "rastro/model/QNImageModel.h"
#include "rastro/regions/ImageRegionsDetector.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/dictionary/PrivateDataDictionaryCatalog.h"
#include "tagcore/element/VR.h"
#include "tergum/tests/phantom/MammogramPhantom.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 4096, kH = 5120;

tergum_test::MammogramPhantom& Phantom() {
    static tergum_test::MammogramPhantom phantom([] {
        tergum_test::PhantomOptions options;
        options.width = kW;
        options.height = kH;
        return options;
    }());
    return phantom;
}

// The phantom's pixels as signed 12-bit samples in 16 bits (the top four bits noise, as trimming expects).
std::vector<std::uint16_t>& Signed12() {
    static std::vector<std::uint16_t> pixels = [] {
        std::vector<std::uint16_t> p(Phantom().Pixels());
        for (std::uint16_t& v : p)
            v = static_cast<std::uint16_t>(0xA000 | (((v >> 2) - 2048) & 0x0FFF));
        return p;
    }();
    return pixels;
}

Renderable Record(std::vector<std::uint16_t>& pixels, int bitsStored, bool isSigned) {
    Renderable r{};
    r.imageKind = 1;
    r.photometric = 2;
    r.rows = kH;
    r.columns = kW;
    r.bitsAllocated = 16;
    r.bitsStored = static_cast<std::uint16_t>(bitsStored);
    r.highBit = static_cast<std::uint16_t>(bitsStored - 1);
    r.isSigned = isSigned ? 1 : 0;
    r.pixelData = pixels.data();
    r.pixelDataLength = pixels.size() * 2;
    return r;
}

void Push(DICOMDataObject& data, unsigned short group, unsigned short element, const std::string& value,
          const char* vr) {
    std::string padded = value;
    if (padded.size() % 2)
        padded += vr[0] == 'U' && vr[1] == 'I' ? '\0' : ' ';
    VR* made = new VR(group, element, TCEndian::LittleEndian);
    made->SetData(reinterpret_cast<const unsigned char*>(padded.data()), static_cast<unsigned>(padded.size()), '\0');
    made->SetTypeCode(VR::MakeTypeCode(vr[0], vr[1]));
    data.Push(made);
}

void PushUS(DICOMDataObject& data, unsigned short group, unsigned short element, std::uint16_t value) {
    VR* made = new VR(group, element, TCEndian::LittleEndian);
    made->SetData(reinterpret_cast<const unsigned char*>(&value), 2, '\0');
    made->SetTypeCode(VR::MakeTypeCode('U', 'S'));
    data.Push(made);
}

// A mammogram's data set: SOP class, orientation, manufacturer, and what the case adds.
std::unique_ptr<DICOMDataObject> DataSet(bool smallestLargest, bool padding) {
    static bool loaded = [] {
        MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt"));
        return PrivateDataDictionaryCatalog::AddToDefaultCatalog(RWCString(QN_SOURCE_DIR "/data/QUORIN0.dct")) != 0;
    }();
    (void)loaded;
    auto data = std::make_unique<DICOMDataObject>(TCEndian::LittleEndian);
    Push(*data, 0x0008, 0x0016, "1.2.840.10008.5.1.4.1.1.1.2", "UI");
    Push(*data, 0x0008, 0x0060, "MG", "CS");
    Push(*data, 0x0008, 0x0070, "ACME", "LO");
    Push(*data, 0x0020, 0x0020, "A\\R", "CS");
    if (smallestLargest) {
        PushUS(*data, 0x0028, 0x0106, 200);
        PushUS(*data, 0x0028, 0x0107, 16383);
    }
    if (padding)
        PushUS(*data, 0x0028, 0x0120, 16383);
    return data;
}

void CreateImage(benchmark::State& state, bool smallestLargest, bool padding, bool signed12) {
    std::vector<std::uint16_t>& pixels = signed12 ? Signed12() : Phantom().Pixels();
    Renderable record = Record(pixels, signed12 ? 12 : 14, signed12);
    std::unique_ptr<DICOMDataObject> data = DataSet(smallestLargest, padding);
    QNImageModel model;
    for (auto _ : state) {
        std::unique_ptr<QNImage> image(model.createImage(data.get(), &record));
        if (!image)
            state.SkipWithError("no image");
        benchmark::DoNotOptimize(image.get());
    }
    state.counters["min"] = model.getMinPixelValue();
    state.counters["max"] = model.getMaxPixelValue();
    if (!smallestLargest && !signed12)
        state.counters["goal_ms"] = 40;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kW) * kH * 2);
}

BENCHMARK_CAPTURE(CreateImage, smallest_largest, true, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CreateImage, scan, false, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CreateImage, scan_padding, false, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CreateImage, signed12_trimmed, false, false, true)->Unit(benchmark::kMillisecond);

std::unique_ptr<QNImage> PhantomImage(QNImageModel& model, DICOMDataObject& data, Renderable& record) {
    return std::unique_ptr<QNImage>(model.createImage(&data, &record));
}

// One detection per iteration on the phantom's image, each into a new data set (so that nothing stored is
// reused), through one of the detector's entries.
void Detection(benchmark::State& state, bool (ImageRegionsDetector::*detect)(QNImage*, DICOMDataObject*)) {
    Renderable record = Record(Phantom().Pixels(), 14, false);
    std::unique_ptr<DICOMDataObject> source = DataSet(false, false);
    QNImageModel model;
    std::unique_ptr<QNImage> image = PhantomImage(model, *source, record);
    for (auto _ : state) {
        std::unique_ptr<DICOMDataObject> data = DataSet(false, false);
        ImageRegionsDetector detector;
        if (!(detector.*detect)(image.get(), data.get()))
            state.SkipWithError("detection failed");
        benchmark::DoNotOptimize(image->getRowwiseEdgeEndPoints());
    }
}

void BM_OwnBodyPartAnalysis(benchmark::State& state) {
    Detection(state, &ImageRegionsDetector::detectBodyPartEdgesAndPersistInDICOMObject);
    state.counters["goal_ms"] = 3000;
}
BENCHMARK(BM_OwnBodyPartAnalysis)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SkinLineEdges(benchmark::State& state) {
    Detection(state, &ImageRegionsDetector::detectBodyPartEdgesUsingZephyrix);
}
BENCHMARK(BM_SkinLineEdges)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SkinLineDetectorAlone(benchmark::State& state) {
    TgmImage input = Phantom().Record();
    TgmAlgorithm algorithm{1, 1, 0.003, 1.0, 1};
    for (auto _ : state) {
        TgmResult result{};
        if (TgmDetect(&input, &algorithm, &result) != TGM_OK)
            state.SkipWithError("detection failed");
        TgmFreeResult(&result);
    }
}
BENCHMARK(BM_SkinLineDetectorAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// numpy and scipy on the same pixels: prints "scan_min scan_max scan_ms top bottom left right analysis_ms".
const char* kNumpy = R"PY(
import sys, time, numpy as np
from scipy import ndimage
path, w, h, low, high = sys.argv[1], *map(int, sys.argv[2:6])
a = np.fromfile(path, dtype=np.uint16).reshape(h, w)
def median(f, runs):
    t = []
    for _ in range(runs):
        s = time.perf_counter(); r = f(); t.append(time.perf_counter() - s)
    return r, sorted(t)[len(t) // 2] * 1000
(smn, smx), ts = median(lambda: (int(a.min()), int(a.max())), 7)
def analysis():
    # The range onto 0..255 (ceil of the linear map, 0 above the maximum).
    v = np.arange(1 << 14, dtype=np.float64)
    table = np.clip(np.ceil((v - low) * 255.0 / (high - low)), 0, 255)
    table[v > high] = 0
    lut = table.astype(np.uint8)[a]
    # Otsu on 256 bins: class 0 is 0..t, the first t with the largest between-class variance.
    hist = np.bincount(lut.ravel(), minlength=256).astype(np.float64)
    p = hist / hist.sum(); w0 = np.cumsum(p); mu = np.cumsum(p * np.arange(256)); mt = mu[-1]
    with np.errstate(divide='ignore', invalid='ignore'):
        between = np.nan_to_num((mt * w0 - mu) ** 2 / (w0 * (1 - w0)))
    t = max(int(np.argmax(between)), 1) // 8
    cut = np.where((lut < t) | (lut > 254), 0, lut).astype(np.uint8)
    med = ndimage.median_filter(cut, size=9, mode='nearest')
    bw = np.where(med > 0, 255, 0).astype(np.uint8)
    dil = ndimage.maximum_filter(bw, size=31, mode='nearest')
    labels, n = ndimage.label(dil > 0, structure=np.ones((3, 3)))
    counts = np.bincount(labels.ravel()); counts[0] = 0
    mask = labels == int(np.argmax(counts))
    rows = np.flatnonzero(mask.any(axis=1))
    starts = np.argmax(mask[rows], axis=1); ends = w - 1 - np.argmax(mask[rows, ::-1], axis=1)
    return int(rows[0]), int(rows[-1]), int(starts.min()), int(ends.max())
(top, bottom, left, right), tb = median(analysis, 3)
print(smn, smx, ts, top, bottom, left, right, tb)
)PY";

void PrintComparison() {
    Renderable record = Record(Phantom().Pixels(), 14, false);
    std::unique_ptr<DICOMDataObject> data = DataSet(false, false);
    QNImageModel model;
    std::unique_ptr<QNImage> image;
    const double scan = Median(7, [&] { image.reset(model.createImage(data.get(), &record)); });
    RECT region{};
    const double analysis = Median(3, [&] {
        std::unique_ptr<DICOMDataObject> fresh = DataSet(false, false);
        ImageRegionsDetector detector;
        detector.detectBodyPartEdgesAndPersistInDICOMObject(image.get(), fresh.get());
        region = detector.getBodyPartRegion();
    });
    const double skin = Median(5, [&] {
        std::unique_ptr<DICOMDataObject> fresh = DataSet(false, false);
        ImageRegionsDetector detector;
        detector.detectBodyPartEdgesUsingZephyrix(image.get(), fresh.get());
    });
    TgmImage input = Phantom().Record();
    TgmAlgorithm algorithm{1, 1, 0.003, 1.0, 1};
    const double detectorAlone = Median(5, [&] {
        TgmResult result{};
        TgmDetect(&input, &algorithm, &result);
        TgmFreeResult(&result);
    });
    std::printf("\nSkin-line edge path on 4096 x 5120: %.1f ms, the skin-line detector alone %.1f ms: the edge "
                "conversion with the attribute takes %.1f ms (the difference of the two medians, 0 within noise)\n",
                skin, detectorAlone, std::max(0.0, skin - detectorAlone));

    const fs::path dir = fs::temp_directory_path() / ("image_model_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path pixels = dir / "phantom.u16", script = dir / "numpy_model.py", result = dir / "numpy.txt";
    {
        std::ofstream out(pixels, std::ios::binary);
        out.write(reinterpret_cast<const char*>(Phantom().Pixels().data()),
                  static_cast<std::streamsize>(Phantom().Pixels().size() * 2));
        std::ofstream(script) << kNumpy;
    }
    const std::string command = "/usr/bin/python3 " + script.string() + " " + pixels.string() + " " +
                                std::to_string(kW) + " " + std::to_string(kH) + " " +
                                std::to_string(model.getMinPixelValue()) + " " +
                                std::to_string(model.getMaxPixelValue()) + " > " + result.string() + " 2>&1";
    const int status = std::system(command.c_str());
    double smn = 0, smx = 0, numpyScan = 0, top = 0, bottom = 0, left = 0, right = 0, numpyAnalysis = 0;
    std::ifstream in(result);
    const bool read = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                      static_cast<bool>(in >> smn >> smx >> numpyScan >> top >> bottom >> left >> right >> numpyAnalysis);
    fs::remove_all(dir);
    if (!read) {
        std::printf("numpy/scipy comparison skipped (/usr/bin/python3 with numpy and scipy needed)\n");
        return;
    }
    std::printf("Model scan (createImage without Smallest/Largest), 4096 x 5120 16-bit: Rastro %.2f ms, numpy %.2f ms "
                "(a.min(), a.max()): ratio Rastro / numpy = %.3f; range %s numpy's (%d..%d)\n",
                scan, numpyScan, scan / numpyScan,
                model.getMinPixelValue() == static_cast<int>(smn) && model.getMaxPixelValue() == static_cast<int>(smx)
                    ? "equals"
                    : "DIFFERS FROM",
                model.getMinPixelValue(), model.getMaxPixelValue());
    std::printf("Own body-part analysis, 4096 x 5120: Rastro %.0f ms, numpy + scipy.ndimage %.0f ms (median_filter 9, "
                "maximum_filter 31, label): ratio Rastro / scipy = %.3f\n",
                analysis, numpyAnalysis, analysis / numpyAnalysis);
    std::printf("Body-part region: Rastro rows %ld..%ld columns %ld..%ld, scipy rows %.0f..%.0f columns %.0f..%.0f (%s)\n",
                static_cast<long>(region.top), static_cast<long>(region.bottom), static_cast<long>(region.left),
                static_cast<long>(region.right), top, bottom, left, right,
                region.top == top && region.bottom == bottom && region.left == left && region.right == right ? "equal"
                                                                                                              : "DIFFERENT");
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
