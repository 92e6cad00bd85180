// Duplicate detection beside jdupes, fdupes and rmlint on one generated tree, warm cache.
//
//   build/bench/duplicates/bench_duplicates [rounds] [files]      (defaults: 5, 100000)
//   build/bench/duplicates/bench_duplicates --once [files [helper threads]]
//   build/bench/duplicates/bench_duplicates --profile [helper threads] [files]
//   build/bench/duplicates/bench_duplicates --paired [--runs N] [--before BINARY] [SET ...]
//   build/bench/duplicates/bench_duplicates --start-only
//
// A SET is a number of files (a tree of small files, 15 % copies) or `large` (200 files of 1 to
// 8 MiB, about 40 % copies). `--paired` runs whole processes in turn, this build's `--once`, the
// BINARY's `--once` (an earlier build of this benchmark) and `jdupes -r -q`, and prints per set
// the medians of processor time, wall time and peak memory with the ratios and the load average.
//
// The tree is generated once under $SORVI_BENCH_DIR (default: the temporary folder) and reused
// by later runs; delete the folder to regenerate it. Every round runs each tool once, in turn;
// the medians, their ratios and the load average before and after are printed, and the groups
// each tool found are compared as sets of paths.

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/app-previews/DuplicateDetector.h"
#include "platform/CommandRunner.h"
#include "bench/BenchTiming.h"
#include "bench/MultiCall.h"

namespace {

using namespace sorvi;
using Clock = std::chrono::steady_clock;
using GroupSets = std::set<std::set<std::string>>;

std::uint64_t splitmix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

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

// The content of original number `seed`: its size and pseudo-random bytes.
struct Original {
    std::uint64_t seed;
    std::size_t size;
};

void writeOriginal(const std::string& path, const Original& original, std::string& buffer) {
    buffer.resize(original.size);
    std::uint64_t state = original.seed * 0x2545F4914F6CDD1Dull + 1;
    for (std::size_t i = 0; i < buffer.size(); i += 8) {
        const std::uint64_t word = splitmix(state);
        std::memcpy(buffer.data() + i, &word, std::min<std::size_t>(8, buffer.size() - i));
    }
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, buffer.data(), buffer.size()) != static_cast<ssize_t>(buffer.size())) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

// `files` regular files in 100 × 10 folders, 15 % of them copies of another file under another
// name in another folder. Sizes: log-uniform from 32 bytes to 64 KiB, and one original in 500
// between 1 and 4 MiB. No empty files, links or hidden names, which the tools treat differently.
void generateTree(const std::string& tree, int files) {
    std::uint64_t state = 20240611;
    std::vector<Original> originals;
    std::string buffer;
    for (int i = 0; i < files; ++i) {
        const std::string folder = tree + "/d" + std::to_string(i % 100) + "/s" + std::to_string((i / 100) % 10);
        if (i < 1000) makeDirs(folder);
        const std::string path = folder + "/file" + std::to_string(i) + ".dat";
        const bool copy = !originals.empty() && splitmix(state) % 100 < 15;
        if (copy) {
            writeOriginal(path, originals[splitmix(state) % originals.size()], buffer);
            continue;
        }
        std::size_t size = 0;
        if (splitmix(state) % 500 == 0) {
            size = (1u << 20) + splitmix(state) % (3u << 20);
        } else {
            const double exponent = 5.0 + 11.0 * static_cast<double>(splitmix(state) % 1'000'000) / 1'000'000.0;
            size = static_cast<std::size_t>(std::exp2(exponent));
        }
        originals.push_back({static_cast<std::uint64_t>(i) + 1, size});
        writeOriginal(path, originals.back(), buffer);
    }
}

// 200 files of 1 to 8 MiB in 10 folders, each with probability 40 % a copy of an earlier original
// under another name: few files, most bytes in confirmed groups.
void generateLargeTree(const std::string& tree) {
    std::uint64_t state = 20261215;
    std::vector<Original> originals;
    std::string buffer;
    for (int i = 0; i < 200; ++i) {
        const std::string folder = tree + "/d" + std::to_string(i % 10);
        if (i < 10) makeDirs(folder);
        const std::string path = folder + "/large" + std::to_string(i) + ".dat";
        if (!originals.empty() && splitmix(state) % 100 < 40) {
            writeOriginal(path, originals[splitmix(state) % originals.size()], buffer);
            continue;
        }
        originals.push_back({static_cast<std::uint64_t>(i) + 1, (1u << 20) + splitmix(state) % (7u << 20)});
        writeOriginal(path, originals.back(), buffer);
    }
}

