// Times the whole plan road (prepare, store, approve, apply) over 10,000 small files, beside
// the public tools that remove the same tree. Everything happens below one temporary folder:
// HOME and XDG_DATA_HOME of the peers point there too, so no real Trash is touched.
//
//   bench_cleanup [file-count] [rounds]      (default 10000 files, 5 rounds; from a Release build)

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/cleanup/CleanupApprovalBroker.h"
#include "core/cleanup/CleanupPlanExecutor.h"
#include "core/cleanup/CleanupPlanFactory.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/scan-model/VolumeCapacity.h"
#include "platform/CommandRunner.h"
#include "platform/Trash.h"
#include "bench/BenchPeers.h"
#include "bench/BenchTiming.h"

namespace {

using namespace sorvi;
using Clock = std::chrono::steady_clock;

constexpr int kFilesPerFolder = 100;

// Reads the steady clock, so a change of the system time during a round cannot distort a figure.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// `count` files of 16 bytes in folders of 100; returns the file paths.
std::vector<std::string> makeTree(const std::string& root, int count) {
    // File numbers run on across folders: file 250 becomes d2/f250.cache, and 10000 files fill d0
    // to d99. The root must be new for each call if the tree is to hold only these files.
    std::vector<std::string> files;
    files.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string folder = root + "/d" + std::to_string(i / kFilesPerFolder);
        // The index rises by one, so the first file of a folder is a multiple of 100 and the
        // folder exists before anything is written into it.
        if (i % kFilesPerFolder == 0) std::filesystem::create_directories(folder);
        std::string path = folder + "/f" + std::to_string(i) + ".cache";
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete and its descriptor released before the next one is created.
        std::ofstream(path, std::ios::binary) << "0123456789abcdef";
        files.push_back(std::move(path));
    }
    return files;
}

// Describes the files without reading them, which keeps a scan out of the measurement. The 16
// logical bytes must match what makeTree writes; the 4096 allocated and reclaimable bytes are
// fixed figures that take one 4 KiB block per file.
std::vector<scan::ScanItem> itemsFor(const std::vector<std::string>& files, scan::DeletionMethod method) {
    std::vector<scan::ScanItem> items;
    items.reserve(files.size());
    for (const auto& path : files) {
        items.emplace_back(scan::ScanItemFields{
            .id = scan::ScanItemID::deterministic("bench", path),
            .path = path,
            .logicalBytes = scan::ByteMeasurement::exact(16),
            .allocatedBytes = scan::ByteMeasurement::exact(4096),
            .reclaimableBytes = scan::ReclaimableBytes::exact(4096),
            .deletionDisposition = scan::DeletionDisposition::allowed(method, scan::DeletionRationale::RegenerableData),
            .risk = scan::DeletionRisk::Safe,
            .source = scan::ScanItemSource::smartCleanup(),
            .kind = scan::ScanItemKind::File,
        });
    }
    return items;
}

// Both times are in seconds. The count comes from the receipt of the apply step, so it tells how
// many items were really handled, not how many were requested.
struct RoadTimes {
    double prepare = 0;
    double apply = 0;
    std::int64_t succeeded = 0;
};

