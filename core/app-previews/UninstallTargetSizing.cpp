/*
 * Measures how much space removal targets occupy and turns each measurement into a scan item tied
 * to the object that was measured. Figures come either from one batch run through an injected
 * sizer or from an in-process walk; both give an AllocatedSummary, which scanItem joins with a
 * fresh inspection of the path. The walk start handed to scanItem must be taken before the
 * measuring, because the identity check compares against it. Nothing is shared between calls, and
 * trouble shows as lower completeness, an absent map entry or an item without identity.
 */
#include "core/app-previews/UninstallTargetSizing.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "core/app-previews/AppLifecycleComponent.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "core/scan-model/ScanItemInspector.h"
#include "core/scan-model/ScanItemSinceWalk.h"
#include "platform/FileTimes.h"
#include "platform/PackageNames.h"
#include "platform/TreeWalker.h"

namespace sorvi::apppreviews {

namespace {

// Serves as the item limit of the batch run, the ceiling for its unsigned byte counts and the
// overflow bound of the walk.
constexpr std::int64_t kSizingInt64Max = std::numeric_limits<std::int64_t>::max();

// `item`, inspected after the measuring of its target that began at `walkStart`, with the
// identity of the object measured only. A link is measured as the link itself by its status
// alone: its identity (which records its target and its birth) stands when it is the link that
// status read, made before the measuring began; anything else is measured by a walk, and
// identitySinceWalk decides.
scan::ScanItem measuredIdentity(const scan::ScanItem& item, const AllocatedSummary& measured, scan::WalkStart walkStart) {
    if (item.kind() != scan::ScanItemKind::SymbolicLink) {
        return scan::withIdentitySinceWalk(item, walkStart, scan::WalkedObject(measured.walkedAs, std::nullopt, measured.bytes));
    }
    const std::optional<scan::ObjectIdentity>& identity = item.objectIdentity();
    // Two absent mounts would compare equal, so the measured mount must be present before it is
    // compared; likewise a default object means nothing was read. The birth test is strict: with a
    // walk start of 1000, a link born at 999 keeps its identity and one born at 1000 loses it.
    const bool measuredLink = identity && measured.walkedAs.object != scan::FileIdentity{} && measured.walkedAs.mount &&
                              identity->fileIdentity == measured.walkedAs.object &&
                              identity->mount == measured.walkedAs.mount && identity->bornAtNanoseconds &&
                              *identity->bornAtNanoseconds < walkStart.nanoseconds;
    if (measuredLink) return item;
    scan::ScanItemFields fields = item.fields();
    // Both identity fields go together; leaving one would still tie the item to an object the
    // measuring did not read.
    fields.objectIdentity.reset();
    fields.fileIdentity.reset();
    return scan::ScanItem(std::move(fields));
}

}  // namespace

UninstallBatchSizer UninstallTargetSizing::workerBatchSizer() {
    return [](const std::vector<std::string>& paths, const workerclient::CancellationProbe& cancellation,
              const workerclient::NativeWorkerSnapshotBridge::ProgressHandler& onProgress) {
        // The environment is read inside the lambda, so each run sees the one current at that
        // moment, not the one from when the sizer was made.
        return workerclient::NativeWorkerSnapshotBridge::directorySummaries(paths, kSizingInt64Max,
                                                                           workerclient::currentEnvironment(),
                                                                           cancellation, onProgress);
    };
}

std::map<std::string, AllocatedSummary> UninstallTargetSizing::allocatedSummaries(
    const std::vector<std::string>& targets, bool preferNativeScanner,
    const std::shared_ptr<const scan::ScanCancellationToken>& cancellation, const UninstallProgressHandler& onProgress,
    const UninstallBatchSizer& sizer) {
    std::map<std::string, AllocatedSummary> result;
    if (!preferNativeScanner || !sizer) return result;
    const std::set<std::string> unique(targets.begin(), targets.end());
    const std::vector<std::string> paths(unique.begin(), unique.end());
    if (paths.empty()) return result;
    // Holds onProgress by reference, so a sizer must not keep the handler after it returns.
    const auto adapter = [&onProgress](std::int64_t count) {
        if (onProgress) onProgress(scan::ScanProgress(std::max<std::int64_t>(count, 0), 0, 0, 0, false, false));
    };
    const auto summaries = sizer(paths, workerclient::cancellationProbe(cancellation), adapter);
    if (!summaries) return result;
    for (const auto& [path, summary] : *summaries) {
        // The minimum is taken while the value is still unsigned: a count of 2^63 becomes 2^63 -
        // 1, where a plain cast would make it negative.
        const auto bytes = static_cast<std::int64_t>(std::min<std::uint64_t>(summary.bytes, kSizingInt64Max));
        // One unreadable item is enough to make the summary incomplete, yet the bytes that were
        // counted are kept.
        result[path] = AllocatedSummary{bytes, !summary.truncated && summary.inaccessibleItemCount == 0, summary.walkedAs};
    }
    return result;
}

AllocatedSummary UninstallTargetSizing::allocatedSummary(std::string_view path) {
    const std::string target(path);
    // Two statuses are needed: the first describes the path itself, the second what it leads to. A
    // dangling link has only the first and ends as 0 bytes, incomplete, with no identity.
    const auto own = platform::lstatPath(target);
    const auto followed = platform::statFollowingLinks(target);
    if (!followed || !own) return {0, false};
    const scan::WalkedIdentity walkedAs = scan::walkedIdentityOf(*own);
    // For a link to a file these are the blocks of the link, not of the file, matching the
    // identity recorded beside them.
    if (!followed->isDirectory()) return {std::max<std::int64_t>(own->allocatedBytes, 0), true, walkedAs};
    std::int64_t sum = 0;
    bool complete = true;
    bool overflow = false;
    // Keyed by device and inode, since inode numbers are unique only within one device. A
    // 4096-byte file with two names in the tree adds 4096 once.
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
    platform::TreeWalker::Options options;
    // Lets a link to a folder be measured by the folder's contents. The root check below is set
    // only for a real folder, because a link's own inode would not match the folder it opens.
    options.followRootLink = true;
    // The folder walked is the one whose status was read, or the walk fails.
    if (own->isDirectory()) options.expectedRoot = std::pair{own->device, own->inode};
    const auto walked = platform::TreeWalker::walk(
        target, options,
        [&](const platform::TreeWalker::Entry& entry) {
            if (entry.stat.isSymbolicLink()) return platform::TreeWalker::Visit::SkipDescendants;
            if (entry.stat.isDirectory()) {
                // A nested bundle is one object to the user: listed, not entered.
                return platform::isPackageName(entry.name) ? platform::TreeWalker::Visit::SkipDescendants
                                                           : platform::TreeWalker::Visit::Descend;
            }
            // Only regular files add bytes; folders, links and special files add none. For an
            // entry that is not a folder, Descend just means carry on.
            if (!entry.stat.isRegularFile()) return platform::TreeWalker::Visit::Descend;
            if (!seen.insert({entry.stat.device, entry.stat.inode}).second) return platform::TreeWalker::Visit::Descend;
            const std::int64_t bytes = entry.stat.allocatedBytes;
            if (bytes < 0) return platform::TreeWalker::Visit::Descend;
            // Tested before adding, as signed overflow is undefined. With the sum 10 below the
            // maximum, an 11-byte entry stops the walk and the sum stays as it was, marked
            // incomplete.
            if (sum > kSizingInt64Max - bytes) {
                overflow = true;
                return platform::TreeWalker::Visit::Stop;
            }
            sum += bytes;
            return platform::TreeWalker::Visit::Descend;
        },
        [&](const platform::TreeWalker::Failure&) { complete = false; });
    // A walk that fails as a whole discards the partial sum and the identity, whereas a failure on
    // a single entry only clears completeness.
    if (!walked) return {0, false};
    return {sum, complete && !overflow, walkedAs};
}

scan::ScanItem UninstallTargetSizing::scanItem(std::string_view path, const AllocatedSummary& measured,
                                               std::optional<scan::ScanItemKind> kind, scan::DeletionRationale rationale,
                                               scan::WalkStart walkStart) {
    const std::string standardized = standardizedAppPath(path);
    const std::int64_t bytes = measured.bytes;
    const bool isComplete = measured.isComplete;
    const auto disposition = scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash, rationale);
    auto inspected = scan::ScanItemInspector::inspect(standardized, std::nullopt, scan::ScanItemSource::uninstall(), kind,
                                                      disposition, scan::DeletionRisk::Review);
    // Done before either return below, so both kinds of item carry the measured object's identity
    // or none.
    if (inspected.ok()) inspected = measuredIdentity(inspected.value(), measured, walkStart);
    const auto followed = platform::statFollowingLinks(standardized);
    // Files, and links to files, leave here with the inspection's own sizes; `measured` affects
    // only their identity. Links to folders and dangling links go on.
    if (followed && !followed->isDirectory() && inspected.ok()) return inspected.value();

