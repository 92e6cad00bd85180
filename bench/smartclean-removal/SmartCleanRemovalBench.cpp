// Smart Clean's removal as the page asks for it, beside `gio trash` and `trash-put`, in paired
// rounds. Per round three fresh scratch homes get ENTRIES entries each in their cache folder
// (~/.cache: two small files for each folder of four small files); then, in an order that turns
// with the round, Sorvi, `gio trash` and `trash-put` each empty one of them into that home's
// freedesktop Trash. Sorvi: the preview of its home (not timed), then, timed from the request
// to the receipt, the host's removal of the cache row on the Smart Clean route to the Trash: the
// executor's checks, the plan prepared, sealed, stored, approved and applied, every entry
// identified again and moved into the Trash with its record, free space sampled before and
// after, the cleanup history written. The peers are given the same entries (every path in one
// call), HOME and XDG_DATA_HOME pointing into their scratch home, each timed as a whole process.
// No real Trash is touched. Prints each round and the median ratios Sorvi / peer.
//
//   [SORVI_BENCH_DIR=DIR] bench_smartclean_removal [ENTRIES] [ROUNDS]    # default 3000 entries, 7 rounds
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchPeers.h"
#include "bench/BenchTiming.h"
#include "core/cleanup/CleanupHistory.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/previews/LocalCleanPreview.h"
#include "core/scan-model/VolumeCapacity.h"
#include "platform/CommandRunner.h"
#include "platform/HomeLayout.h"
#include "platform/Trash.h"
#include "plugin-host/FeatureRegistry.h"
#include "plugin-host/HostTrash.h"
#include "plugins/smart-clean/SmartCleanModel.h"
#include "plugins/smart-clean/SmartCleanPlugin.h"
#include "plugins/smart-clean/host/SmartCleanRegistration.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvi;
using Clock = std::chrono::steady_clock;

// User and system processor seconds of this process so far.
std::pair<double, double> processorTimes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A scratch home with `count` entries in its cache folder: every third a folder of four files of
// 16 bytes, the others files of 16 bytes. Returns the entries' paths.
std::vector<std::string> makeHome(const std::string& home, int count) {
    const std::string cache = home + "/.cache";
    fs::create_directories(cache);
    fs::create_directories(home + "/.local/share");
    const std::string content(16, 'x');
    std::vector<std::string> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (i % 3 == 0) {
            std::string folder = cache + "/app-" + std::to_string(i);
            fs::create_directory(folder);
            for (int f = 0; f < 4; ++f) std::ofstream(folder + "/blob" + std::to_string(f)) << content;
            entries.push_back(std::move(folder));
        } else {
            std::string file = cache + "/entry-" + std::to_string(i) + ".bin";
            std::ofstream(file) << content;
            entries.push_back(std::move(file));
        }
    }
    return entries;
}

std::size_t entriesIn(const std::string& folder) {
    std::error_code error;
    std::size_t count = 0;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) ++count;
    return count;
}

struct SorviRun {
    double seconds = -1;
    double userSeconds = -1;    // processor time in user mode, every thread of the process
    double systemSeconds = -1;  // processor time in the kernel
    // The receipt's counts: it counts the entries the row stood for, one by one.
    std::int64_t succeeded = 0;
    std::int64_t notSucceeded = 0;  // failed or skipped
    std::size_t trashed = 0;        // entries in the Trash's files/ afterwards
};

// The host's removal of the cache row of a fresh preview of `home`, to the Trash.
SorviRun runSorvi(const std::string& home) {
    const std::string dataHome = home + "/.local/share";
    const auto layout = std::make_shared<const platform::HomeLayout>(platform::HomeLayout::forHome(home));
    platform::FreedesktopTrashOptions trashOptions;
    trashOptions.dataHome = dataHome;
    trashOptions.uid = ::getuid();
    auto trash = std::make_shared<platform::FreedesktopTrash>(trashOptions);

    previews::LocalCleanPreview::Options options;
    options.home = home;
    options.layout = *layout;
    options.preferNativeScanner = false;
    options.runningApps = previews::RunningProcessNames{};
    options.freedesktopTrash = trash->homeTrashRoot();
    const previews::CleanPreviewReport report = previews::LocalCleanPreview::snapshot(options);
    std::vector<std::string> rows;
    for (const auto& entry : report.entries()) {
        if (entry.path() == home + "/.cache" && previews::isRemovableStatus(entry.status())) rows.push_back(entry.path());
    }
    if (rows.size() != 1) {
        std::fprintf(stderr, "the preview shows no removable row for %s/.cache\n", home.c_str());
        return {};
    }

    pluginhost::HostTrashEnvironment environment;
    environment.home = home;
    environment.planStore = std::make_shared<cleanup::CleanupPlanStore>(dataHome + "/Sorvi/CleanupPlans");
    environment.trash = trash;
    environment.capacity = std::make_shared<scan::LocalVolumeCapacitySampler>();
    environment.layout = layout;
    pluginhost::FeatureRegistry registry = pluginhost::FeatureRegistry::builtIn();
    features::registerSmartClean(registry);
    environment.routes = std::make_shared<const pluginhost::RemovalRoutes>(std::move(registry.routes));
    auto history =
        std::make_shared<cleanup::CleanupHistoryStore>(cleanup::CleanupHistoryStore::defaultFileURL(dataHome + "/Sorvi"));
    const pluginhost::HostTrash host(smartclean::SmartCleanPlugin::metadata().id, history, environment, nullptr, nullptr);

    SorviRun run;
    const auto [userStart, systemStart] = processorTimes();
    const auto start = Clock::now();
    const pluginkit::TrashRequest request = smartclean::SmartCleanModel::cleanupRequest(rows, report);
    const auto receipt = host.removeNow(request, scan::CleanupDestination::Trash);
    run.seconds = secondsSince(start);
    const auto [userEnd, systemEnd] = processorTimes();
    run.userSeconds = userEnd - userStart;
    run.systemSeconds = systemEnd - systemStart;
    run.succeeded = receipt.succeededCount;
    run.notSucceeded = receipt.failedCount + receipt.skippedCount;
    run.trashed = entriesIn(trash->homeTrashRoot() + "/files");
    return run;
}

