// Measures what the live status costs: one full refresh (process list + status record, as the
// overview asks every 3 seconds) and the live loop over a minute, as processor time per
// refresh, beside `top -bn1` and `ps aux` (procps), which gather comparable figures. Reports
// ratios. The sampler's own processor time and that of the scanning workers it starts (the
// Trash size) are counted apart and together, with the number of workers started.
// Usage: bench_status [--home DIR] [loop seconds, default 60] [single refreshes, default 20]
//        bench_status --loop-only [--home DIR] [loop seconds]   (the live loop alone, for an
//                                                               outside whole-process timer)
// The home is a fresh temporary folder (no Trash folder, as for a new user) unless --home
// names one.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchTiming.h"
#include "core/system-status/LocalSystemStatus.h"
#include "core/worker-client/NativeWorkerClient.h"
#include "platform/CommandRunner.h"
#include "platform/TreeWalker.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

using sorvi::bench::cpuSeconds;

struct Cost {
    double cpuPerRun = 0;       // seconds of processor time per run, own
    double childCpuPerRun = 0;  // seconds of processor time per run, of the workers started
    double wallPerRun = 0;      // seconds
    int workersStarted = 0;
    int runs = 0;
};

// Starts of the scanning worker: the sampler is given a wrapper that notes each start in a file
// and runs the real worker in its place (a shell start is added to each worker's cost).
class WorkerCounter {
public:
    explicit WorkerCounter(const sorvi::testing::TempDir& folder)
        : m_log(folder / "worker-starts"), m_wrapper(folder / "sorvi-scanner-worker") {
        std::ofstream(m_log).close();
        std::ofstream script(m_wrapper);
        script << "#!/bin/sh\necho >>'" << m_log << "'\nexec '" << ::sorvi::testing::buildPath(SORVI_REAL_WORKER) << "' \"$@\"\n";
        script.close();
        ::chmod(m_wrapper.c_str(), 0755);
        sorvi::workerclient::NativeWorkerClient::useWorkerForBenchmarks(m_wrapper);
    }
    ~WorkerCounter() { sorvi::workerclient::NativeWorkerClient::useWorkerForBenchmarks(std::nullopt); }
    WorkerCounter(const WorkerCounter&) = delete;
    WorkerCounter& operator=(const WorkerCounter&) = delete;

