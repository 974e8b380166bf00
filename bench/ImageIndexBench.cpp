// The image index of the image-indexed sequences, on the Referenced Series Sequence: a lookup should cost
// the same whatever the number of items (three hash probes at most and one copy of a short list), and
// building a sequence from a data set, sized first from its items, should cost the same per item at every
// size. Sequences of 1 000, 10 000 and 100 000 items, each item referencing one image, either as a whole or
// by ten frames. Last, one item referencing one image n times, filed and unfiled: linear in n.
// There is no independent implementation of this index to compare with; the figures are per lookup, per
// item and per reference, to be compared across sizes.
#include <benchmark/benchmark.h>

#include "modulon/patient/ReferencedSeriesSequence.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/MDataDictionary.h"

#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kFrames = 10;

std::string uidOf(const char* root, int i) {
    std::string uid(root);
    uid += std::to_string(i);
    return uid;
}

std::string uidOf(int i) { return uidOf("1.2.826.0.1.3680043.2.1125.77.1.", i); }

// The referenced series items of n images as item data sets, each image whole (frames 0) or by its frames.
std::unique_ptr<DICOMDataObject> dataSetOf(int n, int frames) {
    auto dataSet = std::make_unique<DICOMDataObject>();
    const MVRFactory<VR> factory(*dataSet);
    std::string numbers;
    for (int f = 1; f <= frames; ++f) {
        if (f > 1)
            numbers += '\\';
        numbers += std::to_string(f);
    }
    SequenceVR* series = factory.GetSequenceVR(0x0008, 0x1115);
    for (int i = 0; i < n; ++i) {
        auto* image = new DICOMDataObject;
        image->ReplaceVR(factory.GetVR(0x0008, 0x1150, RWCString("1.2.840.10008.5.1.4.1.1.1.2"), '\0'));
        image->ReplaceVR(factory.GetVR(0x0008, 0x1155, RWCString(uidOf(i).c_str()), '\0'));
        if (frames > 0)
            image->ReplaceVR(factory.GetVR(0x0008, 0x1160, RWCString(numbers.c_str()), ' '));
        SequenceVR* images = factory.GetSequenceVR(0x0008, 0x1140);
        images->AddSequenceItem(image);
        auto* item = new DICOMDataObject;
        item->ReplaceVR(factory.GetVR(0x0020, 0x000E, RWCString(uidOf("1.2.826.0.1.3680043.2.1125.78.", i / 100).c_str()), '\0'));
        item->ReplaceVR(images);
        series->AddSequenceItem(item);
    }
    dataSet->ReplaceVR(series);
    return dataSet;
}

// One data set and one sequence read from it per size and frame count, made once.
const DICOMDataObject& cachedDataSet(int n, int frames) {
    static std::map<std::pair<int, int>, std::unique_ptr<DICOMDataObject>> cache;
    std::unique_ptr<DICOMDataObject>& slot = cache[{n, frames}];
    if (!slot)
        slot = dataSetOf(n, frames);
    return *slot;
}

const ReferencedSeriesSequence& cachedSequence(int n, int frames) {
    static std::map<std::pair<int, int>, std::unique_ptr<ReferencedSeriesSequence>> cache;
    std::unique_ptr<ReferencedSeriesSequence>& slot = cache[{n, frames}];
    if (!slot) {
        slot = std::make_unique<ReferencedSeriesSequence>();
        ReferencedSeriesSequence::readIndexedFrom(*slot, cachedDataSet(n, frames), 0x0008, 0x1115);
    }
    return *slot;
}

// What a lookup asks for: a frame the items list (one probe when they list frames; with whole images the
// frame key misses and the image's key answers: two probes), or a frame they do not list (frame key,
// image key and every-image key all miss: three probes, the most a lookup makes).
enum class Ask { ListedFrame, UnlistedFrame };

