#pragma once
// The benchmarks are names of a few multi-call executables (see bench/CMakeLists.txt): each
// executable is a link of its own, the costliest step of a build from the compiler cache. The
// build folder holds a link under each benchmark's name at its old path; the executable runs the
// benchmark its name was started under (`bench_duplicates 3 10000`), or the one named first when
// started under its own name (`sorvi-bench-lean bench_duplicates 3 10000`).

#include <limits.h>
#include <unistd.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testing/MultiCall.h"

namespace sorvi::bench {

// One benchmark of the executable: its name and what was its `main`.
using Benchmark = testing::NamedProgram;

// The benchmark this process runs (set by runBenchmark before the benchmark starts).
inline std::string& currentBenchmark() {
    static std::string name;
    return name;
}

// The command that starts this benchmark again as a process of its own: /proc/self/exe names the
// executable, which runs the benchmark named after it when it holds many. Arguments follow.
// Empty when the executable cannot be found.
inline std::vector<std::string> selfCommand() {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return {};
    std::vector<std::string> command{std::string(self, static_cast<std::size_t>(length))};
    if (testing::baseName(command.front()) != currentBenchmark()) command.push_back(currentBenchmark());
    return command;
}

// Runs the benchmark named by argv[0]'s last component, or by argv[1] when argv[0] is the
// executable's own name; an unknown name prints the benchmarks and returns 2.
inline int runBenchmark(std::string_view executable, std::span<const Benchmark> benchmarks, int argc, char** argv) {
    std::string_view called;
    const Benchmark* chosen = testing::chooseProgram(executable, benchmarks, argc, argv, called);
    if (chosen == nullptr) return testing::listPrograms(executable, "benchmark", called, benchmarks);
    currentBenchmark() = chosen->name;
    return chosen->run(argc, argv);
}

}  // namespace sorvi::bench
