// The cost of checking a handle that comes back from Java against the handles the bridge gave out
// (HandleRegistry::Has): one hash lookup under a lock, with 10 to 100 000 live handles, from one thread and
// from eight at once; beside it the same lookup in a bare std::unordered_map, without the lock, for scale.
#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "bench/BenchMain.h"
#include "tagcore/foundation/HandleRegistry.h"

namespace {

// Live handles (addresses of objects kept for the run) registered as data sets.
struct Handles {
    explicit Handles(int count) : objects(static_cast<std::size_t>(count)) {
        for (auto& object : objects) {
            object = std::make_unique<long>(0);
            HandleRegistry::Add(object.get(), HandleRegistry::DataObject);
        }
    }
    ~Handles() {
        for (auto& object : objects)
            HandleRegistry::Remove(object.get());
    }
    std::vector<std::unique_ptr<long>> objects;
};

void BM_HandleCheck(benchmark::State& state) {
    static std::unique_ptr<Handles> handles;
    if (state.thread_index() == 0)
        handles = std::make_unique<Handles>(static_cast<int>(state.range(0)));
    std::size_t at = static_cast<std::size_t>(state.thread_index()) * 7919;
    std::size_t live = 0;
    for (auto _ : state) {
        const void* handle = handles->objects[at++ % handles->objects.size()].get();
        live += HandleRegistry::Has(handle, HandleRegistry::DataObject | HandleRegistry::SequenceItem) ? 1 : 0;
    }
    benchmark::DoNotOptimize(live);
    if (live != static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("a live handle was refused");
    if (state.thread_index() == 0)
        handles.reset();
}
BENCHMARK(BM_HandleCheck)->Arg(10)->Arg(1000)->Arg(100000)->Threads(1)->Threads(8)->UseRealTime();

void BM_BareHashLookup(benchmark::State& state) {
    std::vector<std::unique_ptr<long>> objects(static_cast<std::size_t>(state.range(0)));
    std::unordered_map<const void*, unsigned> map;
    for (auto& object : objects) {
        object = std::make_unique<long>(0);
        map[object.get()] = 1;
    }
    std::size_t at = 0, live = 0;
    for (auto _ : state)
        live += map.count(objects[at++ % objects.size()].get());
    benchmark::DoNotOptimize(live);
}
BENCHMARK(BM_BareHashLookup)->Arg(10)->Arg(1000)->Arg(100000);

} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv) ? 0 : 1; }
