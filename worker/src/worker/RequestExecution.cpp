#include "worker/src/worker/RequestExecution.h"

#include <memory>
#include <unordered_set>

#include "worker/src/index_db/AnalysisIndexWriter.h"
#include "worker/src/index_db/IndexWriterThread.h"
#include "worker/src/lib/DirectoryReader.h"
#include "worker/src/lib/ParallelWalker.h"
#include "platform/Saturating.h"
#include "worker/src/worker/DirectorySummaries.h"
#include "worker/src/worker/EventWriter.h"
#include "worker/src/worker/FolderAnalysis.h"
#include "worker/src/worker/InstallerScan.h"
#include "worker/src/worker/ProjectArtifactScan.h"
#include "worker/src/worker/WorkerRequest.h"

namespace sorvi::worker {

namespace {

constexpr char kPartialIndexMessage[] = "Some analysis index batches could not be saved. Folder navigation may be incomplete.";
constexpr char kIndexUnavailableMessage[] = "The analysis completed, but its navigation index could not be saved.";

std::string threadLossMessage(std::uint64_t count) {
    return std::to_string(count) + " items could not be scanned because a scan thread failed.";
}

// storeAnalysisIndexBatch: progress through the throttle, rows into the index file or, when
// there is none (or it failed), as "analysis_index" events. The first failed insert costs the
// whole transaction and brings one "analysis_index_partial" warning; the failing batch and all
// later ones travel as events. A directory batch that fails while the walk still runs is
// reported only once the walk has ended, so a cancelled analysis sends no directory rows.
//
// The rows are stored on a thread of their own (IndexWriterThread), in the order they were
// handed over, so a failure is learnt a little later than it happened. The batches the writer
// could not store come back in order: file rows are sent as soon as the failure is known (as
// they would have been), directory rows the sink had taken are held for the end of the walk,
// ahead of the ones the analysis holds once the sink stops taking them.
class IndexSink final : public AnalysisSink {
public:
    IndexSink(EventWriter& writer, std::unique_ptr<AnalysisIndexWriter> index) : m_writer(writer) {
        if (index) m_index = std::make_unique<IndexWriterThread>(std::move(index));
    }

    void progress(std::uint64_t objects, std::int64_t bytes) override {
        m_progress.emit(m_writer, objects, bytes, true);
    }

    void rows(std::vector<AnalysisIndexRecord>&& batch) override {
        noteFailure();
        if (m_index) {
            m_index->submit(std::move(batch), kFileRows);
            return;
        }
        if (m_insertFailed) warnOnce();
        // Here and below: a failed event write sets `disconnected`, which ends the run; the
        // reader is gone and nothing more can be told to it.
        (void)m_writer.writeEvent(analysisIndexEvent(batch));
    }

    bool acceptsEarlyRows() const override { return m_index != nullptr; }

    bool storeEarly(std::vector<AnalysisIndexRecord>& batch) override {
        noteFailure();
        if (!m_index) return false;
        m_index->submit(std::move(batch), kDirectoryRows);
        batch.clear();
        return true;
    }

    void walkEnded() override {
        settle();
        if (m_failedDirectoryRows.empty()) return;
        warnOnce();
        for (const auto& batch : m_failedDirectoryRows) (void)m_writer.writeEvent(analysisIndexEvent(batch));
        m_failedDirectoryRows.clear();
    }

    // Waits until every row handed over is stored or known to have failed, and sends the
    // failed file rows.
    void settle() {
        if (!m_index) return;
        m_index->finish();
        noteFailure();
    }

    // After settle(): commits the index file; none when there was none left to commit.
    [[nodiscard]] std::optional<std::optional<std::uint64_t>> commit() {
        if (!m_index) return std::nullopt;
        auto committed = m_index->commit();
        m_index.reset();
        return committed;
    }

    // Drops the index file's transaction.
    void abandon() { m_index.reset(); }

private:
    static constexpr int kFileRows = 0;
    static constexpr int kDirectoryRows = 1;