GroupSets parseBlankSeparatedGroups(const std::string& text) {
    GroupSets groups;
    std::set<std::string> current;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) {
            if (current.size() >= 2) groups.insert(current);
            current.clear();
        } else {
            current.insert(line);
        }
    }
    if (current.size() >= 2) groups.insert(current);
    return groups;
}

struct Tool {
    std::string name;
    std::string program;
    std::vector<std::string> arguments;
    std::vector<double> seconds;
    GroupSets groups;
};

using sorvi::bench::loadAverage;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    if (values.empty()) return 0;
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

bool runPeer(platform::CommandRunner& runner, Tool& tool) {
    platform::CommandRequest request;
    request.program = tool.program;
    request.arguments = tool.arguments;
    request.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", "LANG=C", "HOME=/nonexistent"};
    request.timeout = std::chrono::minutes(10);
    request.maxOutputBytes = 256u * 1024u * 1024u;
    const auto start = Clock::now();
    auto outcome = runner.run(request);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!outcome || outcome->ending != platform::CommandEnding::Exited) {
        std::fprintf(stderr, "%s failed: %s\n", tool.name.c_str(),
                     outcome ? outcome->standardError.c_str() : outcome.error().describe().c_str());
        return false;
    }
    tool.seconds.push_back(seconds);
    tool.groups = parseBlankSeparatedGroups(outcome->standardOutput);
    return true;
}

void runDetector(const std::string& tree, Tool& tool) {
    const auto start = Clock::now();
    const auto report = apppreviews::DuplicateDetector::scan(apppreviews::DuplicateScanScope::make({tree}), {}, nullptr, {});
    tool.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    tool.groups.clear();
    for (const auto& group : report.groups) {
        std::set<std::string> paths;
        for (const auto& member : group.members) paths.insert(member.path);
        tool.groups.insert(paths);
    }
}

// Everything a report holds apart from its date, one line per group and member, to compare
// two builds of the detector on one tree.
void dumpReport(const std::string& tree) {
    const auto report = apppreviews::DuplicateDetector::scan(apppreviews::DuplicateScanScope::make({tree}), {}, nullptr, {});
    std::printf("visited %d inaccessible %d changed %d bytes %lld cloud %d cancelled %d\n", report.visitedFiles,
                report.inaccessibleDirectoryCount, report.changedFileCount,
                static_cast<long long>(report.contentBytesRead), report.cloudOnlySkippedCount,
                report.isCancelled ? 1 : 0);
    for (const auto& group : report.groups) {
        std::printf("group %s keep %s reason %d bytes %lld\n", group.contentHash.c_str(), group.keepPath.c_str(),
                    static_cast<int>(group.keepReason), static_cast<long long>(group.reclaimableBytes));
        for (const auto& member : group.members) {
            std::printf("  member %s %lld inode %llu\n", member.path.c_str(), static_cast<long long>(member.byteCount),
                        static_cast<unsigned long long>(member.fileIdentity ? member.fileIdentity->inode : 0));
        }
        for (const auto& path : group.defaultTrashPaths) std::printf("  trash %s\n", path.c_str());
    }
}

}  // namespace

// The detector's options with `threads` helper threads at most (negative: its default).
apppreviews::DuplicateDetector::Options detectorOptions(int threads) {
    apppreviews::DuplicateDetector::Options options;
    options.readerThreads = threads;
    return options;
}

// One detector run with the moments at which its stages were first seen in the progress values.
void profileDetector(const std::string& tree, int threads) {
    const auto start = Clock::now();
    double walked = 0, fingerprinted = 0;
    const auto since = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    const auto report = apppreviews::DuplicateDetector::scan(
        apppreviews::DuplicateScanScope::make({tree}), {}, nullptr, [&](const apppreviews::DuplicateScanProgress& p) {
            if (p.candidateGroups == 0) walked = since();
            if (p.confirmedGroups == 0 && p.candidateGroups > 0) fingerprinted = since();
        },
        detectorOptions(threads));
    std::printf("sorvi stages: walk ≈ %.3f s, fingerprints until ≈ %.3f s, done %.3f s; %d files, %lld bytes read\n",
                walked, fingerprinted, since(), report.visitedFiles, static_cast<long long>(report.contentBytesRead));
}

