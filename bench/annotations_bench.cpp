// Graphic annotations of a presentation state: a Graphic Annotation Sequence of 10 000 items over 1 000
// images, written by python3-pydicom. Each image has five annotations of its own and five for single
// frames (1 to 5); ten apply to every image. Each annotation holds a text object with an anchor point and
// a polyline of four points.
//
// - getItems per frame and per image: every lookup of the 1 000 images, three hash probes at most and a
//   copy of a short list, the same whatever the sequence's size;
// - the module's create (from the data set read from the file) and save (into a new data set);
// - one graphic object of 100 000 and of 1 000 000 points read and saved: the time per point is the same.
//
// Before the benchmarks the file is read and written both by us and by pydicom in its own process:
// reading is the file loaded and every value of the annotations taken into the containers (pydicom: the
// file read and every value of the sequence converted), writing is the module saved and the data set
// written to a file (pydicom: the data set written). Medians of runs, the ratios printed.
#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include "bench/BenchMedian.h"
#include "bench/BenchPython.h"
#include "modulon/presentation/GraphicAnnotationModule.h"
#include "modulon/presentation/GraphicAnnotationSequence.h"
#include "modulon/presentation/GraphicObjectSequence.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMFileType.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/TCResult.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kFile = "/tmp/qn-annotations-bench.dcm";
const char* const kWritten = "/tmp/qn-annotations-bench-ours.dcm";
constexpr int kImages = 1000;
constexpr int kFrames = 5;

void LoadDictionary() {
    static const bool loaded =
        MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt"));
    (void)loaded;
}

// The SOP Instance UIDs of the images the annotations reference.
const std::vector<RWCString>& ImageUids() {
    static const std::vector<RWCString> uids = [] {
        std::vector<RWCString> out;
        for (int i = 0; i < kImages; ++i)
            out.emplace_back(("1.2.826.0.1.3680043.2.1125.34.100." + std::to_string(i)).c_str());
        return out;
    }();
    return uids;
}

// Writes the file (when given "make") and times pydicom reading it with every value of the annotations
// converted ("read") or writing it ("write"): the median in seconds and the number of annotations.
const char* const kScript = R"PY(
import io, sys, time
import pydicom
from pydicom.dataset import Dataset, FileDataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRLittleEndian

path, what = sys.argv[1].split(',')
IMAGES, FRAMES = 1000, 5

def make():
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.11.1'
    meta.MediaStorageSOPInstanceUID = '1.2.826.0.1.3680043.2.1125.34.99'
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = FileDataset(path, {}, file_meta=meta, preamble=b'\0' * 128)
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.SOPClassUID = meta.MediaStorageSOPClassUID
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    items = []
    for k in range(10000):
        item = Dataset()
        if k < 9990:
            image = Dataset()
            image.ReferencedSOPClassUID = '1.2.840.10008.5.1.4.1.1.1.2'
            image.ReferencedSOPInstanceUID = '1.2.826.0.1.3680043.2.1125.34.100.%d' % (k % IMAGES)
            if k // IMAGES >= 5:
                image.ReferencedFrameNumber = k // IMAGES - 4
            item.ReferencedImageSequence = Sequence([image])
        item.GraphicLayer = 'LAYER%d' % (k % 3)
        text = Dataset()
        text.AnchorPointAnnotationUnits = 'PIXEL'
        text.UnformattedTextValue = 'Finding %d' % k
        text.AnchorPoint = [float(k % 512), float(k % 256)]
        text.AnchorPointVisibility = 'Y'
        item.TextObjectSequence = Sequence([text])
        graphic = Dataset()
        graphic.GraphicAnnotationUnits = 'PIXEL'
        graphic.GraphicDimensions = 2
        graphic.NumberOfGraphicPoints = 4
        graphic.GraphicData = [1.5, 2.5, 100.0, 2.5, 100.0, 80.25, 1.5, 80.25]
        graphic.GraphicType = 'POLYLINE'
        graphic.GraphicFilled = 'N'
        item.GraphicObjectSequence = Sequence([graphic])
        items.append(item)
    ds.GraphicAnnotationSequence = Sequence(items)
    ds.save_as(path, write_like_original=False)

