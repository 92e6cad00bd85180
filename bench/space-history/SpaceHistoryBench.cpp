// What one Space History snapshot costs in processor time beside `du -sb` of the same places.
// A home is generated in a temporary folder (99,000 items by default, spread over eleven of the
// places a snapshot measures, each below the snapshot's item limit so that both walk every item,
// in chains of folders ten deep); the snapshot runs through the real sampler
// (StorageHistorySampler::capture over the home's Linux layout, on a thread of its own as in the
// application) in a process of its own, `du -sb` over the places the snapshot measured, in
// turn, after one warm-up run of each; each run's processor time (user + system) comes from
// wait4 through RUSAGE_CHILDREN.
//
//   bench_space_history [items] [rounds] [--home DIR] [--before PROGRAM]
//   bench_space_history --once HOME        one snapshot of HOME (what the timed runs start)
//   bench_space_history --generate HOME [items]   the generated home alone, kept (for strace, perf)
//
// --home measures an existing home instead (read, never changed; a place past the item limit is
// walked in part by the snapshot and in full by du). --before PROGRAM also times the snapshot of
// another build of this benchmark (`PROGRAM --once HOME`), for before/after pairs.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/BenchPeers.h"
#include "bench/BenchTiming.h"
#include "bench/MultiCall.h"
#include "core/system-status/StorageHistoryStore.h"
#include "platform/CommandRunner.h"

namespace {

using namespace sorvi;

// Places a Linux home's snapshot measures (HomeLayout::forHome): the six user folders, the cache
// folder, two developer tools' folders, the configuration and data folders.
constexpr std::string_view kPlaces[] = {"Desktop", "Documents", "Downloads", "Videos", "Music", "Pictures",
                                        ".cache",  ".cargo",    ".npm",      ".config", ".local/share"};
// A place is chains of nested folders with a few files at each level, the shape of a source
// tree or a package store: a walk goes ten folders deep, comes back and goes deep again.
constexpr int kChainDepth = 10;
constexpr int kFilesPerFolder = 12;

void writeSmallFile(const std::string& path, std::size_t bytes) {
    static const std::string kContent(4096, 'x');
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, kContent.data(), bytes) != static_cast<ssize_t>(bytes)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

void makeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0) {
        std::fprintf(stderr, "cannot make %s\n", path.c_str());
        std::exit(1);
    }
}

// `items` files and folders spread evenly over the places of kPlaces below `home`.
void generateHome(const std::string& home, long items) {
    const long perPlace = items / static_cast<long>(std::size(kPlaces));
    long file = 0;
    for (const std::string_view place : kPlaces) {
        const std::string root = home + "/" + std::string(place);
        std::filesystem::create_directories(root);
        long made = 0;
        for (int chain = 0; made < perPlace; ++chain) {
            std::string folder = root + "/chain-" + std::to_string(chain);
            for (int level = 0; level < kChainDepth && made < perPlace; ++level) {
                makeFolder(folder);
                ++made;
                for (int i = 0; i < kFilesPerFolder && made < perPlace; ++i, ++made, ++file) {
                    writeSmallFile(folder + "/file-" + std::to_string(file) + ".dat",
                                   static_cast<std::size_t>(1 + file % 4000));
                }
                folder += "/level-" + std::to_string(level);
            }
        }
    }
}

// One snapshot, on a thread of its own as the application takes it (its memory then comes from
// a thread's heap, not the main one).
int snapshotOnce(const std::string& home) {
    status::StorageHistorySnapshot snapshot;
    std::thread([&] { snapshot = status::StorageHistorySampler::capture(home, std::chrono::system_clock::now()); }).join();
    std::int64_t bytes = 0;
    for (const auto& entry : snapshot.entries) bytes += entry.byteCount;
    std::printf("%zu places, %lld bytes\n", snapshot.entries.size(), static_cast<long long>(bytes));
    return snapshot.entries.empty() ? 1 : 0;
}

struct Run {
    double cpu = -1;   // user + system seconds
    double wall = -1;
};

Run timeChild(platform::CommandRunner& runner, const std::string& program, std::vector<std::string> arguments) {
    const double before = bench::cpuSeconds(RUSAGE_CHILDREN);
    const double wall = bench::timePeer(runner, program, std::move(arguments), {"LANG=C", "PATH=/usr/bin:/bin"});
    if (wall < 0) std::exit(1);
    return Run{bench::cpuSeconds(RUSAGE_CHILDREN) - before, wall};
}

