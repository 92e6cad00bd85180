// The folder analysis of one tree as one whole process, so a whole-process timer can pair the
// in-process walk with the scanning worker's run on the same tree.
//
//   bench_local_analysis local ROOT STORE    the in-process analysis (index and live view
//                                            written into the store folder STORE)
//   bench_local_analysis worker ROOT STORE   the scanning worker's analysis, started the way
//                                            the application starts it: a staging index of
//                                            STORE handed to the worker, finished afterwards
//   bench_local_analysis dump ROOT STORE     the in-process analysis, then the report and
//                                            every index row of the stored index, one line
//                                            each in the index's own order (to compare two
//                                            builds byte for byte)
//
// STORE is created if missing and replaced on every run; nothing else is written. The tree
// is the worker benchmark's (bench/worker: sorvi-bench-tree-generator).

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/worker-client/AnalysisIndexStore.h"
#include "core/worker-client/LocalAnalysis.h"
#include "core/worker-client/NativeWorkerClient.h"
#include "core/worker-client/NativeWorkerEvent.h"
#include "core/worker-client/NativeWorkerJob.h"
#include "platform/Random.h"
#include "platform/testing/BuildPath.h"

namespace {

using namespace sorvi::workerclient;

constexpr std::string_view kRealWorker = SORVI_REAL_WORKER;
constexpr std::int64_t kLiveViewMinimumFileBytes = 1'048'576;

void printReport(const AnalysisReport& report) {
    std::printf("total %lld bytes, %lld files\n", static_cast<long long>(report.totalSize.value_or(-1)),
                static_cast<long long>(report.totalFiles.value_or(-1)));
    for (const auto& entry : report.entries) {
        std::printf("entry\t%s\t%s\t%lld\t%d\n", entry.name.value_or("-").c_str(), entry.path.value_or("-").c_str(),
                    static_cast<long long>(entry.size.value_or(-1)), entry.isDirectory.value_or(false) ? 1 : 0);
    }
    for (const auto& file : report.largeFiles) {
        std::printf("file\t%s\t%s\t%lld\n", file.name.value_or("-").c_str(), file.path.value_or("-").c_str(),
                    static_cast<long long>(file.size.value_or(-1)));
    }
}

// Every row of the stored index in its own (rowid) order, and the metadata.
int dumpIndex(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        sqlite3_close(db);
        return 1;
    }
    for (const char* query : {"SELECT root_path, total_size, total_files, partial FROM metadata",
                              "SELECT rowid, path, parent_path, name, size, is_directory, file_count FROM entries "
                              "ORDER BY rowid"}) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
            sqlite3_close(db);
            return 1;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(statement);
            for (int c = 0; c < columns; ++c) {
                const unsigned char* text = sqlite3_column_text(statement, c);
                std::printf("%s%s", c == 0 ? "" : "\t", text != nullptr ? reinterpret_cast<const char*>(text) : "");
            }
            std::printf("\n");
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return 0;
}

int runWorker(const std::string& root, AnalysisIndexStore& store) {
    if (kRealWorker.empty()) {
        std::fprintf(stderr, "the scanning worker is not part of this build\n");
        return 1;
    }
    NativeWorkerClient::useWorkerForBenchmarks(::sorvi::testing::buildPath(kRealWorker));
    auto client = NativeWorkerClient::live(currentEnvironment(), [](std::string_view) {});
    if (!client) return 1;
    store.resetLive(root);
    std::unique_ptr<AnalysisIndexSession> session;
    std::optional<std::string> indexPath;
    if (auto begun = store.begin(root)) {
        session = std::move(begun).value();
        if (auto handed = session->handOffRows()) indexPath = handed.value();
    }
    const auto ingest = [&store](const std::vector<AnalysisIndexRecord>& records) {
        std::vector<AnalysisIndexRecord> kept;
        for (const auto& record : records) {
            if (record.isDirectory || record.size >= kLiveViewMinimumFileBytes) kept.push_back(record);
        }
        if (!kept.empty()) store.ingest(kept);
    };
    auto start = client->startAnalysis(root, sorvi::platform::makeUuid(), {}, indexPath,
                                       [&](std::vector<AnalysisIndexRecord> records) { ingest(records); });
    if (!start.job) return 1;
    namespace we = worker_events;
    std::optional<AnalysisReport> report;
    bool written = false;
    while (auto next = start.job->events().next()) {
        if (auto* index = std::get_if<we::AnalysisIndex>(&*next)) {
            ingest(index->records);
        } else if (std::holds_alternative<we::AnalysisIndexWritten>(*next)) {
            written = true;
        } else if (auto* analysis = std::get_if<we::Analysis>(&*next)) {
            store.completeLive(analysis->report.totalSize.value_or(0), analysis->report.totalFiles.value_or(0));
            report = analysis->report;
        } else if (auto* completed = std::get_if<we::Completed>(&*next)) {
            if (report && written && session) (void)session->finish(*report, completed->partial, std::chrono::system_clock::now());
        } else if (std::holds_alternative<we::Failed>(*next) || std::holds_alternative<we::Cancelled>(*next)) {
            std::fprintf(stderr, "the worker failed\n");
            return 1;
        }
    }
    if (!report || !written) {
        std::fprintf(stderr, "the worker gave no report or wrote no index\n");
        return 1;
    }
    std::printf("total %lld bytes, %lld files\n", static_cast<long long>(report->totalSize.value_or(-1)),
                static_cast<long long>(report->totalFiles.value_or(-1)));
    return 0;
}

}  // namespace

int runLocalAnalysisBench(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s local|worker|dump ROOT STORE\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const std::string root = argv[2];
    AnalysisIndexStore store(argv[3]);
    if (mode == "worker") return runWorker(root, store);
    if (mode != "local" && mode != "dump") {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    const AnalysisReport report = LocalAnalysis::snapshot(root, false, store, "");
    if (mode == "local") {
        std::printf("total %lld bytes, %lld files\n", static_cast<long long>(report.totalSize.value_or(-1)),
                    static_cast<long long>(report.totalFiles.value_or(-1)));
        return 0;
    }
    printReport(report);
    return dumpIndex(store.currentIndexPath());
}
