// Category scan and project purge on trees of 200,000 files, the purge both in process and
// through the scanning worker, with the ratio between the two.
//
//   build/bench/previews/bench_previews [--benchmark_filter=…]
//
// The trees are generated once under $SORVI_BENCH_DIR (default: the temporary folder) and
// reused by later runs; delete the folder to regenerate them.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/previews/CategoryCleanupReport.h"
#include "core/previews/CategoryCleanupScanner.h"
#include "core/previews/PersonalFileIndex.h"
#include "core/previews/ProjectCleanupService.h"
#include "core/previews/ProjectPurgePreview.h"
#include "core/worker-client/NativeWorkerClient.h"
#include "platform/testing/BuildPath.h"

namespace {

using namespace sorvi::previews;

// Both trees aim at this size: the home gets exactly this many files, while the project tree stops
// at the first batch that reaches it. The files/s counter uses the same figure, so a new value
// needs freshly generated trees.
constexpr int kFiles = 200'000;
// Comes from the build; an empty string means there is no worker, and the worker benchmark then
// skips itself.
constexpr std::string_view kRealWorker = SORVI_REAL_WORKER;

// Works like mkdir -p: each prefix ending before a slash, then the whole path, is created in turn.
// For "/tmp/a" that is "/tmp", then "/tmp/a"; starting at 1 skips the empty prefix before the
// leading slash. EEXIST is accepted so that trees can share parents and a broken-off generation
// can be repeated.
void makeDirs(const std::string& path) {
    std::string partial;
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            partial = path.substr(0, i);
            if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
                std::perror(partial.c_str());
                std::exit(1);
            }
        }
    }
}

