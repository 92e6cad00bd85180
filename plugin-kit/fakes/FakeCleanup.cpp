/*
 * Answers trash and deletion requests from primed tables and removes no file. Both entry points
 * log the request, then build the receipt through one shared method and return it in a future that
 * is already finished. A request works with the tables as they stand when its receipt is started,
 * so priming has to come before the call. Setters replace a whole table rather than adding to it,
 * and getters return copies, all under one mutex.
 */
#include "plugin-kit/fakes/FakeCleanup.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/scan-model/ReceiptReason.h"

namespace sorvi::pluginkit {

PluginFuture<CleanupExecutionReceipt> FakeCleanup::moveToTrash(const TrashRequest& request) {
    {
        // This lock has to end before receipt() is called: receipt() takes the same mutex, and
        // std::mutex is not recursive, so holding it across the call would deadlock.
        std::lock_guard lock(m_mutex);
        m_trashRequests.push_back(request);
    }
    return readyFuture<CleanupExecutionReceipt>(receipt(request, CleanupDestination::Trash));
}

CleanupDestination FakeCleanup::preferredDestination() const {
    std::lock_guard lock(m_mutex);
    return m_preferred;
}

// Logs the request with the destination it was given, even when that is Trash; the preferred
// destination is not consulted. These calls stay out of trashRequests() but do appear in
// requests(), which receipt() fills for both entry points.
PluginFuture<CleanupExecutionReceipt> FakeCleanup::remove(const TrashRequest& request, CleanupDestination destination) {
    {
        std::lock_guard lock(m_mutex);
        m_deletions.emplace_back(request, destination);
    }
    return readyFuture<CleanupExecutionReceipt>(receipt(request, destination));
}

// Each path takes its outcome from the first match in this order: failures, skips, went-with, gone
// from disk, otherwise success. A path primed both to fail and to be skipped therefore fails.
// Lookups compare the exact string, without normalising the path.
CleanupExecutionReceipt FakeCleanup::receipt(const TrashRequest& request, CleanupDestination destination) {
    std::map<std::string, std::string> failures;
    std::map<std::string, std::string> skips;
    std::map<std::string, RemovedInPart> inPart;
    std::map<std::string, std::string> wentWith;
    bool seesTheDisk = false;
    {
        // The tables are copied so that the loop and the `afterRecord` callback run without the
        // lock; a callback may then call this object's getters or setters without deadlocking.
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request.paths);
        failures = m_failures;
        skips = m_skips;
        inPart = m_inPart;
        wentWith = m_wentWith;
        seesTheDisk = m_seesTheDisk;
    }
    // lstat does not follow links, so a dangling symlink still counts as present. Errors other
    // than ENOENT, such as a folder that may not be searched, do not count as gone. With the
    // switch off the && stops early and the disk is not read.
    const auto gone = [&](const std::string& path) {
        struct stat status {};
        return seesTheDisk && ::lstat(path.c_str(), &status) != 0 && errno == ENOENT;
    };
    CleanupExecutionReceipt result;
    result.requestedCount = static_cast<std::int64_t>(request.paths.size());
    result.estimatedBytesBefore = request.estimatedBytes;
    result.destination = destination;
    for (const auto& path : request.paths) {
        cleanup::CleanupItemReceipt item;
        item.path = path;
        if (auto failure = failures.find(path); failure != failures.end()) {
            item.result = cleanup::CleanupItemResult::Failed;
            item.reason = failure->second;
            ++result.failedCount;
        } else if (auto skip = skips.find(path); skip != skips.end()) {
            item.result = cleanup::CleanupItemResult::Skipped;
            item.reason = skip->second;
            ++result.skippedCount;
        } else if (auto with = wentWith.find(path); with != wentWith.end()) {
            item.result = cleanup::CleanupItemResult::Succeeded;
            item.reason = scan::ReceiptReasons::stored(scan::ReceiptReason::WentWithFolderAbove) + ": " + with->second;
            // Takes back the one counted up front from the size of the path list, so the row has a
            // receipt but adds to no count: 3 paths, one of them such a row, leave requestedCount
            // at 2.
            --result.requestedCount;
        } else if (gone(path)) {
            item.result = cleanup::CleanupItemResult::Skipped;
            item.reason = scan::ReceiptReasons::stored(scan::ReceiptReason::Missing);
            ++result.skippedCount;
        } else {
            item.result = cleanup::CleanupItemResult::Succeeded;
            ++result.succeededCount;
        }
        // Only a path that came out Succeeded can be removed in part; for one that failed or was
        // skipped the primed entry is ignored.
        const auto part = item.result == cleanup::CleanupItemResult::Succeeded ? inPart.find(path) : inPart.end();
        if (part != inPart.end()) item.removedPart = part->second.removed;
        result.itemReceipts.push_back(std::move(item));
        if (part == inPart.end()) continue;
        for (const auto& stayed : part->second.stayed) {
            result.itemReceipts.push_back(stayed);
            // What stayed is counted without raising requestedCount, so the outcomes can add up to
            // more than was requested: 1 path with 2 failed leftovers gives requested 1, succeeded
            // 1, failed 2. Any result other than Failed counts as skipped.
            ++(stayed.result == cleanup::CleanupItemResult::Failed ? result.failedCount : result.skippedCount);
        }
    }
    // As the host does: what the feature held back is told with what it asked.
    const auto heldBack = static_cast<std::int64_t>(request.heldBack.size());
    // Held-back items count as skipped whatever result their receipts carry: 3 paths and 2 held
    // back give requestedCount 5. Their receipts go in front of those for the paths.
    result.requestedCount += heldBack;
    result.skippedCount += heldBack;
    result.itemReceipts.insert(result.itemReceipts.begin(), request.heldBack.begin(), request.heldBack.end());
    // As the host does once the history event is written.
    if (request.afterRecord) request.afterRecord(result);
    return result;
}

