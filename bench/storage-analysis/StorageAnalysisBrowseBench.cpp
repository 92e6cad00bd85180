// Browsing a large analysis index as the Storage Analysis page does: opening a folder reads its
// report (80 largest children, 80 largest files below it, totals) from the index; a move to the
// Trash prunes a folder and everything below it.
//
//   bench_storage_analysis_browse [records] [rounds]
//
// Writes an index of `records` rows (default 1,000,000: folders ten wide, each holding large
// files) into a temporary store, then times, over `rounds` rounds (default 20), the snapshot of
// the root, of a folder one level down and of a leaf folder, and one prune. Prints the median
// and worst time of each. Only the temporary store is written; it is removed afterwards.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/worker-client/AnalysisIndexStore.h"

namespace {

using namespace sorvi::workerclient;
using Clock = std::chrono::steady_clock;

double millisecondsOf(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures {
    double median = 0;
    double worst = 0;
};

Figures figuresOf(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples.back()};
}

}  // namespace

int runStorageAnalysisBrowseBench(int argc, char** argv) {
    const long records = argc > 1 ? std::atol(argv[1]) : 1'000'000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
    const std::string directory = (std::filesystem::temp_directory_path() / "sorvi-bench-analysis-browse").string();
    std::filesystem::remove_all(directory);
    AnalysisIndexStore store(directory);

    // A tree ten wide: /r/d0 … /r/d9, each with ten folders, and so on; every folder holds
    // three large files. Rows are written in batches; the folders' rows are written again at
    // the end with the number of files below them, as an analysis writes them.
    const std::string root = "/r";
    const auto started = Clock::now();
    auto session = store.begin(root);
    if (!session.ok()) {
        std::fprintf(stderr, "cannot begin the index in %s\n", directory.c_str());
        return 1;
    }
    std::vector<AnalysisIndexRecord> batch;
    std::vector<std::string> level{root};
    long written = 0;
    std::string middle;
    std::string leaf;
    std::vector<AnalysisIndexRecord> folders;
    std::unordered_map<std::string, std::int64_t> filesBelow;
    while (written < records && !level.empty()) {
        std::vector<std::string> next;
        for (const auto& parent : level) {
            for (int i = 0; i < 10 && written < records; ++i) {
                const std::string folder = parent + "/d" + std::to_string(i);
                batch.push_back(AnalysisIndexRecord::make("d" + std::to_string(i), folder, parent,
                                                          1'000'000'000 - written, true, 0, {}));
                folders.push_back(batch.back());
                ++written;
                for (int f = 0; f < 3 && written < records; ++f) {
                    const std::string name = "f" + std::to_string(f) + ".bin";
                    batch.push_back(AnalysisIndexRecord::make(name, folder + "/" + name, folder,
                                                              2'000'000 + (written % 977) * 1024, false, 0, {}));
                    ++written;
                    ++filesBelow[folder];
                }
                next.push_back(folder);
                if (middle.empty() && parent == root + "/d0") middle = parent;
                leaf = folder;
            }
            if (batch.size() >= 20'000) {
                if (!session.value()->append(batch).ok()) return 1;
                batch.clear();
            }
        }
        level = std::move(next);
    }
    if (!batch.empty() && !session.value()->append(batch).ok()) return 1;
    // Folders were made parents first, so going backwards adds each one's count to its parent
    // after everything below it is in.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        it->fileCount = filesBelow[it->path];
        filesBelow[it->parentPath] += it->fileCount;
    }
    const std::int64_t files = filesBelow[root];
    if (!session.value()->append(folders).ok()) return 1;
    if (!session.value()->finish(AnalysisReport{root, false, {}, {}, 1'000'000'000'000, files}, false,
                                 std::chrono::system_clock::now())
             .ok()) {
        return 1;
    }
    std::printf("index of %ld rows written in %.0f ms\n", written, millisecondsOf(Clock::now() - started));

    for (const auto& [label, folder] : {std::pair{"root", root}, std::pair{"one level down", middle},
                                        std::pair{"leaf", leaf}}) {
        std::vector<double> samples;
        std::size_t entries = 0;
        for (int i = 0; i < rounds; ++i) {
            const auto t0 = Clock::now();
            const auto report = store.snapshot(folder);
            samples.push_back(millisecondsOf(Clock::now() - t0));
            entries = report ? report->entries.size() + report->largeFiles.size() : 0;
        }
        const Figures f = figuresOf(samples);
        std::printf("snapshot %-15s median %8.2f ms  worst %8.2f ms  (%zu rows shown)\n", label, f.median, f.worst,
                    entries);
    }
    const auto t0 = Clock::now();
    store.remove({root + "/d9"});
    std::printf("prune of a top folder and everything below it: %.0f ms\n", millisecondsOf(Clock::now() - t0));
    store.removeAll();
    return 0;
}
