// Building, walking, reading and copying a data set of 100 000 elements (100 groups of 1 000), as a reader
// fills an object from a file and a writer or the dumper walks it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/element/VR.h"

namespace {

// Split by GroupOf and ElementOf into 100 groups of 1000, so the index i must stay from 0 to
// 99999.
const int kElements = 100000;
const unsigned short kLO = VR::MakeTypeCode('L', 'O');

// The step of 2 keeps the groups even, as standard tags are. For i = 2500 the group is 0x1000 + 2
// * 2 = 0x1004, and ElementOf gives 0x0010 + 500 = 0x0204. Tags rise with i and none repeats.
unsigned short GroupOf(int i) { return static_cast<unsigned short>(0x1000 + (i / 1000) * 2); }
unsigned short ElementOf(int i) { return static_cast<unsigned short>(0x0010 + i % 1000); }

VR* NewElement(int i) {
    static const char* const text = "VALUE 01";
    // The length 8 is passed explicitly and must match the text. It is even, so the value needs no
    // padding.
    VR* e = new VR(GroupOf(i), ElementOf(i), text, 8, TCEndian::LittleEndian);
    e->SetTypeCode(kLO);
    return e;
}

void Fill(DICOMDataObject& object, bool descending) {
    // Descending order pushes index 99999 first and 0 last, so each new tag sorts before all those
    // already in the object.
    for (int n = 0; n < kElements; ++n)
        object.Push(NewElement(descending ? kElements - 1 - n : n));
}

void BM_BuildInTagOrder(benchmark::State& state) {
    for (auto _ : state) {
        // Built inside the loop, so the destruction of the object and its elements is timed along
        // with the filling.
        DICOMDataObject object;
        Fill(object, false);
        benchmark::DoNotOptimize(object.Entries());
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

void BM_BuildInReverseOrder(benchmark::State& state) {
    for (auto _ : state) {
        DICOMDataObject object;
        Fill(object, true);
        benchmark::DoNotOptimize(object.Entries());
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

void BM_Walk(benchmark::State& state) {
    DICOMDataObject object;
    Fill(object, false);
    // The benchmark argument is a plain integer, so the enum value registered with Arg is cast
    // back here.
    GroupLengthEncodingType encoding = static_cast<GroupLengthEncodingType>(state.range(0));
    for (auto _ : state) {
        DICOMObjectIterator iterator(object, encoding);
        unsigned long long bytes = 0;
        for (VR* e = iterator.First(); e; e = iterator.Next())
            bytes += e->GetLength();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

void BM_GetStringByTag(benchmark::State& state) {
    DICOMDataObject object;
    Fill(object, false);
    RWCString value;
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(object.GetString(GroupOf(i), ElementOf(i), value));
        // 7919 shares no factor with 100000, so every index is visited once before any repeats.
        // Each step also lands seven or eight groups further on (0, 7919, 15838), so successive
        // lookups never fall in the same group.
        i = (i + 7919) % kElements;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Copy(benchmark::State& state) {
    DICOMDataObject object;
    Fill(object, false);
    for (auto _ : state) {
        DICOMDataObject copy(object);
        benchmark::DoNotOptimize(copy.Entries());
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

void BM_ValueEquals(benchmark::State& state) {
    DICOMDataObject a, b;
    Fill(a, false);
    // Filled separately with the same tags and values, so the comparison finds no difference at
    // which it could stop early.
    Fill(b, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.ValueEquals(b));
    state.SetItemsProcessed(state.iterations() * kElements);
}

} // namespace

BENCHMARK(BM_BuildInTagOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildInReverseOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk)->Arg(ExplicitGroups0To2)->Arg(ExplicitAllGroups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetStringByTag);
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueEquals)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
