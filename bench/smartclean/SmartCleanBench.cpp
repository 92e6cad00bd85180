// The Smart Clean preview over a generated macOS-like home of 200,000 files: the in-process
// walk and the scanning worker side by side, with `du -sk` over the same locations as the
// public peer, and the ratios between them.
//
//   build/bench/smartclean/bench_smartclean [runs]
//
// The home is generated once under $SORVI_BENCH_DIR (default: the temporary folder) and reused;
// delete the folder to regenerate it. Nothing outside that folder is read or written.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/previews/LocalCleanPreview.h"
#include "core/worker-client/NativeWorkerClient.h"
#include "platform/CommandRunner.h"
#include "platform/testing/BuildPath.h"

namespace {

using namespace sorvi::previews;
using Clock = std::chrono::steady_clock;

// Path of the worker binary, fixed at build time through a macro. When it is empty,
// runSmartCleanBench skips the worker measurement and prints that the worker is not built.
constexpr std::string_view kRealWorker = SORVI_REAL_WORKER;

// Creates each prefix of the path in turn, parents first: "/tmp/a" gives "/tmp", then "/tmp/a".
// Starting at 1 skips the empty prefix before a leading slash. A folder that already exists is
// accepted, so repeated calls are harmless; any other error ends the process.
void makeDirs(const std::string& path) {
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string partial = path.substr(0, i);
            if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
                std::perror(partial.c_str());
                std::exit(1);
            }
        }
    }
}

