// Container framework: filling a referenced-image sequence, asking it about images and frames, and
// delivering a change report to many listeners filtered by image.
#include <benchmark/benchmark.h>

#include "modulon/framework/ReferencedImageSequence.h"

#include <string>
#include <vector>

namespace {

// The same number gives the same UID on each call, which is how keys and listeners built
// separately match items made by itemFor.
RWCString uidOf(int i) { return RWCString(("1.2.826.0.1.3680043.2.1125.77." + std::to_string(i)).c_str()); }

// Lists frames 1 to frames, so 2 gives {1, 2}; with 0 no frame list is set at all.
ReferencedImageSequenceItem* itemFor(int i, int frames) {
    auto* item = new ReferencedImageSequenceItem;
    item->setReferencedSOPInstanceUIDElement(uidOf(i));
    if (frames > 0) {
        int* numbers = new int[static_cast<size_t>(frames)];
        for (int f = 0; f < frames; ++f)
            numbers[f] = f + 1;
        item->setReferencedFrameNumberElement(numbers, static_cast<unsigned>(frames));
    }
    return item;
}

void BM_FillReferencedImageSequence(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    // Creating the items and destroying the sequence fall inside the timed loop, so the figure
    // covers more than addItem.
    for (auto _ : state) {
        ReferencedImageSequence images;
        images.resize(static_cast<unsigned>(items));
        // i % 4 cycles through 0, 1, 2 and 3 frames, so a quarter of the items carry no frame
        // list.
        for (int i = 0; i < items; ++i)
            images.addItem(itemFor(i, i % 4));
        benchmark::DoNotOptimize(images.length());
    }
    state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_FillReferencedImageSequence)->Arg(100)->Arg(10000);

void BM_References(benchmark::State& state) {
    ReferencedImageSequence images;
    for (int i = 0; i < 10000; ++i)
        images.addItem(itemFor(i, 8));
    std::vector<ImgFrmKey> keys;
    // The largest product is 63 * 157 = 9891, so each key names one of the 10000 images; frames
    // run from 0 to 9 while the items list 1 to 8.
    for (int i = 0; i < 64; ++i)
        keys.emplace_back(uidOf(i * 157 % 12000), i % 10);
    size_t hits = 0;
    for (auto _ : state)
        for (const ImgFrmKey& key : keys)
            hits += images.references(key);
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_References);

struct Quiet : PSChangeListener {
    size_t heard = 0;
    void elementUpdated(const RWCString&, const ReferencedImageSequence*) override { ++heard; }
};

// One report through an item with many listeners, each registered for its own image; the report's
// images reference a few of them.
void BM_FilteredDelivery(benchmark::State& state) {
    const int listeners = static_cast<int>(state.range(0));
    ReferencedImageSequence sequence;
    auto* item = new ReferencedImageSequenceItem;
    sequence.addItem(item);
    // Sized once and not grown afterwards, because listeners are registered and removed by
    // reference to these elements.
    std::vector<Quiet> quiet(static_cast<size_t>(listeners));
    for (int i = 0; i < listeners; ++i)
        item->addListener(quiet[static_cast<size_t>(i)], uidOf(i), 1);
    ReferencedImageSequence concerned;
    // Gives images 0, 7, 14 and 21: with 16 listeners three have a matching image, with 1024 all
    // four.
    for (int i = 0; i < 4; ++i)
        concerned.addItem(itemFor(i * 7, 2));
    for (auto _ : state)
        item->elementUpdated("ReferencedImageSequenceItem.ReferencedFrameNumberElement", &concerned);
    // Counts registered listeners, not those reached, so the rate shows the cost per listener
    // considered.
    state.SetItemsProcessed(state.iterations() * listeners);
    // quiet is destroyed before sequence, being declared later, so the listeners are taken off
    // while both still exist.
    for (Quiet& q : quiet)
        item->removeListener(q);
}
BENCHMARK(BM_FilteredDelivery)->Arg(16)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