def walk(dataset):
    n = 0
    for element in dataset:
        if element.VR == 'SQ':
            for item in element.value:
                n += walk(item)
        else:
            element.value
            n += 1
    return n

if what == 'make':
    make()
    print(0, 0)
    sys.exit(0)
data = open(path, 'rb').read()
times = []
for run in range(7):
    if what == 'read':
        start = time.perf_counter()
        ds = pydicom.dcmread(io.BytesIO(data))
        walk(ds)
        times.append(time.perf_counter() - start)
    else:
        ds = pydicom.dcmread(io.BytesIO(data))
        walk(ds)
        start = time.perf_counter()
        ds.save_as('/tmp/qn-annotations-bench-pydicom.dcm', write_like_original=False)
        times.append(time.perf_counter() - start)
times.sort()
print(times[len(times) // 2], len(ds.GraphicAnnotationSequence))
)PY";

bool MakeFile() {
    static int made = -1;
    if (made < 0) {
        double seconds = 0;
        unsigned count = 0;
        made = RunPythonTiming("annotations-bench", kScript, std::string(kFile) + ",make", seconds, count) ? 1 : 0;
    }
    return made == 1;
}

std::unique_ptr<DICOMDataObject> LoadFile() {
    auto dataSet = std::make_unique<DICOMDataObject>();
    TCResultCode result;
    int systemError = 0;
    if (!dataSet->LoadFromFile(RWCString(kFile), result, systemError))
        return nullptr;
    return dataSet;
}

const DICOMDataObject* CachedDataSet() {
    LoadDictionary();
    static std::unique_ptr<DICOMDataObject> dataSet = MakeFile() ? LoadFile() : nullptr;
    return dataSet.get();
}

const GraphicAnnotationModule* CachedModule() {
    static std::unique_ptr<GraphicAnnotationModule> module(
        CachedDataSet() ? GraphicAnnotationModule::create(*CachedDataSet()) : nullptr);
    return module.get();
}

void CompareWithPydicom() {
    LoadDictionary();
    if (!MakeFile() || !CachedModule()) {
        std::printf("no annotation file: no comparison\n");
        return;
    }
    double theirRead = 0, theirWrite = 0;
    unsigned theirItems = 0;
    if (!RunPythonTiming("annotations-bench", kScript, std::string(kFile) + ",read", theirRead, theirItems) ||
        !RunPythonTiming("annotations-bench", kScript, std::string(kFile) + ",write", theirWrite, theirItems))
        return;
    unsigned ourItems = 0;
    const double ourRead = Median(7, [&] {
        std::unique_ptr<DICOMDataObject> dataSet = LoadFile();
        std::unique_ptr<GraphicAnnotationModule> module(GraphicAnnotationModule::create(*dataSet));
        ourItems = module->getGraphicAnnotationSequenceElement().length();
    });
    const double ourWrite = Median(7, [&] {
        DICOMDataObject target;
        const DICOMDataObject& source = *CachedDataSet();
        for (unsigned short element : {0x0016, 0x0018})
            if (const VR* uid = source.GetVR(0x0008, element))
                target.ReplaceVR(new VR(*uid));
        CachedModule()->save(target);
        TCResultCode result;
        int systemError = 0;
        target.SaveToFile(kWritten, DICOMFileExplicitLittleEndian, result, systemError, 0, nullptr);
    });
    std::printf("%u annotations over %d images, read from the file into the containers: ours %.1f ms, pydicom %.1f ms "
                "(%u annotations, every value converted), ratio %.2f (pydicom / ours; above 1 means we are faster)\n",
                ourItems, kImages, ourRead, theirRead * 1e3, theirItems, theirRead * 1e3 / ourRead);
    std::printf("saved and written to a file: ours %.1f ms, pydicom %.1f ms, ratio %.2f\n\n", ourWrite,
                theirWrite * 1e3, theirWrite * 1e3 / ourWrite);
    std::remove(kWritten);
    std::remove("/tmp/qn-annotations-bench-pydicom.dcm");
}

// Lookups for every image of the 1 000: with `frames`, for each of its frames 1 to 5 (one frame key each,
// so each finds its frame's one item; the ten frames whose item applies to every image fall through to the
// whole image); without, for the image as a whole (its five annotations).
void Lookups(benchmark::State& state, bool frames) {
    const GraphicAnnotationModule* module = CachedModule();
    if (!module) {
        state.SkipWithError("no annotation file");
        return;
    }
    const GraphicAnnotationSequence& sequence = module->getGraphicAnnotationSequenceElement();
    RWTPtrOrderedVector<GraphicAnnotationSequenceItem> result;
    size_t found = 0;
    for (auto _ : state)
        for (const RWCString& uid : ImageUids()) {
            if (!frames) {
                sequence.getItems(result, uid);
                found += result.entries();
                continue;
            }
            for (int frame = 1; frame <= kFrames; ++frame) {
                sequence.getItems(result, uid, frame);
                found += result.entries();
            }
        }
    // The const form: with g++, the benchmark library's form for a modifiable value can leave the variable
    // holding garbage when it is read afterwards.
    benchmark::DoNotOptimize(static_cast<const size_t&>(found));
    const int64_t lookups = state.iterations() * kImages * (frames ? kFrames : 1);
    state.SetItemsProcessed(lookups);
    state.counters["items_per_lookup"] = static_cast<double>(found) / static_cast<double>(lookups);
    state.counters["keys"] = sequence.getIndexKeys();
    state.counters["buckets"] = sequence.getIndexBuckets();
}

void BM_GetItemsPerFrame(benchmark::State& state) { Lookups(state, true); }
void BM_GetItemsPerImage(benchmark::State& state) { Lookups(state, false); }
BENCHMARK(BM_GetItemsPerFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetItemsPerImage)->Unit(benchmark::kMicrosecond);

// The module made from the data set read from the file: 10 000 annotations with their objects, filed.
void BM_CreateModule(benchmark::State& state) {
    const DICOMDataObject* dataSet = CachedDataSet();
    if (!dataSet) {
        state.SkipWithError("no annotation file");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<GraphicAnnotationModule> module(GraphicAnnotationModule::create(*dataSet));
        benchmark::DoNotOptimize(module->getGraphicAnnotationSequenceElement().length());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_CreateModule)->Unit(benchmark::kMillisecond);

void BM_SaveModule(benchmark::State& state) {
    const GraphicAnnotationModule* module = CachedModule();
    if (!module) {
        state.SkipWithError("no annotation file");
        return;
    }
    for (auto _ : state) {
        DICOMDataObject target;
        module->save(target);
        benchmark::DoNotOptimize(target.GetVR(0x0070, 0x0001));
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_SaveModule)->Unit(benchmark::kMillisecond);

// One graphic object of n points (2n floats, big-endian) read and saved back: per point.
void BM_GraphicObjectOfNPoints(benchmark::State& state) {
    LoadDictionary();
    const unsigned points = static_cast<unsigned>(state.range(0));
    std::vector<float> floats(2 * static_cast<size_t>(points));
    for (size_t i = 0; i < floats.size(); ++i)
        floats[i] = static_cast<float>(i % 4096);
    DICOMDataObject source(TCEndian::BigEndian);
    auto* data = new VR(0x0070, 0x0022, source.GetEndian());
    data->SetTypeCode(VR::MakeTypeCode('F', 'L'));
    std::vector<unsigned char> bytes(floats.size() * 4);
    for (size_t i = 0; i < floats.size(); ++i) {
        unsigned char b[4];
        std::memcpy(b, &floats[i], 4);
        bytes[4 * i] = b[3], bytes[4 * i + 1] = b[2], bytes[4 * i + 2] = b[1], bytes[4 * i + 3] = b[0];
    }
    data->SetData(bytes.data(), static_cast<unsigned>(bytes.size()), '\0');
    source.ReplaceVR(data);
    for (auto _ : state) {
        std::unique_ptr<GraphicObjectSequenceItem> graphic(GraphicObjectSequenceItem::create(source));
        DICOMDataObject target(TCEndian::BigEndian);
        graphic->save(target);
        benchmark::DoNotOptimize(target.GetVR(0x0070, 0x0022));
    }
    state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_GraphicObjectOfNPoints)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    CompareWithPydicom();
    return RunBenchmarks(argc, argv) ? 0 : 1;
}
