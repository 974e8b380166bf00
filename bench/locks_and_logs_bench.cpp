// Costs of the toolkit's locks, timestamps and log entries: the data model takes a critical section on
// every accessor, every DIMSE request takes a message identifier, and traced code writes entries.
#include <benchmark/benchmark.h>

#include <sstream>

#include "tagcore/dimse/DIMSEMessageID.h"
#include "tagcore/foundation/CriticalSection.h"
#include "tagcore/foundation/CriticalSectionWhileInScope.h"
#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/Mutex.h"
#include "tagcore/foundation/MutexWhileInScope.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/foundation/UniqueTimestamp.h"

static CriticalSection gSection;
static Mutex gMutex;

static void BM_CriticalSectionEnterLeave(benchmark::State& state) {
    for (auto _ : state) {
        CriticalSectionWhileInScope hold(gSection);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CriticalSectionEnterLeave)->Threads(1)->Threads(4);

static void BM_MutexLockUnlock(benchmark::State& state) {
    for (auto _ : state) {
        MutexWhileInScope hold(gMutex);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MutexLockUnlock)->Threads(1)->Threads(4);

// Runs below 65536 calls per second per process would never wait; the benchmark measures the
// uncontended cost, so it stops before a second's numbers run out.
static void BM_GetTimestamp(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(UniqueTimestamp::GetTimestamp());
}
BENCHMARK(BM_GetTimestamp)->Iterations(50000)->Threads(1);

static void BM_GetNextMessageID(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(GetNextMessageID());
}
BENCHMARK(BM_GetNextMessageID)->Threads(1)->Threads(4);

static void BM_TraceFlagTestWhenOff(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(gTCTracer.Trace(TCTrace::TCTracePDU));
}
BENCHMARK(BM_TraceFlagTestWhenOff);

static void BM_LogEntryToMemory(benchmark::State& state) {
    std::ostringstream out;
    LogStream log(out);
    long n = 0;
    for (auto _ : state) {
        log << startentry << "PDU_Service::Write: wrote " << n++ << " bytes" << std::endl << endentry;
        if (out.tellp() > (1 << 24))
            out.str("");
    }
}
BENCHMARK(BM_LogEntryToMemory);

BENCHMARK_MAIN();