    [[nodiscard]] int starts() const {
        std::ifstream in(m_log);
        return static_cast<int>(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
    }

private:
    std::string m_log;
    std::string m_wrapper;
};

// The sampler's refresh, with the processor sampler's 200 ms pause kept (it is wall time,
// not processor time, so it does not show in the processor figure).
Cost measureRefreshes(sorvi::status::LocalSystemStatus& status, const WorkerCounter& workers, int runs) {
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const double childBefore = cpuSeconds(RUSAGE_CHILDREN);
    const int startsBefore = workers.starts();
    const auto start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        auto listing = status.processSnapshot();
        auto report = status.snapshot(listing.rows);
        if (!report.cpu) std::fputs("no processor figures\n", stderr);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return Cost{(cpuSeconds(RUSAGE_SELF) - cpuBefore) / runs, (cpuSeconds(RUSAGE_CHILDREN) - childBefore) / runs,
                wall / runs, workers.starts() - startsBefore, runs};
}

// The live loop: one refresh every 3 seconds, as while the overview is shown.
Cost liveLoop(sorvi::status::LocalSystemStatus& status, const WorkerCounter& workers, int loopSeconds) {
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const double childBefore = cpuSeconds(RUSAGE_CHILDREN);
    const int startsBefore = workers.starts();
    const auto start = Clock::now();
    int refreshes = 0;
    while (Clock::now() - start < std::chrono::seconds(loopSeconds)) {
        const auto tick = Clock::now();
        auto listing = status.processSnapshot();
        (void)status.snapshot(listing.rows);
        ++refreshes;
        std::this_thread::sleep_until(tick + std::chrono::seconds(3));
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return Cost{(cpuSeconds(RUSAGE_SELF) - cpuBefore) / refreshes,
                (cpuSeconds(RUSAGE_CHILDREN) - childBefore) / refreshes, wall / refreshes,
                workers.starts() - startsBefore, refreshes};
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
    return Cost{(cpuSeconds(RUSAGE_CHILDREN) - cpuBefore) / runs, 0, wall / runs, 0, runs};
}

}  // namespace

int runStatusBench(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool loopOnly = !args.empty() && args.front() == "--loop-only";
    if (loopOnly) args.erase(args.begin());
    std::optional<std::string> chosenHome;
    if (args.size() >= 2 && args.front() == "--home") {
        chosenHome = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    const int loopSeconds = !args.empty() ? std::max(3, std::atoi(args[0].c_str())) : 60;
    const int runs = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 20;

    sorvi::testing::TempDir scratch("sorvi-bench-status");
    scratch.makeDir("home");
    const std::string home = chosenHome.value_or(scratch / "home");
    const WorkerCounter workers(scratch);
    // The Trash folder follows the home given, whatever the calling environment says.
    const sorvi::platform::Environment environment = [](std::string_view name) -> std::optional<std::string> {
        if (name == "XDG_DATA_HOME") return std::nullopt;
        const char* value = std::getenv(std::string(name).c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    auto status = sorvi::status::LocalSystemStatus::forThisMachine(home, sorvi::scan::AppResolvedLanguage::English,
                                                                   environment);

    if (loopOnly) {
        const Cost loop = liveLoop(*status, workers, loopSeconds);
        std::printf("live loop: %.2f ms own + %.2f ms workers per refresh, %d worker starts\n",
                    loop.cpuPerRun * 1e3, loop.childCpuPerRun * 1e3, loop.workersStarted);
        return 0;
    }
    std::printf("home %s (Trash folder %s)\n", home.c_str(),
                sorvi::platform::pathExistsFollowingLinks(sorvi::status::homeTrashFilesFolder(home, environment))
                    ? "present"
                    : "absent");
    (void)status->snapshot(status->processSnapshot().rows);  // the once-per-process facts

    sorvi::platform::LinuxCommandRunner runner;
    const Cost ours = measureRefreshes(*status, workers, runs);
    const Cost top = measurePeer(runner, "/usr/bin/top", {"-bn1"}, runs);
    const Cost ps = measurePeer(runner, "/usr/bin/ps", {"aux"}, runs);

    const double oursTotal = ours.cpuPerRun + ours.childCpuPerRun;
    std::printf("one refresh, mean of %d (processor time / wall time):\n", runs);
    std::printf("  sorvi status refresh  %8.2f ms cpu (%.2f own + %.2f workers, %d worker starts)  %8.2f ms wall"
                " (includes the 200 ms tick pause)\n",
                oursTotal * 1e3, ours.cpuPerRun * 1e3, ours.childCpuPerRun * 1e3, ours.workersStarted,
                ours.wallPerRun * 1e3);
    std::printf("  top -bn1              %8.2f ms cpu  %8.2f ms wall\n", top.cpuPerRun * 1e3, top.wallPerRun * 1e3);
    std::printf("  ps aux                %8.2f ms cpu  %8.2f ms wall\n", ps.cpuPerRun * 1e3, ps.wallPerRun * 1e3);
    std::printf("  ratio cpu sorvi/top   %8.2f\n", top.cpuPerRun > 0 ? oursTotal / top.cpuPerRun : 0.0);
    std::printf("  ratio cpu sorvi/ps    %8.2f\n", ps.cpuPerRun > 0 ? oursTotal / ps.cpuPerRun : 0.0);

    const Cost loop = liveLoop(*status, workers, loopSeconds);
    const double loopTotal = loop.cpuPerRun + loop.childCpuPerRun;
    std::printf("live loop over %.0f s (%d refreshes, one per 3 s), workers included:\n", loop.wallPerRun * loop.runs,
                loop.runs);
    std::printf("  processor time per refresh %.2f ms (%.2f own + %.2f workers, %d worker starts), %.3f %% of one core\n",
                loopTotal * 1e3, loop.cpuPerRun * 1e3, loop.childCpuPerRun * 1e3, loop.workersStarted,
                loopTotal / loop.wallPerRun * 100.0);
    std::printf("  ratio per refresh sorvi/top %.2f, sorvi/ps %.2f\n",
                top.cpuPerRun > 0 ? loopTotal / top.cpuPerRun : 0.0, ps.cpuPerRun > 0 ? loopTotal / ps.cpuPerRun : 0.0);
    return 0;
}
