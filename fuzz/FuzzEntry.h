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
        run(data, size);                                                            \
        return 0;                                                                   \
    }
#endif