// The parent folder must exist already. An existing file is truncated, so generation can run again
// over a half-made home. A short write counts as failure and ends the process. Zero bytes gives an
// empty file, which is how the marker is made.
void writeFile(const std::string& path, std::size_t bytes) {
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    const std::string content(bytes, 'x');
    if (fd < 0 || ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

// An empty SORVI_BENCH_DIR counts as unset, and TMPDIR is used only when it is an absolute path.
// The user id in the folder name keeps users who share a temporary folder apart.
std::string benchHome() {
    const char* base = std::getenv("SORVI_BENCH_DIR");
    const char* tmp = std::getenv("TMPDIR");
    const std::string root = base != nullptr && *base != '\0' ? base : (tmp != nullptr && *tmp == '/' ? tmp : "/tmp");
    return root + "/sorvi-bench-smartclean-" + std::to_string(::getuid()) + "/home";
}

// Files spread like a real home: many small cache entries under several applications, browser
// and developer caches, logs, diagnostics and a Trash. Returns the number of files written.
int generateHome(const std::string& home) {
    // files is the total for the area and perFolder the number put in each numbered subfolder:
    // 2,000 files at 250 each fill d0 to d7.
    struct Area {
        std::string folder;
        int files;
        int perFolder;
    };
    std::vector<Area> areas;
    // These 40 folders hold 80,000 files and the areas below add 120,000, which makes up the
    // 200,000 of the whole home.
    for (int app = 0; app < 40; ++app) {
        areas.push_back({"Library/Caches/com.example.app" + std::to_string(app), 2'000, 250});
    }
    areas.push_back({"Library/Caches/Google/Chrome/Default/Cache", 15'000, 500});
    areas.push_back({"Library/Caches/com.apple.Safari", 5'000, 500});
    areas.push_back({"Library/Caches/Yarn/v6", 10'000, 100});
    areas.push_back({"Library/Logs/apps", 8'000, 400});
    areas.push_back({"Library/Logs/DiagnosticReports", 2'000, 500});
    areas.push_back({"Library/Developer/Xcode/DerivedData/App/Build", 30'000, 300});
    areas.push_back({"Library/Developer/Xcode/DerivedData/ModuleCache.noindex", 5'000, 500});
    areas.push_back({".npm/_cacache/content", 20'000, 200});
    areas.push_back({"Library/Application Support/Code/CachedData", 10'000, 500});
    areas.push_back({".Trash", 15'000, 500});
    int written = 0;
    for (const Area& area : areas) {
        for (int i = 0; i < area.files; ++i) {
            const std::string folder = home + "/" + area.folder + "/d" + std::to_string(i / area.perFolder);
            // True only for the first file of each subfolder (i = 0, 250, 500 at 250 per folder),
            // so the folder exists before its files and is made just once.
            if (i % area.perFolder == 0) makeDirs(folder);
            // Sizes cycle through seven values, from 64 to 6,064 bytes.
            writeFile(folder + "/f" + std::to_string(i), 64 + static_cast<std::size_t>(i % 7) * 1'000);
            ++written;
        }
    }
    return written;
}

// Runs body once untimed and then `runs` times, so side effects happen runs + 1 times. With an
// even count the upper of the two middle times is returned: 4 runs give the third smallest. `runs`
// must be at least 1, or there is no element to return.
double medianSeconds(int runs, const std::function<void()>& body) {
    body();  // warm the page cache and the code
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        body();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int runSmartCleanBench(int argc, char** argv) {
    // atoi yields 0 for text that is not a number; the floor of 1 keeps medianSeconds valid.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string home = benchHome();
    const std::string marker = home + "/.generated";
    // The marker is written last, so an interrupted generation is done again in full. While it
    // exists, changes to the areas above have no effect on the home.
    if (::access(marker.c_str(), F_OK) != 0) {
        std::printf("generating %s ...\n", home.c_str());
        const int files = generateHome(home);
        writeFile(marker, 0);
        std::printf("%d files\n", files);
    }

    LocalCleanPreview::Options options;
    options.home = home;
    options.layout = sorvi::platform::HomeLayout::macOS(home);
    options.runningApps = RunningProcessNames{};
    options.freedesktopTrash = home + "/.local/share/Trash";

    std::int64_t walkedBytes = 0;
    options.preferNativeScanner = false;
    const double inProcess = medianSeconds(runs, [&] {
        walkedBytes = LocalCleanPreview::snapshot(options).observedAllocatedBytes().value_or(-1);
    });

    // Stays -1 when there is no worker to measure; the printing below tests for this.
    double worker = -1;
    std::int64_t workerBytes = 0;
    if (!kRealWorker.empty()) {
        sorvi::workerclient::NativeWorkerClient::useWorkerForBenchmarks(::sorvi::testing::buildPath(kRealWorker));
        options.preferNativeScanner = true;
        bool answered = true;
        const auto native = LocalCleanPreview::nativeWorkerRun();
        // Wraps the real worker call to note whether it returned a payload. One missing payload in
        // any run, the warm-up included, leaves answered false for good. The lambda refers to
        // locals of this block, so snapshots that use it must stay inside the block.
        options.worker = [&](const nlohmann::json& operation, const sorvi::scan::ScanCancellationToken* token,
                             const std::function<void(std::int64_t)>& progress) {
            auto payload = native(operation, token, progress);
            answered = answered && payload.has_value();
            return payload;
        };
        worker = medianSeconds(runs, [&] {
            // Cleared before each snapshot, so that a run does not reuse the result of the one
            // before.
            LocalCleanPreview::invalidateCache();
            workerBytes = LocalCleanPreview::snapshot(options).observedAllocatedBytes().value_or(-1);
        });
        if (!answered) std::printf("warning: the worker did not answer every run (the walk stood in)\n");
    }

    // The peer: du over the locations that exist, one process, the same disk.
    std::vector<std::string> locations;
    // Locations absent from the generated home are left out, so du is not handed paths it would
    // report as errors.
    for (const std::string& location : LocalCleanPreview::traversalLocations(*options.layout, {}, options.freedesktopTrash)) {
        if (::access(location.c_str(), F_OK) == 0) locations.push_back(location);
    }
    sorvi::platform::LinuxCommandRunner runner;
    sorvi::platform::CommandRequest du;
    du.program = "du";
    du.arguments = {"-sk", "--"};
    du.arguments.insert(du.arguments.end(), locations.begin(), locations.end());
    du.timeout = std::chrono::minutes(5);
    // Only the elapsed time is kept. It includes starting the du process, a cost the in-process
    // walk does not have.
    const double duSeconds = medianSeconds(runs, [&] { (void)runner.run(du); });

    std::printf("\nSmart Clean preview, %s (median of %d runs, warm cache)\n", home.c_str(), runs);
    std::printf("  in process        %8.3f s   cleanable bytes %lld\n", inProcess, static_cast<long long>(walkedBytes));
    if (worker >= 0) {
        std::printf("  scanning worker   %8.3f s   cleanable bytes %lld\n", worker, static_cast<long long>(workerBytes));
    } else {
        std::printf("  scanning worker   not built in this tree\n");
    }
    std::printf("  du -sk (peer)     %8.3f s   over %zu locations\n", duSeconds, locations.size());
    // Below 1 means the preview was faster than du: 0.5 s against 2 s prints 0.25.
    std::printf("ratios: in process / du = %.2f", inProcess / duSeconds);
    if (worker >= 0) std::printf(", worker / du = %.2f, worker / in process = %.2f", worker / duSeconds, worker / inProcess);
    std::printf("\n");
    return 0;
}
