// The project purge preview of one tree as one whole process, so a whole-process timer can
// pair the run through the scanning worker with the in-process walk on the same tree.
//
//   bench_project_purge generate ROOT [files]  builds the tree (default 200,000 files in 400
//                                              projects: node_modules, target, build, .venv
//                                              and __pycache__ beside their sources)
//   bench_project_purge inprocess ROOT         the in-process walk
//   bench_project_purge worker ROOT            the full run through the scanning worker
//   bench_project_purge dump ROOT              the worker's report, every entry and item, one
//                                              line each (to compare two builds byte for byte)
//
// Nothing outside ROOT is written.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/previews/ProjectCleanupService.h"
#include "core/previews/ProjectPurgePreview.h"
#include "core/scan-model/ScanItemJson.h"
#include "core/worker-client/NativeWorkerClient.h"
#include "platform/testing/BuildPath.h"

namespace {

using namespace sorvi::previews;

// Set by the build and empty when it has no worker; the modes worker and dump then end with an
// error, while generate and inprocess still work.
constexpr std::string_view kRealWorker = SORVI_REAL_WORKER;

// Creates every missing folder along the path, parents first, and accepts those that exist. An
// empty path creates nothing; any other mkdir failure ends the process.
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

// Truncates an existing file, so generate can run again over the same ROOT. It creates no parents:
// makeDirs has to come first. Anything less than a complete write ends the process.
void writeFile(const std::string& path, std::string_view content) {
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

// The tree of bench_previews: 500 files a project.
void generate(const std::string& root, int files) {
    const std::string content(200, 'c');
    // Counts files only, not folders. It decides when to stop, so every write below must be
    // matched by an addition here.
    int written = 0;
    for (int p = 0; written < files; ++p) {
        const std::string project = root + "/group" + std::to_string(p / 20) + "/project" + std::to_string(p);
        makeDirs(project + "/src");
        writeFile(project + "/package.json", "{}");
        writeFile(project + "/Cargo.toml", "[package]\n");
        writeFile(project + "/requirements.txt", "requests\n");
        for (int i = 0; i < 20; ++i) writeFile(project + "/src/main" + std::to_string(i) + ".rs", content);
        written += 23;
        // Packages are written whole, so a small tree overshoots a little: for 100 files, the 23
        // project files and eight packages make 103, and the output folders below stay empty.
        for (int pkg = 0; pkg < 38 && written < files; ++pkg) {
            const std::string dir = project + "/node_modules/pkg" + std::to_string(pkg) + "/lib";
            makeDirs(dir);
            for (int i = 0; i < 10; ++i) writeFile(dir + "/m" + std::to_string(i) + ".js", content);
            written += 10;
        }
        for (const char* folder : {"target/debug", "build", ".venv/lib", "__pycache__"}) {
            makeDirs(project + "/" + folder);
            // Here the limit is checked before each file, so these folders never carry the total
            // past it.
            for (int i = 0; i < 24 && written < files; ++i, ++written) {
                writeFile(project + "/" + folder + "/o" + std::to_string(i), content);
            }
        }
    }
}

// Prints entries and items in the order the report holds them, without sorting, so a difference in
// order between two builds shows up as well.
void dump(const PurgePreviewReport& report) {
    std::printf("%s complete=%d entries=%zu\n", report.rootPath.c_str(), report.discoveryIsComplete ? 1 : 0,
                report.entries.size());
    for (const PurgePreviewEntry& entry : report.entries) {
        // A count the report does not have is printed as -1, which keeps it distinct from a real
        // 0. The last column tells how many indented item lines follow.
        std::printf("%s\t%s\t%s\t%lld\t%lld\t%lld\t%d\t%zu\n", entry.name.c_str(), entry.path.c_str(),
                    entry.target.c_str(), static_cast<long long>(entry.byteCount),
                    static_cast<long long>(entry.fileCount.value_or(-1)),
                    static_cast<long long>(entry.directoryCount.value_or(-1)), entry.isComplete ? 1 : 0,
                    entry.accountingItems.size());
        for (const auto& item : entry.accountingItems) {
            // Not every item has to have a JSON form; the placeholder keeps the number of lines
            // equal to the count above. Without an indent argument, dump() puts the whole object
            // on one line.
            auto json = sorvi::scan::toJson(item);
            std::printf("  %s\n", json ? json->dump().c_str() : "(no json)");
        }
    }
}

}  // namespace

int runProjectPurgeBench(int argc, char** argv) {
    // Exit code 2 stands for a wrong command line, 1 for a run that could not be done, so a timing
    // script can tell them apart.
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s generate|inprocess|worker|dump ROOT [files]\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const std::string root = argv[2];
    if (mode == "generate") {
        // Unlike bench_previews, this keeps no marker: each call writes the tree again. A count of
        // 0, or text that atoi reads as 0, creates nothing, not even ROOT.
        generate(root, argc > 3 ? std::atoi(argv[3]) : 200000);
        return 0;
    }
    // Handled before the worker is looked at, so this side of the comparison runs in any build.
    if (mode == "inprocess") {
        const auto report = LocalPurgePreview::walkInProcess(root, PurgePreviewService::maximumDepth, nullptr);
        std::printf("%zu entries\n", report.entries.size());
        return 0;
    }
    // Rejects an unknown mode before any worker is set up; from here on only worker and dump
    // remain, and they share the same run.
    if (mode != "worker" && mode != "dump") {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    if (kRealWorker.empty()) {
        std::fprintf(stderr, "the scanning worker is not part of this build\n");
        return 1;
    }
    sorvi::workerclient::NativeWorkerClient::useWorkerForBenchmarks(::sorvi::testing::buildPath(kRealWorker));
    bool answered = false;
    // Wraps the real worker call only to record whether it returned a payload; arguments and
    // result pass through untouched.
    const PurgeWorkerRun worker = [&](const std::string& path, int depth, bool fast,
                                      const sorvi::scan::ScanCancellationToken* token,
                                      const std::function<void(std::int64_t)>& progress) {
        auto payload = nativePurgeWorkerRun()(path, depth, fast, token, progress);
        answered = payload.has_value();
        return payload;
    };
    const auto report = LocalPurgePreview::snapshot(root, PurgePreviewService::maximumDepth, nullptr, nullptr, worker);
    // The snapshot returns a report either way, so without this check a run the worker did not
    // answer would be timed or compared as the worker's. Nothing goes to standard output in that
    // case.
    if (!answered) {
        std::fprintf(stderr, "the worker gave no purge payload\n");
        return 1;
    }
    if (mode == "dump") {
        dump(report);
    } else {
        // The same line as inprocess prints, so the two modes can be checked for equal entry
        // counts.
        std::printf("%zu entries\n", report.entries.size());
    }
    return 0;
}