// Replaces what the file held, so generating again over a partial tree gives the same contents.
// The parent folder must exist. A short write counts as a failure and ends the process, since a
// tree with missing bytes would falsify the measurements.
void writeFile(const std::string& path, std::string_view content) {
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

// An empty SORVI_BENCH_DIR counts as unset. The user id in the name keeps the trees of several
// users apart in a shared temporary folder.
std::string benchRoot() {
    const char* base = std::getenv("SORVI_BENCH_DIR");
    std::string root = base != nullptr && *base != '\0' ? base : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    return root + "/sorvi-bench-previews-" + std::to_string(::getuid());
}

// A home folder whose six personal folders hold 200,000 files of every kind, 100 to a folder,
// starting with the signatures the classifier reads.
void generateHome(const std::string& home) {
    // Folder and kind are both picked from the file's index. Six and eight share the factor two,
    // so Music, Pictures and Desktop get the kinds at even positions and the other three folders
    // those at odd ones.
    static const char* folders[] = {"Music", "Movies", "Pictures", "Documents", "Desktop", "Downloads"};
    static const std::pair<const char*, std::string_view> kinds[] = {
        {"mp3", "ID3\x03"}, {"jpg", "\xFF\xD8\xFF\xE0"}, {"pdf", "%PDF-1.7\n"}, {"txt", "plain text notes\n"},
        {"mov", "\0\0\0\x14" "ftypqt  "}, {"zip", "PK\x03\x04"}, {"bin", "\x01\x02\x03\x04"}, {"ts", "const a = 1;\n"}};
    const std::string filler(160, 'x');
    for (int i = 0; i < kFiles; ++i) {
        // File 1234 goes to Desktop (1234 % 6 = 4), set2 (1234 / 600) and part0 (12 % 6), and is a
        // pdf (1234 % 8 = 2).
        const std::string folder = home + "/" + folders[i % 6] + "/set" + std::to_string(i / 600) + "/part" +
                                   std::to_string((i / 100) % 6);
        // A run of 100 indexes shares one set and part across the six folders. Its first six
        // indexes meet each folder once, so every directory exists before a later file needs it,
        // without a mkdir chain for every file.
        if (i % 100 < 6) makeDirs(folder);
        const auto& [extension, signature] = kinds[i % 8];
        writeFile(folder + "/file" + std::to_string(i) + "." + extension, std::string(signature) + filler);
    }
}

// 400 projects of 500 files each: node_modules (most of them), target, build, .venv and
// __pycache__ folders beside their project files, and plain sources.
void generateProjects(const std::string& root) {
    const std::string content(200, 'c');
    int written = 0;
    for (int p = 0; written < kFiles; ++p) {
        const std::string project = root + "/group" + std::to_string(p / 20) + "/project" + std::to_string(p);
        makeDirs(project + "/src");
        writeFile(project + "/package.json", "{}");
        writeFile(project + "/Cargo.toml", "[package]\n");
        writeFile(project + "/requirements.txt", "requests\n");
        for (int i = 0; i < 20; ++i) writeFile(project + "/src/main" + std::to_string(i) + ".rs", content);
        // Three manifests and twenty sources. With 38 packages of ten files and four output
        // folders of 24, a full project comes to 499 files.
        written += 23;
        // The limit is checked between packages, not between files, so the total can pass it
        // slightly. At 200,000, 400 full projects make 199,600 files; the next one adds 23 sources
        // and 38 packages and ends at 200,003, with its output folders left empty.
        for (int pkg = 0; pkg < 38 && written < kFiles; ++pkg) {
            const std::string dir = project + "/node_modules/pkg" + std::to_string(pkg) + "/lib";
            makeDirs(dir);
            for (int i = 0; i < 10; ++i) writeFile(dir + "/m" + std::to_string(i) + ".js", content);
            written += 10;
        }
        for (const char* folder : {"target/debug", "build", ".venv/lib", "__pycache__"}) {
            makeDirs(project + "/" + folder);
            for (int i = 0; i < 24 && written < kFiles; ++i, ++written) {
                writeFile(project + "/" + folder + "/o" + std::to_string(i), content);
            }
        }
    }
}

// The path of the finished trees. The static local makes the check and any generation happen once
// per process, however many benchmarks ask for it.
const std::string& fixture() {
    static const std::string root = [] {
        const std::string path = benchRoot();
        // Written last, so a generation that was interrupted leaves no marker and the next run
        // starts over. A change to the layout of the trees needs another marker name, or the old
        // trees are used again.
        const std::string marker = path + "/.complete-v1";
        struct stat s {};
        if (::stat(marker.c_str(), &s) != 0) {
            std::fprintf(stderr, "generating the benchmark trees under %s …\n", path.c_str());
            makeDirs(path);
            generateHome(path + "/home");
            generateProjects(path + "/projects");
            writeFile(marker, "");
        }
        return path;
    }();
    return root;
}

// Each holds the time of its benchmark's last iteration, for the ratio printed at the end. Zero
// means that the benchmark did not run, for instance because of a filter.
double g_inProcessSeconds = 0;
double g_workerSeconds = 0;

void BM_CategoryScanAllKinds(benchmark::State& state) {
    const std::string home = fixture() + "/home";
    const auto layout = sorvi::platform::HomeLayout::macOS(home);
    std::size_t entries = 0;
    for (auto _ : state) {
        // One pass over the personal files yields several summaries; the three kinds below are
        // scanned one by one and added. The list is built anew in every iteration because it is
        // moved into the report.
        std::vector<CategoryCleanupSummary> summaries = PersonalFileIndex::index(layout, nullptr, nullptr).summaries;
        for (auto kind : {CategoryCleanupKind::Developer, CategoryCleanupKind::CreatorCaches, CategoryCleanupKind::Mail}) {
            summaries.push_back(LocalCategoryCleanup::scanSummary(kind, layout, nullptr));
        }
        const auto report = CategoryCleanupReport::deduplicating(std::move(summaries));
        entries = 0;
        for (const auto& summary : report.summaries()) entries += static_cast<std::size_t>(summary.discoveredCount);
        benchmark::DoNotOptimize(report);
    }
    state.counters["entries"] = static_cast<double>(entries);
    // The rate counts the generated files of the home, not the entries found, so it stays
    // comparable when the classification changes.
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(kFiles) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

void BM_ProjectPurgeInProcess(benchmark::State& state) {
    const std::string root = fixture() + "/projects";
    std::size_t entries = 0;
    for (auto _ : state) {
        // Timed by hand as well, because the ratio needs plain seconds after the benchmark library
        // has finished its own reporting.
        const auto start = std::chrono::steady_clock::now();
        const auto report = LocalPurgePreview::walkInProcess(root, PurgePreviewService::maximumDepth, nullptr);
        g_inProcessSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        entries = report.entries.size();
        benchmark::DoNotOptimize(report);
    }
    state.counters["entries"] = static_cast<double>(entries);
}

void BM_ProjectPurgeWorker(benchmark::State& state) {
    if (kRealWorker.empty()) {
        state.SkipWithError("the scanning worker is not part of this build");
        return;
    }
    sorvi::workerclient::NativeWorkerClient::useWorkerForBenchmarks(::sorvi::testing::buildPath(kRealWorker));
    const std::string root = fixture() + "/projects";
    std::size_t entries = 0;
    bool answered = false;
    // Passes the call on unchanged and notes whether a payload came back. The report alone does
    // not tell, since the snapshot falls back to the in-process walk when the worker gives none.
    const PurgeWorkerRun worker = [&](const std::string& path, int depth, bool fast,
                                      const sorvi::scan::ScanCancellationToken* token,
                                      const std::function<void(std::int64_t)>& progress) {
        auto payload = nativePurgeWorkerRun()(path, depth, fast, token, progress);
        answered = payload.has_value();
        return payload;
    };
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto report = LocalPurgePreview::snapshot(root, PurgePreviewService::maximumDepth, nullptr, nullptr, worker);
        g_workerSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        entries = report.entries.size();
        benchmark::DoNotOptimize(report);
    }
    // Marks the result as an error so that a fallback time is not read as the worker's. The flag
    // reflects the last worker call.
    if (!answered) state.SkipWithError("the worker gave no purge payload; the in-process walk was measured");
    state.counters["entries"] = static_cast<double>(entries);
}

}  // namespace

int runPreviewsBench(int argc, char** argv) {
    // Registration has to come before the run below. The fixed three iterations replace the
    // library's own search for a count, which would repeat these long scans as it sees fit.
    benchmark::RegisterBenchmark("BM_CategoryScanAllKinds", BM_CategoryScanAllKinds)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("BM_ProjectPurgeInProcess", BM_ProjectPurgeInProcess)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("BM_ProjectPurgeWorker", BM_ProjectPurgeWorker)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::Initialize(&argc, argv);
    // True when arguments are left that the library does not know; stopping here avoids generating
    // trees for a mistyped option.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    (void)fixture();
    benchmark::RunSpecifiedBenchmarks();
    // Printed only when both purge benchmarks ran in this process. Below 1 the worker is faster:
    // 0.5 s against 1.0 s gives 0.50.
    if (g_inProcessSeconds > 0 && g_workerSeconds > 0) {
        std::printf("project purge, worker / in-process time: %.2f (worker %.3f s, in-process %.3f s)\n",
                    g_workerSeconds / g_inProcessSeconds, g_workerSeconds, g_inProcessSeconds);
    }
    benchmark::Shutdown();
    return 0;
}
