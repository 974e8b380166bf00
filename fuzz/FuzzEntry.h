#pragma once

// The entry points of one fuzz target. In the fuzz build QN_FUZZ_ENTRY defines libFuzzer's functions; in
// the test build (QN_FUZZ_REPLAY) it registers the target under its name, and a test replays every file of
// fuzz/corpus/<name>/ through it under the test build's sanitizers.

#include <cstddef>
#include <cstdint>

namespace fuzz {

using InitializeFunction = void (*)();
using TestOneInputFunction = void (*)(const uint8_t* data, size_t size);

struct Entry {
    const char* name;
    InitializeFunction initialize;
    TestOneInputFunction run;
};

// The most heap one input may hold at once while it is read: kAllocationFactor times its size plus
// kAllocationAllowance. A reader that allocates what a length field merely claims goes far beyond it.
// The allowance covers the one bounded guess the readers make: an element value of a network message,
// whose total length is unknown until its last PDV, starts with a buffer of at most 16 MiB and grows
// only as its bytes arrive.
constexpr long long kAllocationFactor = 8;
constexpr long long kAllocationAllowance = 20ll << 20;

// Runs the target on the input and aborts (a finding) when the heap held at once above what the input held
// when the run started exceeds the bound.
void RunBounded(TestOneInputFunction run, const uint8_t* data, size_t size);

// A target whose code makes no such guess tightens the bound in its initialisation: kAllocationFactor times
// the input plus this allowance (what its fixed-size outputs and scratch need). fuzz::Init sets the default
// allowance back, so each target's initialisation starts from it.
void SetAllocationAllowance(long long bytes);

// Registers the target (replay build); the registered targets in order of registration.
bool Register(const Entry& entry);
const Entry* Entries(size_t& count);

} // namespace fuzz

#ifdef QN_FUZZ_REPLAY
#define QN_FUZZ_ENTRY(name, initialize, run) \
    static const bool qnFuzzRegistered_##name = fuzz::Register(fuzz::Entry{#name, initialize, run});
#else
#define QN_FUZZ_ENTRY(name, initialize, run)                                        \
    extern "C" int LLVMFuzzerInitialize(int*, char***) {                            \
        initialize();                                                               \
        return 0;                                                                   \
    }                                                                               \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {       \
        fuzz::RunBounded(run, data, size);                                          \
        return 0;                                                                   \
    }
#endif
