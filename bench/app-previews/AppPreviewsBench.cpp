// Installer previews: how long one zip judgement takes as archives grow (it reads at most the
// last 512 KiB and the central directory's entries in it, so the cost should stay flat) beside
// zipinfo listing the same archive, and the in-process scan of a Downloads folder holding
// 2,000 files of which 500 are archives of 5,000 entries each.
//
//   build/bench/app-previews/bench_app_previews [--benchmark_filter=…]
//
// Fixtures are generated once under $SORVI_BENCH_DIR (default: the temporary folder) and reused.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/GoogleBenchmarkMain.h"
#include "core/app-previews/LocalInstallerPreview.h"
#include "platform/CommandRunner.h"
#include "platform/FileInspector.h"
#include "platform/testing/ZipArchiveBytes.h"

namespace {

using namespace sorvi::apppreviews;

std::string benchRoot() {
    const char* dir = std::getenv("SORVI_BENCH_DIR");
    const char* tmp = std::getenv("TMPDIR");
    return std::string(dir ? dir : (tmp ? tmp : "/tmp")) + "/sorvi-bench-app-previews";
}

void ensureDir(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

void writeFile(const std::string& path, const std::string& content) {
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

// A stored zip of empty entries (local headers, central directory, end record).
std::string zipOfEntries(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("data/file" + std::to_string(i) + ".bin");
    return sorvi::testing::zipArchiveOfNames(names);
}

std::string archiveWith(int entries) {
    const std::string root = benchRoot();
    ensureDir(root);
    const std::string path = root + "/archive-" + std::to_string(entries) + ".zip";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) writeFile(path, zipOfEntries(entries));
    return path;
}

void BM_ZipJudgement(benchmark::State& state) {
    const std::string path = archiveWith(static_cast<int>(state.range(0)));
    const auto& files = sorvi::platform::systemFileInspector();
    for (auto _ : state) benchmark::DoNotOptimize(LocalInstallerPreview::zipIsInstaller(path, files));
}

// The peer: listing the same archive with zipinfo, one process per archive as a listing tool
// would be run (output beyond 50 lines read and dropped). Compare its time with the line above.
void BM_ZipinfoPeer(benchmark::State& state) {
    if (!sorvi::platform::isExecutableFile("/usr/bin/zipinfo")) {
        state.SkipWithError("zipinfo is not installed");
        return;
    }
    const std::string path = archiveWith(static_cast<int>(state.range(0)));
    sorvi::platform::LinuxCommandRunner runner;
    sorvi::platform::CommandRequest request;
    request.program = "/usr/bin/zipinfo";
    request.arguments = {"-1", path};
    request.maxOutputBytes = 4096;
    for (auto _ : state) {
        const auto outcome = runner.run(request);
        benchmark::DoNotOptimize(outcome.ok());
    }
}

void BM_InProcessDownloadsScan(benchmark::State& state) {
    const std::string home = benchRoot() + "/home";
    const std::string downloads = home + "/Downloads";
    ensureDir(benchRoot());
    ensureDir(home);
    struct stat st {};
    if (::stat(downloads.c_str(), &st) != 0) {
        ensureDir(downloads);
        const std::string zip = zipOfEntries(5'000);
        for (int i = 0; i < 2'000; ++i) {
            const std::string name = i % 4 == 0 ? "archive" + std::to_string(i) + ".zip"
                                                : (i % 4 == 1 ? "setup" + std::to_string(i) + ".dmg"
                                                              : "photo" + std::to_string(i) + ".jpg");
            writeFile(downloads + "/" + name, i % 4 == 0 ? zip : std::string("x"));
        }
    }
    InstallerScanRequest request;
    request.home = home;
    request.sharedRoot = home + "/no-shared";
    request.road = InstallerScanRoad::InProcessOnly;
    request.currentUserHome = "/nonexistent";
    for (auto _ : state) {
        const auto report = LocalInstallerPreview::snapshot(request);
        if (report.inaccessibleItemCount() != 0) state.SkipWithError("the scan did not finish within its time limit");
        benchmark::DoNotOptimize(report.entries().size());
    }
}

}  // namespace

int runAppPreviewsBench(int argc, char** argv) {
    benchmark::RegisterBenchmark("BM_ZipJudgement", BM_ZipJudgement)->Arg(5'000)->Arg(60'000)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_ZipinfoPeer", BM_ZipinfoPeer)->Arg(5'000)->Arg(60'000)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_InProcessDownloadsScan", BM_InProcessDownloadsScan)->Unit(benchmark::kMillisecond);
    return sorvi::bench::runRegisteredBenchmarks(argc, argv);
}
