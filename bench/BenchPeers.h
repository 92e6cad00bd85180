#pragma once
// Running a peer command beside Sorvi in a benchmark, and the median the benchmarks quote.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/CommandRunner.h"

namespace sorvi::bench {

// The wall time in seconds of one run of `program` with `arguments` and only `environment`
// (five minutes at most), its start included; -1, with the reason on standard error, when it
// could not run or did not succeed.
inline double timePeer(platform::CommandRunner& runner, const std::string& program, std::vector<std::string> arguments,
                       std::vector<std::string> environment) {
    platform::CommandRequest request;
    request.program = program;
    request.arguments = std::move(arguments);
    request.environment = std::move(environment);
    request.timeout = std::chrono::minutes(5);
    const auto start = std::chrono::steady_clock::now();
    auto outcome = runner.run(request);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!outcome || !outcome->succeeded()) {
        std::fprintf(stderr, "%s failed: %s\n", program.c_str(),
                     outcome ? outcome->standardError.c_str() : outcome.error().describe().c_str());
        return -1;
    }
    return seconds;
}

// The median of `values` (the upper one of an even count); 0 for none.
inline double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace sorvi::bench