    scan::ScanItemFields fields;
    fields.id = scan::ScanItemID::deterministic("uninstall", standardized);
    fields.path = standardized;
    if (inspected.ok()) {
        fields.fileIdentity = inspected->fileIdentity();
        fields.objectIdentity = inspected->objectIdentity();
    }
    if (bytes >= 0) fields.allocatedBytes = scan::ByteMeasurement::estimated(bytes);
    // An incomplete measurement of 8192 bytes gives an estimated allocated size but no reclaimable
    // one, which is the state hasPartialCapacityEvidence looks for.
    if (isComplete && bytes >= 0) fields.reclaimableBytes = scan::ReclaimableBytes::upperBound(bytes);
    fields.kind = inspected.ok() ? inspected->kind() : kind.value_or(scan::ScanItemKind::Other);
    // Reached by a link to a folder or a dangling link: the allowed disposition built above is
    // replaced by a blocked one.
    if (fields.kind == scan::ScanItemKind::SymbolicLink) {
        fields.deletionDisposition = scan::DeletionDisposition::blocked(scan::NonDeletableRationale::SymbolicLink);
        fields.risk = scan::DeletionRisk::Protected;
    } else {
        fields.deletionDisposition = disposition;
        fields.risk = scan::DeletionRisk::Review;
    }
    fields.source = scan::ScanItemSource::uninstall();
    return scan::ScanItem(std::move(fields));
}

}  // namespace sorvi::apppreviews
