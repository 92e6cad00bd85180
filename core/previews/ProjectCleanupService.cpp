/*
 * Turns the scanning worker's purge payload into a preview report and provides the function that
 * runs the worker. nativePurgeWorkerRun() sends the request and decodes the answer; snapshot()
 * hands that function to LocalPurgePreview. convertNativePurgeReport() shares the entries out
 * among threads, and convertNativePurgeEntry() builds each one from its objects and then reads the
 * folder's identity from disk. The overloads taking a const reference copy their input and pass it
 * to the consuming ones, which hold the logic.
 */
#include "core/previews/ProjectCleanupService.h"

#include "core/previews/DeveloperCleanupRules.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "core/scan-model/ScanItemInspector.h"
#include "core/worker-client/NativeWorkerSnapshotBridge.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

namespace sorvi::previews {
namespace {

using scan::ByteMeasurement;
using scan::ReclaimableBytes;
using scan::ScanItem;

// Helpers of a report's conversion: at most this many threads, and one only for every so many
// entries (a small report converts faster than threads start).
constexpr std::size_t kConversionThreads = 4;
// The quotient counts the calling thread too: 100 entries give 1, so no thread is started, and 200
// give 3, so two are started beside the caller.
constexpr std::size_t kEntriesPerConversionThread = 64;

}  // namespace

ScanItem makePurgeObjectItem(const NativePurgeReport::Entry::ObjectEvidence& object, scan::DeletionRisk risk) {
    return makePurgeObjectItem(NativePurgeReport::Entry::ObjectEvidence(object), risk);
}

ScanItem makePurgeObjectItem(NativePurgeReport::Entry::ObjectEvidence&& object, scan::DeletionRisk risk) {
    const auto measured = [](std::int64_t value) {
        // Only a negative size means unknown; 0 is an exact measurement.
        return value >= 0 ? ByteMeasurement::exact(value) : ByteMeasurement::unavailable();
    };
    ReclaimableBytes reclaimable;
    if (object.allocatedBytes >= 0) {
        // With two or more links another name may still hold the data, so removing this path need
        // not free it. For example, 4096 allocated bytes with 3 links become 4096 shared bytes,
        // and with 1 link an upper bound of 4096. When the allocated size is unknown, the default
        // value stays.
        reclaimable = object.hardLinkCount >= 2
                          ? ReclaimableBytes::shared(object.allocatedBytes,
                                                     scan::SharedAllocationReason::hardLinks(object.hardLinkCount))
                          : ReclaimableBytes::upperBound(object.allocatedBytes);
    }
    // The id is derived while object.path still holds its text; the initialiser below moves the
    // path away.
    scan::ScanItemID id = scan::ScanItemID::deterministic("project-cleanup.native-v2", object.path);
    // A link count of 0 is stored as absent, so it is not taken for a real count.
    return ScanItem(scan::ScanItemFields{
        .id = std::move(id),
        .path = std::move(object.path),
        .fileIdentity = scan::FileIdentity{object.device, object.inode},
        .hardLinkCount = object.hardLinkCount == 0 ? std::nullopt : std::optional(object.hardLinkCount),
        .logicalBytes = measured(object.logicalBytes),
        .allocatedBytes = measured(object.allocatedBytes),
        .reclaimableBytes = reclaimable,
        .deletionDisposition = scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash,
                                                                  scan::DeletionRationale::RegenerableData),
        .risk = risk,
        .source = scan::ScanItemSource::projectCleanup(),
        .kind = scan::ScanItemKind::File,
    });
}

std::optional<scan::ObjectIdentity> purgeFolderIdentity(const std::string& path, scan::WalkedIdentity walkedAs,
                                                        scan::WalkStart walkStart) {
    return scan::identitySinceWalk(path, walkStart, scan::WalkedObject(walkedAs, true, std::nullopt));
}

ScanItem makePurgePartialScanMarker(std::string_view entryPath) {
    return makeIncompleteScanMarker("project-cleanup.native-v2.partial", entryPath);
}

PurgePreviewEntry convertNativePurgeEntry(const NativePurgeReport::Entry& entry, bool usesObjectEvidence,
                                          scan::WalkStart walkStart) {
    return convertNativePurgeEntry(NativePurgeReport::Entry(entry), usesObjectEvidence, walkStart);
}