// Takes one tree through the plan road and times it in two parts: preparing and storing the plan,
// then approving and applying it. The trash pointer may be null for a permanent run. A failed step
// ends the process with 1, so a partial run never enters the medians.
RoadTimes runPlan(const std::string& base, const std::string& root, const std::vector<std::string>& files,
                  cleanup::CleanupDestination destination, const cleanup::TrashDestination* trash) {
    const cleanup::CleanupPlanPolicy policy(base + "/home");
    const cleanup::CleanupPlanStore store(base + "/data/Sorvi/CleanupPlans");
    const cleanup::CleanupApprovalBroker broker;
    cleanup::CleanupPlanRequest request;
    // The deletion method of the items and the destination of the request both derive from the
    // same argument, so they cannot disagree.
    request.items = itemsFor(files, destination == cleanup::CleanupDestination::Trash ? scan::DeletionMethod::MoveToTrash
                                                                                    : scan::DeletionMethod::Permanent);
    request.caller = "bench";
    request.sessionID = "bench";
    // Only this round's tree is allowed as a root, so the files passed in must lie below it.
    request.allowedRoots = {root};
    request.destination = destination;
    request.expiresAfter = 3600;
    request.now = cleanup::PlanTime::now();

    RoadTimes times;
    auto start = Clock::now();
    auto plan = cleanup::CleanupPlanFactory::prepare(request, policy);
    // The store is tried only if a plan was made. That is why the message can tell the two
    // failures apart: with a plan in hand, it was the store that failed.
    if (!plan || !store.insert(plan.value())) {
        std::fprintf(stderr, "prepare failed: %s\n", plan ? "store" : plan.error().errorDescription().c_str());
        std::exit(1);
    }
    // Taken after the insert, so the prepare figure includes building the items' plan and storing
    // it, but not itemsFor, which ran before the clock started.
    times.prepare = secondsSince(start);

    // The services keep plain pointers to the sampler and the trash, so both have to outlive the
    // executor. Setting them up falls between the two timed parts and counts in neither.
    const scan::LocalVolumeCapacitySampler sampler;
    cleanup::CleanupPlanExecutorServices services;
    services.capacitySampler = &sampler;
    services.trash = trash;
    const cleanup::CleanupPlanExecutor executor(policy, services);
    start = Clock::now();
    // One reading of the time serves both the approval and the apply, so the two steps judge the
    // plan and its token at the same moment.
    const auto now = cleanup::PlanTime::now();
    auto token = broker.issueApproval(plan.value(), 300, now);
    auto applied = executor.apply(plan->id, token.value(), store, &broker, now);
    // Includes issuing the approval, and is read before the result is checked so that error
    // handling adds nothing.
    times.apply = secondsSince(start);
    if (!applied) {
        std::fprintf(stderr, "apply failed: %s\n", applied.error().errorDescription().c_str());
        std::exit(1);
    }
    times.succeeded = applied->receipt.succeededCount();
    return times;
}

// Gives the peer a small environment of its own instead of the user's. The home and data folders
// below base must already exist; the caller creates them before the first round.
double runPeer(platform::CommandRunner& runner, const std::string& program, std::vector<std::string> arguments,
               const std::string& base) {
    return bench::timePeer(runner, program, std::move(arguments), {"HOME=" + base + "/home", "XDG_DATA_HOME=" + base + "/data",
                                                                     "PATH=/usr/bin:/bin", "LANG=C"});
}

using bench::medianOf;

using sorvi::bench::loadAverage;

}  // namespace