// The folder of the generated tree of `files` files: generated here unless a complete one is
// there already (a run stopped half-way leaves no marker and is generated again).
// `files` 0 stands for the set of large files.
std::string benchTree(int files) {
    const char* base = std::getenv("SORVI_BENCH_DIR");
    std::string root = base != nullptr && *base != '\0' ? base : "/tmp";
    root += "/sorvi-bench-duplicates-" + std::to_string(::getuid()) + "-" + (files == 0 ? "large" : std::to_string(files));
    const std::string tree = root + "/tree";
    const std::string marker = root + "/complete";
    struct stat s {};
    if (::stat(marker.c_str(), &s) != 0) {
        std::fprintf(stderr, "generating %s files under %s …\n", files == 0 ? "200 large" : std::to_string(files).c_str(),
                     tree.c_str());
        if (files == 0) {
            generateLargeTree(tree);
        } else {
            generateTree(tree, files);
        }
        std::ofstream out(marker);
        out << "ok\n";
        if (!out.flush()) {
            std::perror(marker.c_str());
            std::exit(1);
        }
    }
    return tree;
}

namespace {

// A set named on the command line: a number of small files, or `large` (0).
int setFiles(const char* text) {
    if (std::string(text) == "large") return 0;
    return std::max(100, std::atoi(text));
}

std::string setName(int files) { return files == 0 ? "large" : std::to_string(files); }

// One whole process as a paired run measures it.
struct ProcessRun {
    bool ok = false;
    double wall = 0;
    double user = 0;
    double system = 0;
    double peakMiB = 0;
    [[nodiscard]] double cpu() const { return user + system; }
};

// The peak resident memory of a stopped process's own program, in MiB (VmHWM; 0 when unknown).
double peakMiBOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
}

