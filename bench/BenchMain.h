#pragma once

#include <benchmark/benchmark.h>

// The body of a benchmark program's main: runs the benchmarks the command line selects (through `reporter`,
// or the console's own when null) and shuts the framework down. False, after saying so, for an option the
// framework does not know: nothing has run then, and main returns 1.
inline bool RunBenchmarks(int& argc, char** argv, benchmark::BenchmarkReporter* reporter = nullptr) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks(reporter);
    benchmark::Shutdown();
    return true;
}