PurgePreviewEntry convertNativePurgeEntry(NativePurgeReport::Entry&& entry, bool usesObjectEvidence,
                                          scan::WalkStart walkStart) {
    // The rule matching the full path wins, and the target's directory name is tried only when
    // there is none. With neither, the risk is Review. The rule's risk goes to the object items
    // only; the folder item in the else branch is always Review.
    const DeveloperCleanupRule* rule = DeveloperCleanupRule::matching(entry.path);
    if (rule == nullptr) rule = DeveloperCleanupRule::matchingDirectoryName(entry.target);
    const scan::DeletionRisk risk = rule != nullptr ? rule->risk : scan::DeletionRisk::Review;

    std::vector<ScanItem> items;
    bool complete = false;
    // All three conditions are needed. A list that is present but empty still takes this branch
    // and gives a complete entry without items, unless the scan was partial.
    if (usesObjectEvidence && entry.evidenceVersion == 2 && entry.objects) {
        // The extra place is for the partial-scan marker, so that adding it does not reallocate a
        // large list.
        items.reserve(entry.objects->size() + 1);
        for (auto& object : *entry.objects) items.push_back(makePurgeObjectItem(std::move(object), risk));
        // The emptied evidence goes now, before the next entry allocates its items.
        entry.objects.reset();
        // Missing fields count as not truncated and nothing inaccessible. The result is passed to
        // make() as the completeness, so make() does not derive it from the items.
        const bool partial = entry.truncated.value_or(false) || entry.inaccessibleItemCount.value_or(0) != 0;
        if (partial) items.push_back(makePurgePartialScanMarker(entry.path));
        complete = !partial;
    } else {
        // The folder item carries no sizes. Because a list is passed, make() does not add its
        // legacy item either, so the worker's byteCount stays on the entry and does not become an
        // estimated measure.
        items.push_back(ScanItem(scan::ScanItemFields{
            .id = scan::ScanItemID::deterministic("project-cleanup", entry.path),
            .path = entry.path,
            .deletionDisposition = scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash,
                                                                      scan::DeletionRationale::RegenerableData),
            .risk = scan::DeletionRisk::Review,
            .source = scan::ScanItemSource::projectCleanup(),
            .kind = scan::ScanItemKind::Directory,
        }));
    }
    // This must come before the next statement, which moves entry.path away.
    std::optional<scan::ObjectIdentity> identity = purgeFolderIdentity(entry.path, entry.walkedAs, walkStart);
    PurgePreviewEntry converted =
        PurgePreviewEntry::make(makePurgeEntryID(), std::move(entry.name), std::move(entry.path), std::move(entry.target),
                                entry.byteCount, entry.fileCount, entry.directoryCount, std::move(items), complete);
    converted.identity = std::move(identity);
    return converted;
}

PurgePreviewReport convertNativePurgeReport(const NativePurgeReport& report, bool usesObjectEvidence,
                                            scan::WalkStart walkStart) {
    return convertNativePurgeReport(NativePurgeReport(report), usesObjectEvidence, walkStart);
}

