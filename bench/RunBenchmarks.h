#pragma once
// The benchmarks' common run: arguments read, the benchmarks named run, 1 for an
// argument nobody knows. Each main sets up what its benchmarks need and ends here.

#include <benchmark/benchmark.h>

inline int RunBenchmarks(int& argc, char** argv) {
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
