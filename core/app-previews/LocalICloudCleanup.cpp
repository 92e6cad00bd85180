/*
 * Lists the files of a folder in iCloud Drive as cleanup entries and decides which chosen paths
 * may be moved to the Trash. The summary walks the folder, measures each accepted file and sorts
 * the entries by size. The partition judges the chosen paths afresh and does not rely on an
 * earlier summary, so it holds even if the disk changed in between. Both compare paths with links
 * resolved, so that a link cannot make an outside file look like one in the folder. Nothing here
 * moves or deletes a file, and no state is kept between calls.
 */
#include "core/app-previews/LocalICloudCleanup.h"

#include <algorithm>
#include <cerrno>

#include "core/app-previews/ICloudDownloadStates.h"
#include "core/cleanup/CleanupPlanPolicy.h"
#include "core/cleanup/CleanupProtectionList.h"
#include "core/previews/CategoryNameOrder.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "core/scan-model/ScanItemInspector.h"
#include "core/scan-model/ScanProgress.h"
#include "platform/FileInspector.h"
#include "platform/HomeLayout.h"
#include "platform/PackageNames.h"
#include "platform/Paths.h"
#include "platform/SafeFs.h"
#include "platform/TreeWalker.h"

namespace sorvi::apppreviews {

namespace {

constexpr std::string_view kICloudDriveSource = "iCloud Drive";
// Progress is reported once per this many visited elements, folders included; a walk with fewer
// reports none from here.
constexpr std::int64_t kICloudProgressStride = 256;

// Standardizes first, then follows links. An empty result means there is no usable path, and the
// callers treat it as a refusal or skip that place.
std::string iCloudResolved(std::string_view path) {
    const std::string standard = platform::standardizePath(path);
    return standard.empty() ? std::string() : platform::SafeFs::resolvedPath(standard);
}

// Groups a file by the first folder below the root. With root "/d", the file "/d/Work/2024/a.txt"
// gets "iCloud Drive/Work", and "/d/a.txt" gets plain "iCloud Drive".
std::string iCloudEntrySource(const std::string& path, const std::string& root) {
    const std::string parent = platform::parentPath(path);
    if (parent == root || !platform::isStrictlyWithin(parent, root)) return std::string(kICloudDriveSource);
    // The root "/" already ends in its separator, so one byte is cut; any other root needs its
    // length plus the slash.
    const std::string_view below = std::string_view(parent).substr(root == "/" ? 1 : root.size() + 1);
    return std::string(kICloudDriveSource) + "/" + std::string(below.substr(0, below.find('/')));
}

// Adds seconds and nanoseconds before converting to the clock's own unit, which may be coarser and
// then drops the remainder.
std::chrono::system_clock::time_point iCloudModifiedAt(const std::timespec& modified) {
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(modified.tv_sec) + std::chrono::nanoseconds(modified.tv_nsec)));
}

previews::CategoryCleanupEntry iCloudEntry(const std::string& path, const std::string& root,
                                           const platform::TreeEntryStat& stat, const ICloudDownloadStates& states,
                                           const platform::FileInspector& files) {
    // Negative sizes are raised to zero, so they cannot reduce a total.
    const std::int64_t logical = std::max<std::int64_t>(stat.logicalBytes, 0);
    const std::optional<std::int64_t> local = std::max<std::int64_t>(stat.allocatedBytes, 0);
    const ICloudItemState state = states.state(path);
    // A file counts as downloaded when it is not an iCloud item, when its status is current, or
    // when it occupies any disk space. An iCloud item with 5,000,000 logical and 0 allocated bytes
    // whose status is not current becomes a placeholder.
    const bool downloaded = !state.isUbiquitous || state.downloadingStatus == ICloudDownloadingStatus::Current ||
                            (local && *local > 0);
    const auto disposition =
        scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash, scan::DeletionRationale::CloudUserSelected);
    // The inspection may yield nothing. The entry is still made, but without file identity,
    // recorded object or link count.
    const auto inspected = scan::ScanItemInspector::inspect(files, path, std::nullopt, scan::ScanItemSource::iCloudCleanup(),
                                                            std::nullopt, disposition, scan::DeletionRisk::Review);
    std::optional<scan::FileIdentity> identity;
    std::optional<scan::ObjectIdentity> recorded;
    std::optional<std::uint64_t> links;
    if (inspected) {
        identity = inspected->fileIdentity();
        recorded = inspected->objectIdentity();
        links = inspected->hardLinkCount();
    }
    scan::ReclaimableBytes reclaimable = scan::ReclaimableBytes::unavailable();
    if (local) {
        // With two or more hard links, removing one name leaves the data in place for the others,
        // so the space is marked as shared. For 8192 allocated bytes, a link count of 2 gives
        // shared space, while 1 or an unknown count gives an upper bound of 8192.
        reclaimable = links && *links >= 2
                          ? scan::ReclaimableBytes::shared(*local, scan::SharedAllocationReason::hardLinks(*links))
                          : scan::ReclaimableBytes::upperBound(*local);
    }
    scan::ScanItem item({
        .id = scan::ScanItemID::deterministic(scan::ScanItemSource::iCloudCleanup().stableID, path),
        .path = path,
        .fileIdentity = identity,
        .hardLinkCount = links,
        .logicalBytes = scan::ByteMeasurement::exact(logical),
        .allocatedBytes = local ? scan::ByteMeasurement::exact(*local) : scan::ByteMeasurement::unavailable(),
        .reclaimableBytes = reclaimable,
        .deletionDisposition = disposition,
        .risk = scan::DeletionRisk::Review,
        .source = scan::ScanItemSource::iCloudCleanup(),
        .kind = downloaded ? scan::ScanItemKind::File : scan::ScanItemKind::ICloudPlaceholder,
        .objectIdentity = recorded,
    });
    // The entry does not carry the scan item itself but the accounting object derived from it,
    // which is why the item is built in full first.
    std::vector<previews::CategoryAccountingObject> objects{previews::CategoryAccountingObject::fromScanItem(item)};
    return previews::CategoryCleanupEntry::make(platform::lastComponent(path), path, iCloudEntrySource(path, root), logical,
                                                iCloudModifiedAt(stat.modified), false, local, downloaded, identity,
                                                std::move(objects));
}

