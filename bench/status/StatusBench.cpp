// Measures what the live status costs: one full refresh (process list + status record, as the
// overview asks every 3 seconds) and the live loop over a minute, as processor time per
// refresh, beside `top -bn1` and `ps aux` (procps), which gather comparable figures. Reports
// ratios. Usage: bench_status [loop seconds, default 60] [single refreshes, default 20]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/system-status/LocalSystemStatus.h"
#include "platform/CommandRunner.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Cost {
    double cpuPerRun = 0;   // seconds of processor time per run
    double wallPerRun = 0;  // seconds
};

// The sampler's refresh, with the processor sampler's 200 ms pause kept (it is wall time,
// not processor time, so it does not show in the processor figure).
Cost measureRefreshes(sorvi::status::LocalSystemStatus& status, int runs) {
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const auto start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        auto listing = status.processSnapshot();
        auto report = status.snapshot(listing.rows);
        if (!report.cpu) std::fputs("no processor figures\n", stderr);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return Cost{(cpuSeconds(RUSAGE_SELF) - cpuBefore) / runs, wall / runs};
}

Cost measurePeer(sorvi::platform::CommandRunner& runner, const std::string& program,
                 const std::vector<std::string>& arguments, int runs) {
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        sorvi::platform::CommandRequest request;
        request.program = program;
        request.arguments = arguments;
        request.environment = std::vector<std::string>{"LC_ALL=C", "COLUMNS=512", "TERM=dumb"};
        auto outcome = runner.run(request);
        if (!outcome || !outcome->succeeded()) std::fprintf(stderr, "%s failed\n", program.c_str());
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return Cost{(cpuSeconds(RUSAGE_CHILDREN) - cpuBefore) / runs, wall / runs};
}

}  // namespace

int main(int argc, char** argv) {
    const int loopSeconds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 60;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const char* home = std::getenv("HOME");
    auto status = sorvi::status::LocalSystemStatus::forThisMachine(home ? home : "/", sorvi::scan::AppResolvedLanguage::English);
    (void)status->snapshot(status->processSnapshot().rows);  // the once-per-process facts

    sorvi::platform::LinuxCommandRunner runner;
    const Cost ours = measureRefreshes(*status, runs);
    const Cost top = measurePeer(runner, "/usr/bin/top", {"-bn1"}, runs);
    const Cost ps = measurePeer(runner, "/usr/bin/ps", {"aux"}, runs);

    std::printf("one refresh, mean of %d (processor time / wall time):\n", runs);
    std::printf("  sorvi status refresh  %8.2f ms cpu  %8.2f ms wall (includes the 200 ms tick pause)\n",
                ours.cpuPerRun * 1e3, ours.wallPerRun * 1e3);
    std::printf("  top -bn1              %8.2f ms cpu  %8.2f ms wall\n", top.cpuPerRun * 1e3, top.wallPerRun * 1e3);
    std::printf("  ps aux                %8.2f ms cpu  %8.2f ms wall\n", ps.cpuPerRun * 1e3, ps.wallPerRun * 1e3);
    std::printf("  ratio cpu sorvi/top   %8.2f\n", top.cpuPerRun > 0 ? ours.cpuPerRun / top.cpuPerRun : 0.0);
    std::printf("  ratio cpu sorvi/ps    %8.2f\n", ps.cpuPerRun > 0 ? ours.cpuPerRun / ps.cpuPerRun : 0.0);

    // The live loop: one refresh every 3 seconds, as while the overview is shown.
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const auto start = Clock::now();
    int refreshes = 0;
    while (Clock::now() - start < std::chrono::seconds(loopSeconds)) {
        const auto tick = Clock::now();
        auto listing = status->processSnapshot();
        (void)status->snapshot(listing.rows);
        ++refreshes;
        std::this_thread::sleep_until(tick + std::chrono::seconds(3));
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    std::printf("live loop over %.0f s (%d refreshes, one per 3 s):\n", wall, refreshes);
    std::printf("  processor time per refresh %.2f ms, %.3f %% of one core on average\n",
                cpu / refreshes * 1e3, cpu / wall * 100.0);
    std::printf("  ratio per refresh sorvi/top %.2f, sorvi/ps %.2f\n",
                top.cpuPerRun > 0 ? cpu / refreshes / top.cpuPerRun : 0.0,
                ps.cpuPerRun > 0 ? cpu / refreshes / ps.cpuPerRun : 0.0);
    return 0;
}