    // When the writer reported a failed batch: ends it, sends the file rows it could not
    // store and keeps its directory rows for the end of the walk.
    void noteFailure() {
        if (!m_index || !m_index->failed()) return;
        m_index->finish();
        auto rejected = m_index->takeRejected();
        m_index.reset();
        m_insertFailed = true;
        for (auto& entry : rejected) {
            if (entry.tag == kDirectoryRows) {
                m_failedDirectoryRows.push_back(std::move(entry.batch));
                continue;
            }
            warnOnce();
            (void)m_writer.writeEvent(analysisIndexEvent(entry.batch));
        }
    }

    void warnOnce() {
        if (m_warned) return;
        m_warned = true;
        (void)m_writer.writeEvent(warningEvent("analysis_index_partial", kPartialIndexMessage));
    }

    EventWriter& m_writer;
    std::unique_ptr<IndexWriterThread> m_index;
    std::vector<std::vector<AnalysisIndexRecord>> m_failedDirectoryRows;
    bool m_insertFailed = false;
    bool m_warned = false;
    WalkProgressState m_progress;
};

std::optional<std::string> runAnalysis(const AnalysisOperation& op, EventWriter& writer, WorkerFlags& flags,
                                       const ExecutionOptions& options) {
    std::unique_ptr<AnalysisIndexWriter> index;
    if (op.indexPath) index = AnalysisIndexWriter::open(*op.indexPath);
    IndexSink sink(writer, std::move(index));
    AnalysisOptions analysisOptions{options.home, options.threads};
    AnalysisSnapshot snapshot = analyzeFolder(op.path, flags, sink, analysisOptions);
    sink.settle();
    if (snapshot.walkFailure) return snapshot.walkFailure;
    if (snapshot.cancelled || flags.cancelRequested.load()) {
        sink.abandon();
        (void)writer.writeTerminalEvent(cancelledEvent());
        return std::nullopt;
    }
    if (flags.disconnected.load()) return std::nullopt;
    if (snapshot.unreadable > 0) {
        (void)writer.writeEvent(
            warningEvent("partial_scan", std::to_string(snapshot.unreadable) + " filesystem objects could not be read."));
    }
    if (const auto committed = sink.commit()) {
        const std::string event = *committed ? "{\"indexedRecords\":" + std::to_string(**committed) +
                                                   ",\"type\":\"analysis_index_written\"}"
                                             : warningEvent("analysis_index_unavailable", kIndexUnavailableMessage);
        if (!writer.writeEvent(event)) return std::nullopt;
    }
    if (!writer.writeEvent("{\"analysis\":" + analysisPayload(snapshot) + ",\"type\":\"items\"}")) return std::nullopt;
    (void)writer.writeTerminalEvent(completedEvent(snapshot.unreadable > 0));
    return std::nullopt;
}

std::optional<std::string> runPurge(const PurgeOperation& op, EventWriter& writer, WorkerFlags& flags) {
    if (flags.cancelled()) {
        (void)writer.writeTerminalEvent(cancelledEvent());
        return std::nullopt;
    }
    PurgeSnapshot snapshot;
    snapshot.rootPath = op.path;
    std::uint64_t lost = 0;
    EntryStatus status;
    if (!statFollowing(op.path, status)) {
        snapshot.inaccessible = 1;
    } else {
        WalkProgressState progress;
        CandidateScan scan = findPurgeCandidates(op.path, op.maxDepth, flags, writer, progress);
        snapshot.inaccessible = scan.inaccessible;
        if (op.fast) {
            snapshot.entries = purgeFastEntries(scan.candidates);
        } else if (!flags.cancelled()) {
            const CandidateSizer sizeOne = [&flags](const PurgeCandidate& candidate, std::atomic<std::int64_t>& budget) {
                return sizePurgeCandidate(candidate, flags, budget);
            };
            SizedCandidates sized = summarizePurgeCandidates(scan.candidates, sizeOne, availableProcessors());
            lost = sized.lostCandidates;
            snapshot.entries = std::move(sized.entries);
            sortPurgeEntriesBySize(snapshot.entries);
            snapshot.inaccessible = platform::saturatingAdd(snapshot.inaccessible, lost);
        }
    }
    if (flags.cancelled()) {
        (void)writer.writeTerminalEvent(cancelledEvent());
        return std::nullopt;
    }
    if (lost > 0) (void)writer.writeEvent(warningEvent("partial_scan", threadLossMessage(lost)));
    // The result line of a large tree runs to tens of megabytes: its entries are rendered in
    // parallel, and it goes out while the rest is still being rendered.
    const bool written = writer.writeItemsEventInPieces(
        "purge", [&snapshot](std::string& line, const EventWriter::PayloadSpill& spill) {
            appendPurgePayloadRendering(line, snapshot, availableProcessors(), spill);
        });
    if (!written) {
        return std::nullopt;
    }
    (void)writer.writeTerminalEvent(completedEvent(snapshot.inaccessible > 0));
    return std::nullopt;
}

std::optional<std::string> runInstaller(const InstallerOperation& op, EventWriter& writer, WorkerFlags& flags) {
    WalkProgressState progress;
    const InstallerSnapshot snapshot = installerSnapshot(op.scanPaths, op.maxDepth, flags, writer, progress);
    if (flags.cancelled()) {
        (void)writer.writeTerminalEvent(cancelledEvent());
        return std::nullopt;
    }
    if (!writer.writeEvent(itemsEvent("installer", installerPayload(snapshot)))) return std::nullopt;
    (void)writer.writeTerminalEvent(completedEvent(snapshot.inaccessible > 0));
    return std::nullopt;
}

std::optional<std::string> runSummaries(const SummariesOperation& op, EventWriter& writer, WorkerFlags& flags,
                                        const ExecutionOptions& options) {
    std::vector<std::string> paths;
    std::unordered_set<std::string> seen;
    for (const auto& path : op.paths) {
        if (seen.insert(path).second) paths.push_back(path);
    }
    std::vector<DirectorySummary> summaries;
    std::uint64_t failed = 0;
    if (op.partition) {
        PartitionedSummaries result = partitionSummaries(
            paths, op.itemLimit, flags,
            [&writer](std::uint64_t items) { (void)writer.writeEvent(progressEvent(0, items)); }, options.threads,
            nullptr, op.stayingFolders);
        summaries = std::move(result.summaries);
        failed = result.failedPartitions;
    } else {
        WalkProgressState progress;
        UnpartitionedSummaries result = summarizePathsConcurrently(paths, op.itemLimit, flags, writer, progress, options.threads);
        if (result.walkFailure) return result.walkFailure;
        summaries = std::move(result.summaries);
    }
    if (flags.cancelled()) {
        (void)writer.writeTerminalEvent(cancelledEvent());
        return std::nullopt;
    }
    if (failed > 0) (void)writer.writeEvent(warningEvent("partial_scan", threadLossMessage(failed)));
    bool partial = failed > 0;
    for (const auto& summary : summaries) partial = partial || summary.truncated || summary.inaccessible > 0;
    if (!writer.writeEvent(itemsEvent("summaries", summariesPayload(summaries)))) return std::nullopt;
    (void)writer.writeTerminalEvent(completedEvent(partial));
    return std::nullopt;
}

}  // namespace

std::optional<std::string> runRequest(const WorkerRequest& request, EventWriter& writer, WorkerFlags& flags,
                                      const ExecutionOptions& options) {
    if (!writer.writeEvent(startedEvent(operationKind(request.operation)))) return std::nullopt;
    return std::visit(
        [&](const auto& op) -> std::optional<std::string> {
            using T = std::decay_t<decltype(op)>;
            if constexpr (std::is_same_v<T, AnalysisOperation>) {
                return runAnalysis(op, writer, flags, options);
            } else if constexpr (std::is_same_v<T, PurgeOperation>) {
                return runPurge(op, writer, flags);
            } else if constexpr (std::is_same_v<T, InstallerOperation>) {
                return runInstaller(op, writer, flags);
            } else {
                return runSummaries(op, writer, flags, options);
            }
        },
        request.operation);
}

}  // namespace sorvi::worker