// Lookups for 256 images spread over the sequence.
void lookups(benchmark::State& state, int frames, Ask ask) {
    const int n = static_cast<int>(state.range(0));
    const ReferencedSeriesSequence& sequence = cachedSequence(n, frames);
    std::vector<RWCString> uids;
    for (int i = 0; i < 256; ++i)
        uids.emplace_back(uidOf(static_cast<int>((static_cast<long long>(i) * 7919) % n)).c_str());
    RWTPtrOrderedVector<ReferencedSeriesSequenceItem> result;
    size_t found = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < uids.size(); ++i) {
            const int frame = ask == Ask::ListedFrame ? 1 + static_cast<int>(i % kFrames) : kFrames + 1;
            sequence.getItems(result, uids[i], frame);
            found += result.entries();
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(uids.size()));
    state.counters["buckets"] = sequence.getIndexBuckets();
    state.counters["keys"] = sequence.getIndexKeys();
}

void BM_GetItemsWholeImages(benchmark::State& state) { lookups(state, 0, Ask::ListedFrame); }
void BM_GetItemsTenFrames(benchmark::State& state) { lookups(state, kFrames, Ask::ListedFrame); }
void BM_GetItemsTenFramesUnlistedFrame(benchmark::State& state) { lookups(state, kFrames, Ask::UnlistedFrame); }
BENCHMARK(BM_GetItemsWholeImages)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_GetItemsTenFrames)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_GetItemsTenFramesUnlistedFrame)->Arg(1000)->Arg(10000)->Arg(100000);

// Reading the sequence from a data set: sized first from the item data sets, then each item created
// (its Series Instance UID and Referenced Image Sequence) and filed. Per item; the counter gives the heap
// bytes one item holds once read (its containers and its share of the index).
void build(benchmark::State& state, int frames) {
    const int n = static_cast<int>(state.range(0));
    const DICOMDataObject& dataSet = cachedDataSet(n, frames);
    size_t heldBytes = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        ReferencedSeriesSequence sequence;
        ReferencedSeriesSequence::readIndexedFrom(sequence, dataSet, 0x0008, 0x1115);
        benchmark::DoNotOptimize(sequence.getIndexKeys());
        state.PauseTiming();
        heldBytes = mallinfo2().uordblks - before;
        sequence.removeAllItems();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["bytes_per_item"] = static_cast<double>(heldBytes) / n;
}

void BM_BuildWholeImages(benchmark::State& state) { build(state, 0); }
void BM_BuildTenFrames(benchmark::State& state) { build(state, kFrames); }
BENCHMARK(BM_BuildWholeImages)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildTenFrames)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One item referencing one image n times, added to a sequence (n filings under one key) and removed again
// (n listings unfiled in one pass). Per reference.
void BM_FileAndUnfileOneImageNTimes(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const RWCString uid(uidOf(1).c_str());
    ReferencedSeriesSequence sequence;
    for (auto _ : state) {
        state.PauseTiming();
        auto* item = new ReferencedSeriesSequenceItem;
        for (int i = 0; i < n; ++i) {
            auto* image = new ReferencedImageSequenceItem;
            image->setReferencedSOPInstanceUIDElement(uid);
            item->getReferencedImageSequenceElement().addItem(image);
        }
        state.ResumeTiming();
        sequence.addItem(item);
        sequence.removeItem(item);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FileAndUnfileOneImageNTimes)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The index's own share of the above: one item referencing n frames of one image (n keys filed and
// unfiled), with one referenced image to delete; each time into a new sequence, whose index starts at
// 64 buckets. Per frame.
void BM_FileAndUnfileNFramesOfOneImage(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const RWCString uid(uidOf(1).c_str());
    for (auto _ : state) {
        state.PauseTiming();
        auto sequence = std::make_unique<ReferencedSeriesSequence>();
        auto* item = new ReferencedSeriesSequenceItem;
        auto* image = new ReferencedImageSequenceItem;
        image->setReferencedSOPInstanceUIDElement(uid);
        int* frames = new int[static_cast<size_t>(n)];
        for (int i = 0; i < n; ++i)
            frames[i] = i + 1;
        image->setReferencedFrameNumberElement(frames, static_cast<unsigned>(n));
        item->getReferencedImageSequenceElement().addItem(image);
        state.ResumeTiming();
        sequence->addItem(item);
        sequence->removeItem(item);
        state.PauseTiming();
        sequence.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FileAndUnfileNFramesOfOneImage)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The shipped dictionary types the elements of the data sets as the containers expect them.
    MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
