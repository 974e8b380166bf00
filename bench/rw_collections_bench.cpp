// Lookups in the class library's hash dictionary with text keys (the data dictionary's shape:
// a few thousand keys) and ordered inserts into the sorted pointer vector.
#include "platform/rw/RWCString.h"
#include "platform/rw/RWInteger.h"
#include "platform/rw/RWTPtrHashDictionary.h"
#include "platform/rw/RWTPtrSortedVector.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void BM_PtrHashDictionaryFind(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    RWTPtrHashDictionary<RWCString, RWInteger> d(&RWCString::hash, 2753);
    std::vector<RWCString> probes;
    // Each key is built twice from the same text, once for the dictionary and once as a probe, so
    // a lookup passes a different address and has to match by content.
    for (int i = 0; i < n; ++i) {
        std::string k = "1.2.840.10008.5.1.4.1.1." + std::to_string(i);
        d.insertKeyAndValue(new RWCString(k), new RWInteger(i));
        probes.emplace_back(k);
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.findValue(&probes[i]));
        // Probes cycle in insertion order; the range must be at least 1, since probes[0] is read
        // before this wrap.
        if (++i == probes.size())
            i = 0;
    }
    d.clearAndDestroy();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PtrHashDictionaryFind)->Arg(64)->Arg(2753);

void BM_PtrSortedVectorInsert(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<RWInteger> values;
    // Scrambled order: 0, 919, 838, 757. The values repeat from i = 1000, so 1024 entries include
    // 24 duplicates and 64 have none.
    for (int i = 0; i < n; ++i)
        values.emplace_back((i * 7919) % 1000);
    for (auto _ : state) {
        // A new vector per iteration keeps every pass starting from empty, so its construction and
        // destruction are timed too.
        RWTPtrSortedVector<RWInteger> v(64);
        for (auto& x : values)
            v.insert(&x);
        benchmark::DoNotOptimize(v.entries());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PtrSortedVectorInsert)->Arg(64)->Arg(1024);

} // namespace

BENCHMARK_MAIN();
