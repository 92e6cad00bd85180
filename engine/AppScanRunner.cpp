#include "engine/AppScanRunner.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "core/app-previews/DuplicateDetector.h"
#include "core/app-previews/DuplicateScanScope.h"
#include "core/app-previews/LocalICloudCleanup.h"
#include "core/app-previews/LocalInstallerPreview.h"
#include "core/app-previews/UninstallPreview.h"
#include "core/coding-agents/CodingAgentCatalog.h"
#include "core/coding-agents/CodingAgentEnvironment.h"
#include "core/coding-agents/CodingAgentScanner.h"
#include "core/previews/CategoryCleanupScanner.h"
#include "core/previews/LocalCleanPreview.h"
#include "core/previews/PersonalFileIndex.h"
#include "core/previews/ProjectCleanupService.h"
#include "core/previews/ProjectPurgePreview.h"
#include "platform/HomeLayout.h"

namespace sorvi::engine {

namespace {

constexpr int kProjectScanDepth = 6;

std::function<void(std::int64_t)> countProgress(const SignalStreamPointer& stream) {
    return [stream](std::int64_t count) {
        stream->yield(signal::Progress{scan::ScanProgress(count < 0 ? 0 : count, 0, 0, 0, false, false)});
    };
}

std::function<void(const scan::ScanProgress&)> unchangedProgress(const SignalStreamPointer& stream) {
    return [stream](const scan::ScanProgress& progress) { stream->yield(signal::Progress{progress}); };
}

void publish(const SignalStreamPointer& stream, AppScanResult report) {
    stream->yield(signal::Items{EngineResult(std::move(report))});
}

// The cancellation error when the token is cancelled now, else `completed` with the flag.
void finishScan(const SignalStreamPointer& stream, const CancellationPointer& token, bool partial) {
    if (token->isCancelled()) return stream->finish(CancellationError{});
    stream->yield(signal::Completed{{partial}});
    stream->finish();
}

// The duplicate-file scan of one folder, whose copies are the ones preferred to keep. The
// report is published even when the scan was cancelled: groups confirmed before stay valid.
void duplicateScan(const std::string& folder, const CancellationPointer& token, const SignalStreamPointer& stream) {
    if (auto refusal = apppreviews::DuplicateScanScope::rootRefusal(folder)) {
        return stream->finish(SorviError(SorviErrorCode::InvalidRequest, std::move(*refusal), false, std::nullopt));
    }
    const auto scope = apppreviews::DuplicateScanScope::make({folder});
    auto report = apppreviews::DuplicateDetector::scan(
        scope, {folder}, token.get(), [&stream](const apppreviews::DuplicateScanProgress& progress) {
            stream->yield(signal::Progress{scan::ScanProgress(std::max(progress.visitedFiles, 0),
                                                              std::max(progress.confirmedGroups, 0), 0, 0,
                                                              progress.isComplete, progress.isCancelled)});
        });
    const bool partial = report.inaccessibleDirectoryCount > 0 || report.changedFileCount > 0;
    publish(stream, std::move(report));
    finishScan(stream, token, partial);
}

void projectScan(const std::string& path, const CancellationPointer& token, const SignalStreamPointer& stream) {
    const auto worker = previews::nativePurgeWorkerRun();
    auto fast = previews::LocalPurgePreview::fastSnapshot(path, kProjectScanDepth, token.get(), countProgress(stream),
                                                          worker);
    if (fast && !fast->entries.empty()) publish(stream, std::move(*fast));
    if (token->isCancelled()) return finishScan(stream, token, false);
    auto full = previews::PurgePreviewService::snapshot(path, token.get(), countProgress(stream), worker).get();
    if (token->isCancelled()) return finishScan(stream, token, false);
    const bool partial = !full.isComplete();
    publish(stream, std::move(full));
    finishScan(stream, token, partial);
}

// Children hand their summaries to the merging thread in the order they finish.
struct CategoryMergeQueue {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<std::vector<previews::CategoryCleanupSummary>> results;
};

void categoryScan(const std::string& home, const AppScanPlaces& places, const CancellationPointer& token,
                  const SignalStreamPointer& stream) {
    const platform::HomeLayout layout = places.layout ? *places.layout : platform::HomeLayout::forHome(home);
    std::vector<previews::CategoryCleanupKind> perKind;
    for (const auto kind : previews::allCategoryCleanupKinds) {
        if (!previews::isPersonalFileKind(kind)) perKind.push_back(kind);
    }
    CategoryMergeQueue queue;
    const auto deliver = [&queue](std::vector<previews::CategoryCleanupSummary> summaries) {
        {
            const std::lock_guard guard(queue.lock);
            queue.results.push_back(std::move(summaries));
        }
        queue.ready.notify_all();
    };
    std::vector<std::jthread> children;
    children.emplace_back([&] {
        auto index = previews::PersonalFileIndex::index(layout, token.get(), unchangedProgress(stream));
        deliver(token->isCancelled() ? std::vector<previews::CategoryCleanupSummary>{} : std::move(index.summaries));
    });
    for (const auto kind : perKind) {
        children.emplace_back([&, kind] {
            if (token->isCancelled()) return deliver({});
            auto summary = previews::LocalCategoryCleanup::scanSummary(kind, layout, token.get());
            deliver(token->isCancelled() ? std::vector<previews::CategoryCleanupSummary>{}
                                         : std::vector<previews::CategoryCleanupSummary>{std::move(summary)});
        });
    }
    std::vector<previews::CategoryCleanupSummary> accumulated;
    std::optional<previews::CategoryCleanupReport> merged;
    for (std::size_t received = 0; received < children.size(); ++received) {
        std::vector<previews::CategoryCleanupSummary> result;
        {
            std::unique_lock guard(queue.lock);
            queue.ready.wait(guard, [&queue] { return !queue.results.empty(); });
            result = std::move(queue.results.front());
            queue.results.pop_front();
        }
        accumulated.insert(accumulated.end(), result.begin(), result.end());
        merged = previews::CategoryCleanupReport::deduplicating(accumulated);
        publish(stream, *merged);
        std::int64_t discovered = 0;
        std::int64_t bytes = 0;
        for (const auto& summary : merged->summaries()) {
            discovered += summary.discoveredCount;
            bytes += summary.totalByteCount;
        }
        stream->yield(signal::Progress{scan::ScanProgress(static_cast<std::int64_t>(accumulated.size()),
                                                          std::max<std::int64_t>(discovered, 0),
                                                          std::max<std::int64_t>(bytes, 0),
                                                          std::max<std::int64_t>(bytes, 0), false,
                                                          token->isCancelled())});
    }
    children.clear();
    bool partial = false;
    for (const auto& summary : merged->summaries()) partial = partial || summary.inaccessibleRootCount > 0;
    if (!token->isCancelled()) publish(stream, *merged);
    finishScan(stream, token, partial);
}

// The Smart Clean preview of the run's layout; without one, of the process environment's.
previews::CleanPreviewReport smartCleanPreview(const std::string& home, const AppScanPlaces& places,
                                               const CancellationPointer& token, const SignalStreamPointer& stream) {
    if (!places.layout) return previews::CleanPreviewService::snapshot(token, unchangedProgress(stream)).get();
    previews::LocalCleanPreview::Options options;
    options.home = home;
    options.layout = *places.layout;
    options.freedesktopTrash = places.freedesktopTrash;
    options.onProgress = unchangedProgress(stream);
    return previews::CleanPreviewService::snapshot(std::move(options), token).get();
}

}  // namespace

void AppScanRunner::run(const ScanKind& kind, CancellationPointer token, SignalStreamPointer stream, std::string home,
                        AppScanPlaces places) {
    std::thread([kind, token = std::move(token), stream = std::move(stream), home = std::move(home),
                 places = std::move(places)] { runHere(kind, token, stream, home, places); })
        .detach();
}

void AppScanRunner::runHere(const ScanKind& kind, const CancellationPointer& token, const SignalStreamPointer& stream,
                            const std::string& home, const AppScanPlaces& places) {
    switch (kind.kind()) {
    case ScanKind::Case::Analysis:
    case ScanKind::Case::SystemStatus:
        return stream->finish(SorviError(SorviErrorCode::Unsupported, "This scan kind does not use the App scan service.",
                                         false, std::nullopt));
    case ScanKind::Case::SmartClean: {
        auto report = smartCleanPreview(home, places, token, stream);
        const bool partial = report.hasPartialCapacityEvidence();
        publish(stream, std::move(report));
        return finishScan(stream, token, partial);
    }
    case ScanKind::Case::CategoryClean: return categoryScan(home, places, token, stream);
    case ScanKind::Case::DuplicateFiles: return duplicateScan(*kind.path(), token, stream);
    case ScanKind::Case::ProjectArtifacts: return projectScan(*kind.path(), token, stream);
    case ScanKind::Case::ICloud: {
        apppreviews::ICloudScanOptions options;
        options.cancellation = token;
        options.onProgress = unchangedProgress(stream);
        auto report = apppreviews::LocalICloudCleanup::summary(*kind.path(), options);
        if (token->isCancelled()) return finishScan(stream, token, false);
        const bool partial = report.inaccessibleItemCount() > 0;
        publish(stream, std::move(report));
        return finishScan(stream, token, partial);
    }
    case ScanKind::Case::Installers: {
        auto report = apppreviews::InstallerPreviewService::snapshot(home, token, countProgress(stream));
        if (token->isCancelled()) return finishScan(stream, token, false);
        const bool partial = report.inaccessibleItemCount() != 0;
        publish(stream, std::move(report));
        return finishScan(stream, token, partial);
    }
    case ScanKind::Case::Uninstall: {
        auto report = apppreviews::UninstallPreviewService::snapshot(token, unchangedProgress(stream)).get();
        if (token->isCancelled()) return finishScan(stream, token, false);
        publish(stream, std::move(report));
        return finishScan(stream, token, false);
    }
    case ScanKind::Case::CodingAgents: {
        auto environment = codingagents::CodingAgentEnvironment::live(home);
        if (!environment) {
            return stream->finish(SorviError(SorviErrorCode::FileSystem, environment.error().describe(), true,
                                             std::nullopt));
        }
        auto report = codingagents::CodingAgentScanner::scan(codingagents::CodingAgentCatalog::all(), *environment,
                                                             token, unchangedProgress(stream));
        if (token->isCancelled()) return finishScan(stream, token, false);
        publish(stream, std::move(report));
        return finishScan(stream, token, false);
    }
    }
}

}  // namespace sorvi::engine
