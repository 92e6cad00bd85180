/*
 * Supplies the built-in application scans and runs one on the calling thread. The category scan
 * spreads its work over child threads, which pass summaries through a locked queue to the calling
 * thread; that thread merges them and publishes a growing report after each delivery. The coding
 * agent scan works in a single pass and publishes once. Both end the run's stream themselves.
 */
#include "engine/AppScanRunner.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/AppScanOperations.h"

#include "core/coding-agents/CodingAgentCatalog.h"
#include "core/coding-agents/CodingAgentEnvironment.h"
#include "core/coding-agents/CodingAgentScanner.h"
#include "core/previews/CategoryCleanupScanner.h"
#include "core/previews/PersonalFileIndex.h"
#include "platform/HomeLayout.h"

namespace sorvi::engine {

namespace {

std::function<void(const scan::ScanProgress&)> unchangedProgress(const AppScanRun& run) {
    // Captures the run by reference, so the callback must not be used after the scan function that
    // made it has returned.
    return [&run](const scan::ScanProgress& progress) { run.progress(progress); };
}

// Children hand their summaries to the merging thread in the order they finish.
struct CategoryMergeQueue {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<std::vector<previews::CategoryCleanupSummary>> results;
};

void categoryScan(const AppScanRun& run) {
    const auto& token = run.token;
    const platform::HomeLayout layout = run.places.layout ? *run.places.layout : platform::HomeLayout::forHome(run.home);
    std::vector<previews::CategoryCleanupKind> perKind;
    for (const auto kind : previews::allCategoryCleanupKinds) {
        // Personal file kinds are left out here because the index child delivers their summaries
        // together.
        if (!previews::isPersonalFileKind(kind)) perKind.push_back(kind);
    }
    CategoryMergeQueue queue;
    // Each child must deliver exactly once, with an empty list when cancelled, because the merging
    // loop waits for as many results as there are children. A child that returned without
    // delivering would leave that loop waiting forever.
    const auto deliver = [&queue](std::vector<previews::CategoryCleanupSummary> summaries) {
        {
            const std::lock_guard guard(queue.lock);
            queue.results.push_back(std::move(summaries));
        }
        queue.ready.notify_all();
    };
    // Declared after the queue and deliver, so that if an exception leaves this function the
    // threads are joined before the objects they refer to are destroyed.
    std::vector<std::jthread> children;
    children.emplace_back([&] {
        auto index = previews::PersonalFileIndex::index(layout, token.get(), unchangedProgress(run));
        deliver(token->isCancelled() ? std::vector<previews::CategoryCleanupSummary>{} : std::move(index.summaries));
    });
    for (const auto kind : perKind) {
        // The kind is captured by value because the loop variable moves on while the child runs;
        // the other captures outlive the threads.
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
            // The condition is checked before sleeping, so a result delivered before this wait
            // began is not missed.
            queue.ready.wait(guard, [&queue] { return !queue.results.empty(); });
            result = std::move(queue.results.front());
            queue.results.pop_front();
        }
        accumulated.insert(accumulated.end(), result.begin(), result.end());
        // Merged again from all summaries received so far, not from the previous merged report, so
        // each publish carries the whole state.
        merged = previews::CategoryCleanupReport::deduplicating(accumulated);
        run.publish(*merged);
        std::int64_t discovered = 0;
        std::int64_t bytes = 0;
        for (const auto& summary : merged->summaries()) {
            discovered += summary.discoveredCount;
            bytes += summary.totalByteCount;
        }
        // The first number counts summaries received before deduplication, while the discovered
        // and byte totals come from the merged report. Two deliveries of 3 and 1 summaries give 4,
        // even if merging drops one.
        run.progress(scan::ScanProgress(static_cast<std::int64_t>(accumulated.size()),
                                        std::max<std::int64_t>(discovered, 0), std::max<std::int64_t>(bytes, 0),
                                        std::max<std::int64_t>(bytes, 0), false, token->isCancelled()));
    }
    // Joins the threads. All results are already in, so this waits only for children on their way
    // out.
    children.clear();
    bool partial = false;
    // The merged report is set by now, since the index child always exists and the loop ran at
    // least once. One inaccessible root in any summary makes the whole scan partial.
    for (const auto& summary : merged->summaries()) partial = partial || summary.inaccessibleRootCount > 0;
    if (!token->isCancelled()) run.publish(*merged);
    run.finish(partial);
}

void codingAgentScan(const AppScanRun& run) {
    auto environment = codingagents::CodingAgentEnvironment::live(run.home);
    if (!environment) {
        return run.refuse(SorviError(SorviErrorCode::FileSystem, environment.error().describe(), true, std::nullopt));
    }
    auto report = codingagents::CodingAgentScanner::scan(codingagents::CodingAgentCatalog::all(), *environment,
                                                         run.token, unchangedProgress(run));
    // A cancelled scan may have stopped early, so its report is dropped and finish ends the stream
    // with the cancellation error.
    if (run.token->isCancelled()) return run.finish(false);
    run.publish(std::move(report));
    run.finish(false);
}

}  // namespace

AppScanOperations AppScanRunner::builtIn() {
    AppScanOperations operations;
    operations.add(ScanKind::Case::CategoryClean, categoryScan);
    operations.add(ScanKind::Case::CodingAgents, codingAgentScan);
    return operations;
}

void AppScanRunner::runHere(const ScanKind& kind, const CancellationPointer& token, const SignalStreamPointer& stream,
                            const std::string& home, const AppScanPlaces& places) {
    builtIn().runHere(AppScanRun{kind, token, stream, home, places});
}

}  // namespace sorvi::engine