struct Series {
    std::string label;
    std::vector<double> cpu, wall, ratio;  // ratio: this run's processor time over du's of its round
};

}  // namespace

int runSpaceHistoryBench(int argc, char** argv) {
    std::vector<std::string> positional;
    std::string givenHome;
    std::string before;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--once" && i + 1 < argc) return snapshotOnce(argv[i + 1]);
        if (argument == "--generate" && i + 1 < argc) {
            generateHome(argv[i + 1], i + 2 < argc ? std::max(11L, std::atol(argv[i + 2])) : 99000);
            return 0;
        }
        if (argument == "--home" && i + 1 < argc) {
            givenHome = argv[++i];
        } else if (argument == "--before" && i + 1 < argc) {
            before = argv[++i];
        } else {
            positional.emplace_back(argument);
        }
    }
    const long items = positional.size() > 0 ? std::max(11L, std::atol(positional[0].c_str())) : 99000;
    const int rounds = positional.size() > 1 ? std::max(1, std::atoi(positional[1].c_str())) : 5;
    const std::vector<std::string> self = bench::selfCommand();
    if (self.empty()) return 1;

    std::string home = givenHome;
    std::string scratch;
    if (home.empty()) {
        char pattern[] = "/tmp/sorvi-bench-space-history-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (made == nullptr) return 1;
        scratch = made;
        home = scratch + "/home";
        std::printf("generating %ld items in %s\n", items, home.c_str());
        generateHome(home, items);
    }

    // The places du walks: those the snapshot measured.
    const auto layoutSnapshot = status::StorageHistorySampler::capture(home, std::chrono::system_clock::now());
    std::vector<std::string> duArguments{"-sb"};
    for (const auto& entry : layoutSnapshot.entries) {
        duArguments.push_back(entry.displayPath);
        std::printf("place %s: %lld bytes%s\n", entry.displayPath.c_str(), static_cast<long long>(entry.byteCount),
                    entry.isComplete ? "" : " (past the item limit: walked in part)");
    }

    platform::LinuxCommandRunner runner;
    std::vector<std::string> snapshotArguments(self.begin() + 1, self.end());
    snapshotArguments.insert(snapshotArguments.end(), {"--once", home});
    std::vector<Series> series{{"snapshot", {}, {}, {}}};
    if (!before.empty()) series.push_back({"before", {}, {}, {}});
    Series du{"du -sb", {}, {}, {}};

    const auto runSnapshot = [&](std::size_t which) {
        return which == 0 ? timeChild(runner, self.front(), snapshotArguments)
                          : timeChild(runner, before, {"--once", home});
    };
    // Warm-up: the tree in the page cache, each program's pages loaded.
    for (std::size_t i = 0; i < series.size(); ++i) (void)runSnapshot(i);
    (void)timeChild(runner, "/usr/bin/du", duArguments);

    std::printf("load average at the start: %s\n", bench::loadAverage().c_str());
    for (int round = 0; round < rounds; ++round) {
        std::vector<Run> runs;
        for (std::size_t i = 0; i < series.size(); ++i) runs.push_back(runSnapshot(i));
        const Run peer = timeChild(runner, "/usr/bin/du", duArguments);
        du.cpu.push_back(peer.cpu);
        du.wall.push_back(peer.wall);
        std::printf("round %d:", round);
        for (std::size_t i = 0; i < series.size(); ++i) {
            series[i].cpu.push_back(runs[i].cpu);
            series[i].wall.push_back(runs[i].wall);
            if (peer.cpu > 0) series[i].ratio.push_back(runs[i].cpu / peer.cpu);
            std::printf(" %s cpu %.3f s wall %.3f s;", series[i].label.c_str(), runs[i].cpu, runs[i].wall);
        }
        std::printf(" du -sb cpu %.3f s wall %.3f s\n", peer.cpu, peer.wall);
    }
    std::printf("load average at the end: %s\n", bench::loadAverage().c_str());
    std::printf("medians: du -sb cpu %.3f s, wall %.3f s\n", bench::medianOf(du.cpu), bench::medianOf(du.wall));
    for (const Series& s : series) {
        std::printf("medians: %s cpu %.3f s, wall %.3f s; cpu / du's (median of the rounds' ratios) %.2f\n",
                    s.label.c_str(), bench::medianOf(s.cpu), bench::medianOf(s.wall), bench::medianOf(s.ratio));
    }
    if (!scratch.empty()) std::filesystem::remove_all(scratch);
    return 0;
}
