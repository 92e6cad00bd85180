#pragma once
// The benchmarks are names of a few multi-call executables (see bench/CMakeLists.txt): each
// executable is a link of its own, the costliest step of a build from the compiler cache. The
// build folder holds a link under each benchmark's name at its old path; the executable runs the
// benchmark its name was started under (`bench_duplicates 3 10000`), or the one named first when
// started under its own name (`sorvi-bench-lean bench_duplicates 3 10000`).

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorvi::bench {

// One benchmark of the executable: its name and what was its `main`.
struct Benchmark {
    const char* name;
    int (*run)(int argc, char** argv);
};

// The benchmark this process runs (set by runBenchmark before the benchmark starts).
inline std::string& currentBenchmark() {
    static std::string name;
    return name;
}

// The last component of a path.
inline std::string_view baseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The command that starts this benchmark again as a process of its own: /proc/self/exe names the
// executable, which runs the benchmark named after it when it holds many. Arguments follow.
// Empty when the executable cannot be found.
inline std::vector<std::string> selfCommand() {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return {};
    std::vector<std::string> command{std::string(self, static_cast<std::size_t>(length))};
    if (baseName(command.front()) != currentBenchmark()) command.push_back(currentBenchmark());
    return command;
}

// Runs the benchmark named by argv[0]'s last component, or by argv[1] when argv[0] is the
// executable's own name; an unknown name prints the benchmarks and returns 2.
inline int runBenchmark(std::string_view executable, std::span<const Benchmark> benchmarks, int argc, char** argv) {
    const auto find = [benchmarks](std::string_view name) -> const Benchmark* {
        for (const Benchmark& benchmark : benchmarks) {
            if (name == benchmark.name) return &benchmark;
        }
        return nullptr;
    };
    std::string_view name = argc > 0 ? baseName(argv[0]) : std::string_view();
    const Benchmark* chosen = find(name);
    if (chosen == nullptr && name == executable && argc > 1) {
        ++argv;
        --argc;
        name = argv[0];
        chosen = find(name);
    }
    if (chosen != nullptr) {
        currentBenchmark() = chosen->name;
        return chosen->run(argc, argv);
    }
    const int length = static_cast<int>(executable.size());
    if (name != executable) {
        std::fprintf(stderr, "%.*s: no benchmark named \"%.*s\"\n", length, executable.data(),
                     static_cast<int>(name.size()), name.data());
    }
    std::fprintf(stderr, "usage: %.*s BENCHMARK [ARGUMENTS...], or BENCHMARK [ARGUMENTS...] through a link of that "
                 "name\nbenchmarks:\n", length, executable.data());
    for (const Benchmark& benchmark : benchmarks) std::fprintf(stderr, "  %s\n", benchmark.name);
    return 2;
}

}  // namespace sorvi::bench