void FakeCleanup::setWentWith(std::map<std::string, std::string> folders) {
    std::lock_guard lock(m_mutex);
    m_wentWith = std::move(folders);
}

// One entry per receipt, in the order they were started; held-back items are not among these
// paths.
std::vector<std::vector<std::string>> FakeCleanup::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}
std::map<std::string, std::string> FakeCleanup::failures() const {
    std::lock_guard lock(m_mutex);
    return m_failures;
}
void FakeCleanup::setFailures(std::map<std::string, std::string> failures) {
    std::lock_guard lock(m_mutex);
    m_failures = std::move(failures);
}
std::map<std::string, std::string> FakeCleanup::skips() const {
    std::lock_guard lock(m_mutex);
    return m_skips;
}
void FakeCleanup::setSkips(std::map<std::string, std::string> skips) {
    std::lock_guard lock(m_mutex);
    m_skips = std::move(skips);
}
void FakeCleanup::setRemovedInPart(std::map<std::string, RemovedInPart> paths) {
    std::lock_guard lock(m_mutex);
    m_inPart = std::move(paths);
}
std::vector<TrashRequest> FakeCleanup::trashRequests() const {
    std::lock_guard lock(m_mutex);
    return m_trashRequests;
}
void FakeCleanup::setPreferred(CleanupDestination destination) {
    std::lock_guard lock(m_mutex);
    m_preferred = destination;
}
void FakeCleanup::setSeesTheDisk(bool sees) {
    std::lock_guard lock(m_mutex);
    m_seesTheDisk = sees;
}
std::optional<cleanup::RemovalPreCheck> FakeCleanup::listingPreCheck() const {
    std::lock_guard lock(m_mutex);
    return m_listingPreCheck;
}
void FakeCleanup::setListingPreCheck(std::optional<cleanup::RemovalPreCheck> check) {
    std::lock_guard lock(m_mutex);
    m_listingPreCheck = std::move(check);
}
std::vector<std::pair<TrashRequest, CleanupDestination>> FakeCleanup::deletions() const {
    std::lock_guard lock(m_mutex);
    return m_deletions;
}

}  // namespace sorvi::pluginkit