// Runs `arguments` (the program first) with its output to `output` ("/dev/null" when empty) and
// reads its processor time from wait4. Its peak memory is read at its exit (the child is traced
// for its exec and its exit only): wait4's maximum resident size would include the memory of
// this process, which the child shares until its exec.
ProcessRun runProcess(const std::vector<std::string>& arguments, const std::string& output) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ProcessRun run;
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) return run;
    if (pid == 0) {
        const int fd = ::open(output.empty() ? "/dev/null" : output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0 || ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(127);
        ::execv(argv.front(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    bool execStopped = false;
    for (;;) {
        if (::wait4(pid, &status, 0, &usage) != pid) return run;
        if (!WIFSTOPPED(status)) break;
        int deliver = 0;
        if (!execStopped && WSTOPSIG(status) == SIGTRAP) {
            execStopped = true;
            ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
        } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            run.peakMiB = peakMiBOf(pid);
        } else {
            deliver = WSTOPSIG(status);
        }
        ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
    }
    run.wall = std::chrono::duration<double>(Clock::now() - start).count();
    run.user = static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
    run.system = static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!run.ok) std::fprintf(stderr, "%s ended with status %d\n", argv.front(), status);
    return run;
}

struct PairedTool {
    std::string name;
    std::vector<std::string> timed;     // the timed command
    std::vector<std::string> grouping;  // the command that lists its groups, blank-line separated
    std::vector<ProcessRun> runs;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Per set: one untimed run of each tool (warm cache, groups compared as sets of paths), then
// `runs` rounds of each tool in turn. Prints per tool the medians, and per pair the median, least
// and greatest of the round-by-round ratios. Returns false when a run failed or the groups differ.
bool pairedSet(int files, int runs, const std::vector<std::string>& self, const std::string& before) {
    const std::string tree = benchTree(files);
    const std::string set = setName(files);
    const auto selfWith = [&self](std::initializer_list<std::string> arguments) {
        std::vector<std::string> command = self;
        command.insert(command.end(), arguments);
        return command;
    };
    std::vector<PairedTool> tools;
    tools.push_back({"after", selfWith({"--once", set}), selfWith({"--groups", set}), {}});
    if (!before.empty()) tools.push_back({"before", {before, "--once", set}, {before, "--groups", set}, {}});
    tools.push_back({"jdupes", {"/usr/bin/jdupes", "-r", "-q", tree}, {"/usr/bin/jdupes", "-r", "-q", tree}, {}});

    const std::string listing = "/tmp/sorvi-bench-duplicates-groups-" + std::to_string(::getpid());
    std::vector<GroupSets> found;
    for (const PairedTool& tool : tools) {
        if (!runProcess(tool.grouping, listing).ok) return false;
        found.push_back(parseBlankSeparatedGroups(readFile(listing)));
    }
    ::unlink(listing.c_str());
    bool same = true;
    for (std::size_t i = 0; i < tools.size(); ++i) {
        same = same && found[i] == found.front() && !found[i].empty();
        std::printf("set %s: %-6s found %zu groups%s\n", set.c_str(), tools[i].name.c_str(), found[i].size(),
                    found[i] == found.front() ? "" : " — DIFFERENT sets");
    }
    const std::string loadBefore = loadAverage();
    for (int round = 0; round < runs; ++round) {
        for (PairedTool& tool : tools) {
            tool.runs.push_back(runProcess(tool.timed, ""));
            if (!tool.runs.back().ok) return false;
        }
    }
    const std::string loadAfter = loadAverage();
    std::vector<double> startCpu;
    std::vector<double> startPeak;
    for (int round = 0; round < runs; ++round) {
        const ProcessRun start = runProcess(selfWith({"--start-only"}), "");
        if (!start.ok) continue;
        startCpu.push_back(start.cpu());
        startPeak.push_back(start.peakMiB);
    }
    std::printf("\nset %s: %d runs each in turn after one untimed run, warm cache, %ld processors; load average "
                "before %s, after %s\n",
                set.c_str(), runs, ::sysconf(_SC_NPROCESSORS_ONLN), loadBefore.c_str(), loadAfter.c_str());
    std::printf("this program's start and end alone (--start-only): cpu %.3f s, peak %.1f MiB (medians of %zu)\n",
                median(startCpu), median(startPeak), startCpu.size());
    std::printf("| tool | cpu s (user, sys) | wall s | peak MiB |\n|---|---:|---:|---:|\n");
    const auto medianOf = [](const PairedTool& tool, auto field) {
        std::vector<double> values;
        for (const ProcessRun& run : tool.runs) values.push_back(field(run));
        return median(values);
    };
    for (const PairedTool& tool : tools) {
        std::printf("| %s | %.3f (%.3f, %.3f) | %.3f | %.1f |\n", tool.name.c_str(),
                    medianOf(tool, [](const ProcessRun& r) { return r.cpu(); }),
                    medianOf(tool, [](const ProcessRun& r) { return r.user; }),
                    medianOf(tool, [](const ProcessRun& r) { return r.system; }),
                    medianOf(tool, [](const ProcessRun& r) { return r.wall; }),
                    medianOf(tool, [](const ProcessRun& r) { return r.peakMiB; }));
    }
    std::printf("\n| pair | cpu A/B median (min–max) | wall A/B median (min–max) | peak A/B |\n|---|---:|---:|---:|\n");
    const auto ratios = [](const PairedTool& a, const PairedTool& b, auto field) {
        std::vector<double> values;
        for (std::size_t i = 0; i < a.runs.size(); ++i) {
            const double below = field(b.runs[i]);
            values.push_back(below > 0 ? field(a.runs[i]) / below : 0);
        }
        std::sort(values.begin(), values.end());
        return std::array<double, 3>{median(values), values.front(), values.back()};
    };
    for (std::size_t a = 0; a < tools.size(); ++a) {
        for (std::size_t b = a + 1; b < tools.size(); ++b) {
            const auto cpu = ratios(tools[a], tools[b], [](const ProcessRun& r) { return r.cpu(); });
            const auto wall = ratios(tools[a], tools[b], [](const ProcessRun& r) { return r.wall; });
            const auto peak = ratios(tools[a], tools[b], [](const ProcessRun& r) { return r.peakMiB; });
            std::printf("| %s / %s | **%.2f** (%.2f–%.2f) | **%.2f** (%.2f–%.2f) | %.2f |\n", tools[a].name.c_str(),
                        tools[b].name.c_str(), cpu[0], cpu[1], cpu[2], wall[0], wall[1], wall[2], peak[0]);
        }
    }
    std::printf("\n");
    std::fflush(stdout);
    return same;
}

}  // namespace

int runDuplicatesBench(int argc, char** argv) {
    // Nothing but the process's start and end: what every `--once` run spends before and after
    // the scan (loading the libraries the program links), to tell it apart from the scan.
    if (argc > 1 && std::string(argv[1]) == "--start-only") return 0;
    // One detector run as a whole process (start-up included), so an outside timer can pair it
    // with a peer run the same way: prints the number of groups found.
    if (argc > 1 && std::string(argv[1]) == "--once") {
        const int files = argc > 2 ? setFiles(argv[2]) : 100'000;
        const int threads = argc > 3 ? std::atoi(argv[3]) : -1;
        const std::string tree = benchTree(files);
        const auto report = apppreviews::DuplicateDetector::scan(apppreviews::DuplicateScanScope::make({tree}), {},
                                                                 nullptr, {},
                                                                 detectorOptions(threads));
        std::printf("%zu groups\n", report.groups.size());
        if (report.groups.empty()) {
            std::fprintf(stderr, "no duplicate groups under %s: the tree is not the generated one\n", tree.c_str());
            return 1;
        }
        return 0;
    }
    // The groups of one detector run as jdupes prints them: paths, a blank line after each group.
    if (argc > 1 && std::string(argv[1]) == "--groups") {
        const int files = argc > 2 ? setFiles(argv[2]) : 100'000;
        const auto report = apppreviews::DuplicateDetector::scan(
            apppreviews::DuplicateScanScope::make({benchTree(files)}), {}, nullptr, {});
        for (const auto& group : report.groups) {
            for (const auto& member : group.members) std::printf("%s\n", member.path.c_str());
            std::printf("\n");
        }
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "--paired") {
        int runs = 7;
        std::string before;
        std::vector<int> sets;
        for (int i = 2; i < argc; ++i) {
            const std::string argument = argv[i];
            if (argument == "--runs" && i + 1 < argc) {
                runs = std::max(1, std::atoi(argv[++i]));
            } else if (argument == "--before" && i + 1 < argc) {
                before = argv[++i];
            } else {
                sets.push_back(setFiles(argv[i]));
            }
        }
        if (sets.empty()) sets = {100'000, 10'000, 0};
        const std::vector<std::string> self = sorvi::bench::selfCommand();
        if (self.empty()) return 1;
        bool same = true;
        for (int files : sets) {
            if (!pairedSet(files, runs, self, before)) same = false;
        }
        return same ? 0 : 2;
    }
    if (argc > 1 && std::string(argv[1]) == "--dump") {
        const int files = argc > 2 ? setFiles(argv[2]) : 100'000;
        dumpReport(benchTree(files));
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "--profile") {
        const int threads = argc > 2 ? std::atoi(argv[2]) : -1;
        const int files = argc > 3 ? setFiles(argv[3]) : 100'000;
        const std::string tree = benchTree(files);
        for (int i = 0; i < 3; ++i) profileDetector(tree, threads);
        return 0;
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int files = argc > 2 ? setFiles(argv[2]) : 100'000;
    const std::string tree = benchTree(files);

    platform::LinuxCommandRunner runner;
    Tool sorvi{"sorvi", "", {}, {}, {}};
    std::vector<Tool> peers = {
        {"jdupes", "/usr/bin/jdupes", {"-r", "-q", tree}, {}, {}},
        {"fdupes", "/usr/bin/fdupes", {"-r", "-q", tree}, {}, {}},
        {"rmlint", "/usr/bin/rmlint", {"-T", "df", "-o", "fdupes", tree}, {}, {}},
    };
    peers.erase(std::remove_if(peers.begin(), peers.end(), [](const Tool& t) { return ::access(t.program.c_str(), X_OK) != 0; }),
                peers.end());

    // Warm-up round: fills the page cache and checks that every tool finds the same groups.
    runDetector(tree, sorvi);
    sorvi.seconds.clear();
    for (Tool& peer : peers) {
        if (!runPeer(runner, peer)) return 1;
        peer.seconds.clear();
    }
    std::printf("sorvi found %zu groups\n", sorvi.groups.size());
    bool same = true;
    for (const Tool& peer : peers) {
        const bool equal = peer.groups == sorvi.groups;
        same = same && equal;
        std::printf("%-7s found %zu groups: %s\n", peer.name.c_str(), peer.groups.size(),
                    equal ? "the same sets" : "DIFFERENT sets");
    }

    const std::string loadBefore = loadAverage();
    for (int round = 0; round < rounds; ++round) {
        runDetector(tree, sorvi);
        for (Tool& peer : peers) {
            if (!runPeer(runner, peer)) return 1;
        }
    }
    const std::string loadAfter = loadAverage();

    std::printf("\n%d rounds, warm cache, %ld processors online; load average before %s, after %s\n", rounds,
                ::sysconf(_SC_NPROCESSORS_ONLN), loadBefore.c_str(), loadAfter.c_str());
    const double ours = median(sorvi.seconds);
    std::printf("%-7s median %.3f s  (rounds:", "sorvi", ours);
    for (double t : sorvi.seconds) std::printf(" %.3f", t);
    std::printf(")\n");
    for (const Tool& peer : peers) {
        const double theirs = median(peer.seconds);
        std::printf("%-7s median %.3f s  (rounds:", peer.name.c_str(), theirs);
        for (double t : peer.seconds) std::printf(" %.3f", t);
        std::printf(")  sorvi/%s %.2f\n", peer.name.c_str(), theirs > 0 ? ours / theirs : 0.0);
    }
    return same ? 0 : 2;
}