// A chosen entry that lies in the folder (its own folder resolved) and is itself a symbolic link,
// whatever it leads to: inside the folder, outside it or nowhere.
bool iCloudLinkInFolder(std::string_view path, std::string_view authorizedRoot) {
    const std::string root = iCloudResolved(authorizedRoot);
    const std::string standard = platform::standardizePath(path);
    if (root.empty() || standard.empty()) return false;
    // Resolving the whole path would replace the link by its target, and the status check below
    // could no longer see a link.
    const std::string entry = cleanup::resolvedEntryPath(standard);
    if (!platform::isStrictlyWithin(entry, root)) return false;
    const auto status = platform::lstatPath(entry);
    return status && status->isSymbolicLink();
}

}  // namespace

// Takes the layout's first place without checking that it exists; the summary does that for
// whatever root it is given.
std::optional<std::string> LocalICloudCleanup::defaultRoot(const platform::HomeLayout& layout) {
    auto places = layout.locate("Library/Mobile Documents/com~apple~CloudDocs");
    if (places.empty()) return std::nullopt;
    return std::move(places.front());
}

// Both sides are resolved before they are compared, so a path reaching the drive through a link is
// recognized too. A path that cannot be resolved is not in the drive.
bool LocalICloudCleanup::isICloudDriveLocation(std::string_view path, const platform::HomeLayout& layout) {
    const std::string resolved = iCloudResolved(path);
    if (resolved.empty()) return false;
    for (const auto& drive : layout.locate("Library/Mobile Documents/com~apple~CloudDocs")) {
        const std::string place = iCloudResolved(drive);
        if (!place.empty() && platform::isWithin(resolved, place)) return true;
    }
    for (const auto& storage : layout.locate("Library/CloudStorage")) {
        const std::string place = iCloudResolved(storage);
        if (place.empty()) continue;
        // A prefix of the folder name, deliberately without a closing slash: "iCloudDrive" and
        // "iCloudDrive/Docs" below the storage folder match, while a folder named just "iCloud" is
        // too short.
        const std::string providers = place + "/iCloud";
        if (resolved.size() > providers.size() && resolved.compare(0, providers.size(), providers) == 0) return true;
    }
    return false;
}

// Judges the resolved target, so a link that leads out of the folder is refused. The folder itself
// is refused as well, because the path must lie strictly inside it. A link leading to a file
// inside passes, so callers that must refuse links have to test for them separately.
bool LocalICloudCleanup::isTrashAllowed(std::string_view path, std::string_view authorizedRoot) {
    const std::string root = iCloudResolved(authorizedRoot);
    const std::string resolved = iCloudResolved(path);
    if (root.empty() || resolved.empty() || !platform::isStrictlyWithin(resolved, root)) return false;
    const auto status = platform::lstatPath(resolved);
    return !status || !status->isSymbolicLink();
}