double runPeer(platform::CommandRunner& runner, const std::string& program, std::vector<std::string> arguments,
               const std::string& home) {
    return bench::timePeer(runner, program, std::move(arguments), {"HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share",
                                                                     "PATH=/usr/bin:/bin", "LANG=C.UTF-8"});
}

using bench::medianOf;

}  // namespace

int runSmartCleanRemovalBench(int argc, char** argv) {
    const int count = argc > 1 ? std::max(3, std::atoi(argv[1])) : 3000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const std::string gio = "/usr/bin/gio";
    const std::string trashPut = "/usr/bin/trash-put";
    if (!fs::exists(gio) || !fs::exists(trashPut)) {
        std::fprintf(stderr, "needs %s and %s: run bench/smartclean-removal/install-peers.sh\n", gio.c_str(),
                     trashPut.c_str());
        return 1;
    }
    // The scratch homes lie below $SORVI_BENCH_DIR when it is set, else below /tmp. (Not below a
    // system folder such as /dev/shm: the plan policy refuses to remove anything there.)
    std::string parent = "/tmp";
    if (const char* dir = std::getenv("SORVI_BENCH_DIR"); dir != nullptr && *dir != '\0') {
        parent = dir;
        fs::create_directories(parent);
    }
    std::string pattern = parent + "/sorvi-bench-smartclean-removal-XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    if (made == nullptr) return 1;
    const std::string base = fs::canonical(made).string();
    platform::LinuxCommandRunner runner;

    std::printf("%d cache entries (a third folders of 4 files), to a Trash in a scratch home; %d paired rounds in %s\n",
                count, rounds, base.c_str());
    std::printf("load average at the start: %s\n", bench::loadAverage().c_str());
    std::vector<double> sorviTimes, gioTimes, trashPutTimes, gioRatios, trashPutRatios;
    int status = 0;  // the scratch folder goes whatever happens
    for (int round = 0; round < rounds && status == 0; ++round) {
        // The three homes are made first, then the three sides run in an order that turns with
        // the round, so that none always comes right after the folders were made or removed.
        const std::string tag = std::to_string(round);
        const std::string sorviHome = base + "/sorvi" + tag;
        const std::string gioHome = base + "/gio" + tag;
        const std::string putHome = base + "/put" + tag;
        makeHome(sorviHome, count);
        std::vector<std::string> gioArguments{"trash"};
        const auto gioEntries = makeHome(gioHome, count);
        gioArguments.insert(gioArguments.end(), gioEntries.begin(), gioEntries.end());
        const auto putEntries = makeHome(putHome, count);

        SorviRun sorvi;
        double gioSeconds = -1;
        double putSeconds = -1;
        for (int turn = 0; turn < 3; ++turn) {
            switch ((round + turn) % 3) {
                case 0: sorvi = runSorvi(sorviHome); break;
                case 1: gioSeconds = runPeer(runner, gio, gioArguments, gioHome); break;
                default: putSeconds = runPeer(runner, trashPut, putEntries, putHome); break;
            }
        }
        if (sorvi.succeeded != count || sorvi.notSucceeded != 0 || sorvi.trashed != static_cast<std::size_t>(count)) {
            std::fprintf(stderr, "round %d: Sorvi's receipt counts %lld entries removed and %lld not, %zu entries in the Trash\n",
                         round, static_cast<long long>(sorvi.succeeded), static_cast<long long>(sorvi.notSucceeded),
                         sorvi.trashed);
            status = 1;
            break;
        }
        if (gioSeconds < 0 || putSeconds < 0) {
            status = 1;
            break;
        }
        if (entriesIn(gioHome + "/.local/share/Trash/files") != static_cast<std::size_t>(count) ||
            entriesIn(putHome + "/.local/share/Trash/files") != static_cast<std::size_t>(count)) {
            std::fprintf(stderr, "round %d: a peer did not move every entry into the scratch Trash\n", round);
            status = 1;
            break;
        }
        sorviTimes.push_back(sorvi.seconds);
        gioTimes.push_back(gioSeconds);
        trashPutTimes.push_back(putSeconds);
        gioRatios.push_back(sorvi.seconds / gioSeconds);
        trashPutRatios.push_back(sorvi.seconds / putSeconds);
        std::printf("round %d: sorvi %.3f s (user %.3f s, system %.3f s); gio trash %.3f s (ratio %.2f); trash-put %.3f s (ratio %.2f)\n", round,
                    sorvi.seconds, sorvi.userSeconds, sorvi.systemSeconds, gioSeconds, gioRatios.back(), putSeconds, trashPutRatios.back());
        std::fflush(stdout);
        // The homes stay until the end: on ext4 a file made soon after many were deleted waits
        // while the allocator steps over the inodes freed in the last minutes, which would tax
        // the next round's Trash records (and gio's two files per entry twice).
    }
    std::printf("load average at the end: %s\n", bench::loadAverage().c_str());
    if (status == 0) std::printf("medians: sorvi %.3f s, gio trash %.3f s, trash-put %.3f s; ratio to gio trash %.2f, to trash-put %.2f\n",
                medianOf(sorviTimes), medianOf(gioTimes), medianOf(trashPutTimes), medianOf(gioRatios),
                medianOf(trashPutRatios));
    std::error_code ignored;
    fs::remove_all(base, ignored);
    return status;
}