int runCleanupBench(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    char pattern[] = "/tmp/sorvi-bench-cleanup-XXXXXX";
    if (const char* dir = std::getenv("SORVI_BENCH_DIR"); dir != nullptr && *dir != '\0') {
        std::filesystem::create_directories(dir);
    }
    // mkdtemp writes the final name into the pattern itself, so that has to be a writable array
    // and not a string literal.
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) return 1;
    // Resolves symbolic links, so the roots, the file paths and the policy's home all start with
    // the same real path.
    const std::string base = std::filesystem::canonical(made).string();
    std::filesystem::create_directories(base + "/home");
    std::filesystem::create_directories(base + "/data");
    platform::LinuxCommandRunner runner;
    // gio is optional: without it Sorvi's Trash runs still take place, but no peer time or ratio
    // is collected for them.
    const bool haveGio = std::filesystem::exists("/usr/bin/gio");

    std::printf("cleanup road over %d files of 16 bytes (%d per folder), %d paired rounds, in %s\n", count,
                kFilesPerFolder, rounds, base.c_str());
    std::printf("load average at the start: %s\n", loadAverage().c_str());

    platform::FreedesktopTrashOptions options;
    // The same data home that runPeer hands to gio as XDG_DATA_HOME, so both work with one place
    // below base.
    options.dataHome = base + "/data";
    options.uid = ::getuid();
    platform::FreedesktopTrash trash(options);
    const cleanup::PlatformTrashDestination destination(trash);

    // Each round runs Sorvi and its peer back to back on fresh trees of the same shape, so both
    // see the same load; the ratio is taken per round and its median reported.
    std::vector<double> permanentTimes, prepareTimes, rmTimes, permanentRatios;
    std::vector<double> trashTimes, gioTimes, trashRatios;
    for (int round = 0; round < rounds; ++round) {
        const std::string tag = std::to_string(round);
        auto files = makeTree(base + "/permanent" + tag, count);
        // A permanent run needs no trash, hence the null pointer.
        const RoadTimes permanent =
            runPlan(base, base + "/permanent" + tag, files, cleanup::CleanupDestination::Permanent, nullptr);
        makeTree(base + "/rm" + tag, count);
        // rm gets only the root and finds the files itself, while Sorvi was handed every path.
        const double rm = runPeer(runner, "/usr/bin/rm", {"-r", base + "/rm" + tag}, base);
        const double road = permanent.prepare + permanent.apply;
        permanentTimes.push_back(road);
        prepareTimes.push_back(permanent.prepare);
        rmTimes.push_back(rm);
        // A time of zero or below cannot be divided by, so such a round adds no ratio.
        if (rm > 0) permanentRatios.push_back(road / rm);
        std::printf("round %d permanent: sorvi prepare %.3f s + apply %.3f s = %.3f s (%lld removed); rm -r %.3f s\n",
                    round, permanent.prepare, permanent.apply, road, static_cast<long long>(permanent.succeeded), rm);

        files = makeTree(base + "/trash" + tag, count);
        const RoadTimes trashed =
            runPlan(base, base + "/trash" + tag, files, cleanup::CleanupDestination::Trash, &destination);
        const double trashRoad = trashed.prepare + trashed.apply;
        trashTimes.push_back(trashRoad);
        // Stays at -1 in the printed line when gio is not installed.
        double gio = -1;
        if (haveGio) {
            auto gioFiles = makeTree(base + "/gio" + tag, count);
            std::vector<std::string> arguments{"trash"};
            // Every file is passed as its own argument, matching the list Sorvi gets. The command
            // line therefore grows with the file count: 10000 paths of some 50 characters come to
            // about half a megabyte.
            arguments.insert(arguments.end(), gioFiles.begin(), gioFiles.end());
            gio = runPeer(runner, "/usr/bin/gio", std::move(arguments), base);
            gioTimes.push_back(gio);
            if (gio > 0) trashRatios.push_back(trashRoad / gio);
        }
        std::printf("round %d trash:     sorvi prepare %.3f s + apply %.3f s = %.3f s (%lld moved); gio trash %.3f s\n",
                    round, trashed.prepare, trashed.apply, trashRoad, static_cast<long long>(trashed.succeeded), gio);
    }
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    // The ratio is the median of the rounds' ratios, not the quotient of the two medians beside
    // it. With Sorvi at 2, 3 and 8 s and rm at 1, 3 and 2 s, the ratios 2, 1 and 4 give 2, whereas
    // the medians 3 and 2 would give 1.5.
    std::printf("medians: permanent %.3f s (prepare %.3f s), rm -r %.3f s, ratio %.2f\n", medianOf(permanentTimes),
                medianOf(prepareTimes), medianOf(rmTimes), medianOf(permanentRatios));
    if (haveGio) {
        std::printf("medians: trash %.3f s, gio trash %.3f s, ratio %.2f\n", medianOf(trashTimes), medianOf(gioTimes),
                    medianOf(trashRatios));
    }

    // Leave nothing behind: the bench's own tree, removed with rm.
    (void)runPeer(runner, "/usr/bin/rm", {"-rf", base}, base);
    // The timings have no influence on the exit code: a slow result still returns 0.
    return 0;
}