PurgePreviewReport convertNativePurgeReport(NativePurgeReport&& report, bool usesObjectEvidence,
                                            scan::WalkStart walkStart) {
    // Entries convert independently, a few hundred thousand accounting items for a large
    // tree: the calling thread and a few helpers take them one at a time. The first failure
    // (memory) stops the others and is thrown here, as a conversion on one thread would.
    const std::size_t n = report.entries.size();
    // One slot per entry, at the entry's own index: each thread writes only the slots it claimed,
    // so the vector needs no lock and the result keeps the payload's order however the threads
    // interleave.
    std::vector<std::optional<PurgePreviewEntry>> converted(n);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto convertSome = [&] {
        try {
            // fetch_add gives each index to one thread only. The counter can run past n, by one
            // step for each thread that finishes. A thread that sees `stop` after claiming an
            // index leaves that slot empty, which happens only once a failure is on its way to
            // being recorded.
            for (std::size_t i = next.fetch_add(1); i < n && !stop.load(); i = next.fetch_add(1)) {
                converted[i] = convertNativePurgeEntry(std::move(report.entries[i]), usesObjectEvidence, walkStart);
            }
        } catch (...) {
            // An exception leaving a thread's function would end the process, so it is caught here
            // and carried to the calling thread. When several threads fail, the first to take the
            // lock is kept.
            stop.store(true);
            const std::lock_guard lock(failureMutex);
            if (!failure) failure = std::current_exception();
        }
    };
    // hardware_concurrency() may return 0 when the number is not known; the minimum is then 0, the
    // loop below starts nothing and the calling thread converts everything.
    const std::size_t helpers =
        std::min<std::size_t>({std::thread::hardware_concurrency(), kConversionThreads, n / kEntriesPerConversionThread});
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < helpers; ++t) {
        try {
            threads.emplace_back(convertSome);
        } catch (const std::system_error&) {
            break;  // the threads there are, the calling thread among them, convert the rest
        }
    }
    convertSome();
    // The joins must come before anything below: they make the slots and `failure` readable
    // without the lock, and the threads use locals of this function by reference.
    for (auto& thread : threads) thread.join();
    // This has to precede the loop that dereferences the slots, since after a failure some of them
    // may be empty. Without a failure every slot is filled.
    if (failure) std::rethrow_exception(failure);
    std::vector<PurgePreviewEntry> entries;
    entries.reserve(n);
    for (auto& entry : converted) entries.push_back(std::move(*entry));
    // make() sorts the entries, so the payload's order matters only for ties. A missing
    // inaccessible count is read as 0, which means complete discovery.
    return PurgePreviewReport::make(std::move(report.rootPath), std::move(entries), std::chrono::system_clock::now(),
                                    report.inaccessibleItemCount.value_or(0) == 0);
}

PurgeWorkerRun nativePurgeWorkerRun() {
    return [](const std::string& rootPath, int maxDepth, bool fast, const scan::ScanCancellationToken* cancellation,
              const std::function<void(std::int64_t)>& onProgress) -> PurgeWorkerPayload {
        const nlohmann::json operation{{"kind", "purge"}, {"path", rootPath}, {"maxDepth", maxDepth}, {"fast", fast}};
        workerclient::CancellationProbe probe;
        // The probe holds the bare pointer, so the token has to outlive the run. Without a token
        // the probe stays empty.
        if (cancellation != nullptr) probe = [cancellation] { return cancellation->isCancelled(); };
        // The payload is decoded from the worker's line as parsed, once: the line of a large
        // tree runs to tens of megabytes, and writing it out to parse it again doubled the work.
        std::optional<platform::Result<NativePurgeReport>> decoded;
        const workerclient::NativeWorkerSnapshotBridge::PayloadReader read = [&decoded](const nlohmann::json& payload) {
            // A decoding error is kept inside the Result, and the reader still returns true: the
            // payload was received, even if it could not be decoded.
            decoded = workerclient::decodePurgeReportValue(payload);
            return true;
        };
        // The purge line is read straight from its text, without a JSON tree; a line that way
        // does not take (another event, or a malformed one) goes the parsed way above.
        const workerclient::NativeWorkerSnapshotBridge::ItemsLineReader readLine =
            [&decoded](std::string_view line) -> std::optional<workerclient::wire::EnvelopeHead> {
            auto direct = workerclient::decodePurgeItemsLine(line);
            // Declining the line leaves `decoded` untouched, ready for the parsed way to fill.
            if (!direct) return std::nullopt;
            decoded.emplace(std::move(direct->report));
            return workerclient::wire::EnvelopeHead{std::move(direct->schemaVersion), std::move(direct->requestID),
                                                     direct->sequence};
        };
        // The run is what fills `decoded`, so it has to be evaluated first. A run that succeeds
        // without delivering a payload also gives nothing, whereas a payload that failed to decode
        // is returned with its error.
        if (!workerclient::NativeWorkerSnapshotBridge::runOperationReading(
                operation, "purge", workerclient::currentEnvironment(), read, probe, onProgress, readLine) ||
            !decoded) {
            return std::nullopt;
        }
        return PurgeWorkerPayload(std::move(*decoded));
    };
}

PurgePreviewReport PurgePreviewService::snapshot(const std::string& rootPath,
                                                 const scan::ScanCancellationToken* cancellation,
                                                 const LocalPurgePreview::ProgressCallback& onProgress,
                                                 const PurgeWorkerRun& worker,
                                                 const ProjectHomeFolders& homeFolders) {
    // Only the depth limit is added here; everything else is handed on unchanged.
    return LocalPurgePreview::snapshot(rootPath, maximumDepth, cancellation, onProgress, worker, homeFolders);
}

}  // namespace sorvi::previews
