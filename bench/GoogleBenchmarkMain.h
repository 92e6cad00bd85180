#pragma once
// The Google Benchmark runs of the multi-call executable (bench/MultiCall.h).

#include <benchmark/benchmark.h>

namespace sorvi::bench {

// What BENCHMARK_MAIN's `main` does. Each benchmark registers its cases in its own function
// (benchmark::RegisterBenchmark, not BENCHMARK's static registrars, which would run at the start
// of every benchmark of the executable), so a run holds that benchmark's cases alone.
inline int runRegisteredBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace sorvi::bench