ICloudCleanupReport LocalICloudCleanup::summary(std::string_view authorizedRoot, const ICloudScanOptions& options) {
    const std::string root = iCloudResolved(authorizedRoot);
    // Falls back to the text as given, so that the report of a failed scan still names a folder.
    const std::string shownRoot = root.empty() ? std::string(authorizedRoot) : root;
    // An unusable root gives a report without entries and with one inaccessible place, which sets
    // it apart from an empty folder.
    if (root.empty() || !platform::pathExistsFollowingLinks(root) || !platform::isReadable(root)) {
        return ICloudCleanupReport::fromAllEntries(shownRoot, {}, 1);
    }
    // Declared outside the choice below because the reference may bind to it and is used
    // throughout the walk.
    const LocalFileDownloadStates localStates;
    const ICloudDownloadStates& states = options.downloadStates ? *options.downloadStates : localStates;
    const platform::FileInspector& files = options.files ? *options.files : platform::systemFileInspector();

    std::vector<previews::CategoryCleanupEntry> entries;
    std::int64_t inaccessible = 0;
    std::int64_t scanned = 0;
    std::int64_t discoveredBytes = 0;
    platform::TreeWalker::Options walk;
    walk.skipHidden = true;
    const auto visit = [&](const platform::TreeWalker::Entry& element) {
        // A stopped scan counts one inaccessible place, so its report never looks like a complete
        // one.
        if (options.cancellation && options.cancellation->isCancelled()) {
            inaccessible += 1;
            return platform::TreeWalker::Visit::Stop;
        }
        scanned += 1;
        if (options.onProgress && scanned % kICloudProgressStride == 0) {
            options.onProgress(scan::ScanProgress(scanned, static_cast<std::int64_t>(entries.size()), 0, discoveredBytes,
                                                  false, false));
        }
        // Folders never become entries. A package is passed over with its contents, so that no
        // single file inside it is offered for removal.
        if (element.stat.isDirectory()) {
            return platform::isPackageName(element.name) ? platform::TreeWalker::Visit::SkipDescendants
                                                          : platform::TreeWalker::Visit::Descend;
        }
        std::string path = element.path;
        platform::TreeEntryStat stat = element.stat;
        // A link that leads nowhere is left out without counting as inaccessible.
        if (stat.isSymbolicLink()) {
            // Listed under its target when that is a file inside the root.
            if (!platform::pathExistsFollowingLinks(path)) return platform::TreeWalker::Visit::Descend;
            // From here on path and status are those of the target, so the entry names a real file
            // and is not refused as a link when it is chosen later.
            path = platform::SafeFs::resolvedPath(path);
            auto target = platform::lstatPath(path);
            // The target existed a moment ago but can no longer be examined, so it counts as
            // inaccessible.
            if (!target) {
                inaccessible += 1;
                return platform::TreeWalker::Visit::Descend;
            }
            stat = *target;
            // Drops links to folders and other non-files, and links whose target lies outside the
            // root.
            if (!stat.isRegularFile() || !isTrashAllowed(path, root)) return platform::TreeWalker::Visit::Descend;
        } else if (!stat.isRegularFile()) {
            return platform::TreeWalker::Visit::Descend;
        }
        entries.push_back(iCloudEntry(path, root, stat, states, files));
        // Uses the size stored in the entry, so the progress total agrees with the entries; the
        // report does not use this sum.
        discoveredBytes += entries.back().byteCount;
        return platform::TreeWalker::Visit::Descend;
    };
    const auto walked =
        platform::TreeWalker::walk(root, walk, visit, [&](const platform::TreeWalker::Failure&) { inaccessible += 1; });
    // When the walk as a whole fails, entries gathered so far are dropped and the count is set to
    // one.
    if (!walked) return ICloudCleanupReport::fromAllEntries(root, {}, 1);

    // Largest first, then by name; the stable sort keeps the walk's order for files equal in both.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (a.byteCount != b.byteCount) return a.byteCount > b.byteCount;
        return previews::compareNamesCaseInsensitive(a.name(), b.name()) < 0;
    });
    return ICloudCleanupReport::fromAllEntries(root, std::move(entries), inaccessible);
}

// Puts each path, as it was given and in its original order, into exactly one of the two lists.
// The first test that fails supplies the reason, so the order of the tests decides what the user
// is told.
ICloudTrashPartition LocalICloudCleanup::partitionForTrash(const std::vector<std::string>& paths,
                                                           std::string_view authorizedRoot,
                                                           const cleanup::CleanupProtectionList& protection,
                                                           const platform::HomeLayout& layout) {
    ICloudTrashPartition partition;
    const auto skip = [&](const std::string& path, std::string_view reason) {
        partition.skipped.push_back({path, cleanup::CleanupItemResult::Skipped, std::string(reason)});
    };
    // The folder itself must lie in iCloud Drive; otherwise all paths are refused before any of
    // them is looked at.
    if (!isICloudDriveLocation(authorizedRoot, layout)) {
        for (const auto& path : paths) skip(path, outsideScopeReason);
        return partition;
    }
    const cleanup::CleanupProtectionList narrowed = protection.within(authorizedRoot);
    // The link test must come before isTrashAllowed, which follows links: a link to another file
    // in the same folder would pass there and land in the allowed list.
    for (const auto& path : paths) {
        // A link is told as a link before its target's place is looked at, as on every road.
        if (iCloudLinkInFolder(path, authorizedRoot)) {
            skip(path, symbolicLinkReason);
        } else if (!isTrashAllowed(path, authorizedRoot)) {
            skip(path, outsideScopeReason);
        } else if (protection.isUnreadable()) {
            // Without a readable protection list nobody can tell what is protected, so paths that
            // passed the earlier tests are refused too.
            skip(path, cleanup::CleanupProtectionList::unreadableReason);
        } else if (narrowed.blocksRemoval(path)) {
            skip(path, cleanup::CleanupProtectionList::protectedReason);
        } else {
            partition.allowed.push_back(path);
        }
    }
    return partition;
}

}  // namespace sorvi::apppreviews
