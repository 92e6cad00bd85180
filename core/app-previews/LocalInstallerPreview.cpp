/*
 * Finds installer files and archives in a fixed list of folders and turns them into a report of
 * entries that can go to the Trash. One table of locations feeds the location listings and both
 * ways of scanning. A scan asks the worker first when that is preferred, and falls back to a walk
 * in this process when no usable answer comes. Both ways inspect the files through the same
 * helper, which ties an entry to the file the walk measured, so the walk's start time must be
 * taken before the walk begins. The finished report then passes through a check that blocks
 * entries the Trash would refuse.
 */
#include "core/app-previews/LocalInstallerPreview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "core/cleanup/RemovalPreCheck.h"
#include "core/scan-model/ScanItemInspector.h"
#include "core/scan-model/ScanItemSinceWalk.h"
#include "core/worker-client/NativeWorkerClient.h"
#include "core/worker-client/NativeWorkerSnapshotBridge.h"
#include "core/worker-client/WorkerPayloads.h"
#include "platform/ArchiveListing.h"
#include "platform/FileInspector.h"
#include "platform/InstallerArchive.h"
#include "platform/PackageNames.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/TextFields.h"
#include "platform/TreeWalker.h"

namespace sorvi::apppreviews {

namespace {

using InstallerClock = std::chrono::steady_clock;

// Keeps the label in both languages, so that a caller can either pick one now or pass both on.
struct InstallerLocationRow {
    std::string path;
    scan::LocalizedText label;
};

// Gives an empty string when the environment names no user folders. Callers therefore test their
// own home for emptiness before comparing, or two unknown homes would count as the same user.
std::string installerCurrentHome(const InstallerScanRequest& request) {
    if (request.currentUserHome) return platform::standardizePath(*request.currentUserHome);
    const auto folders = platform::UserFolders::fromEnvironment(platform::processEnvironment());
    return folders ? folders->home : std::string();
}

// A layout in the request wins. Next comes this machine's own layout, which fits the logged-in
// user's home and no other, since it is read from this process's environment. Any other home, or a
// machine without a layout, gets the default folders built below it.
platform::HomeLayout installerHomeLayout(const InstallerScanRequest& request, const std::string& home) {
    if (request.layout) return *request.layout;
    if (!home.empty() && home == installerCurrentHome(request)) {
        if (auto mine = platform::HomeLayout::forThisMachine(platform::processEnvironment())) return *mine;
    }
    // For a home of "/home/ann" this gives "/home/ann/.local/share", "/home/ann/.cache" and
    // "/home/ann/.config". The environment is left out on purpose here, because its folders belong
    // to the user running the process.
    platform::UserFolders folders;
    folders.home = home;
    folders.dataHome = platform::appendComponent(platform::appendComponent(home, ".local"), "share");
    folders.cacheHome = platform::appendComponent(home, ".cache");
    folders.configHome = platform::appendComponent(home, ".config");
    return platform::HomeLayout::linuxDesktop(folders, "");
}

// Where each searched place is on this machine: the designed home locations through the home
// layout (a location this platform does not keep is left out, one it keeps in two folders is
// searched in both), the shared root as given and, for the logged-in user's own home only,
// the system-wide folders.
std::vector<InstallerLocationRow> installerLocationRows(const InstallerScanRequest& request) {
    // Standardized before use because the home is compared as plain text with the logged-in user's
    // home further down.
    const std::string home = platform::standardizePath(request.home);
    const std::string shared = platform::standardizePath(request.sharedRoot);
    const platform::HomeLayout layout = installerHomeLayout(request, home);
    // A row uses either the designed place or the absolute path; the empty one tells the loop
    // which kind it is.
    struct DesignedRow {
        std::string_view designed;  // home-relative; empty for the shared rows
        std::string absolute;
        scan::LocalizedText label;
    };
    // The order decides labels, because the in-process scan keeps the first entry of a path. With
    // a depth of 2, "Downloads/Telegram Desktop/x.dmg" is already found from "Downloads" and keeps
    // that label, while the later Telegram row still adds files one folder deeper, which lie at
    // level 3 of "Downloads".
    const std::vector<DesignedRow> table = {
        {"Downloads", {}, {"下载", "Downloads"}},
        {"Desktop", {}, {"桌面", "Desktop"}},
        {"Documents", {}, {"文档", "Documents"}},
        {"Public", {}, {"公共", "Public"}},
        {"Library/Downloads", {}, {"资源库", "Library"}},
        {{}, shared, {"共享", "Shared"}},
        {{}, platform::appendComponent(shared, "Downloads"), {"共享", "Shared"}},
        {"Library/Caches/Homebrew", {}, {"Homebrew", "Homebrew"}},
        {"Library/Mobile Documents/com~apple~CloudDocs/Downloads", {}, {"iCloud", "iCloud"}},
        {"Library/Containers/com.apple.mail/Data/Library/Mail Downloads", {}, {"邮件", "Mail"}},
        {"Library/Application Support/Telegram Desktop", {}, {"Telegram", "Telegram"}},
        {"Downloads/Telegram Desktop", {}, {"Telegram", "Telegram"}},
    };
    std::vector<InstallerLocationRow> rows;
    for (const auto& row : table) {
        // Shared rows bypass the home layout, and one whose path came out empty is dropped rather
        // than searched.
        if (row.designed.empty()) {
            if (!row.absolute.empty()) rows.push_back({row.absolute, row.label});
            continue;
        }
        // The label is copied, not moved, since one designed place may yield several folders.
        for (auto& place : layout.locate(row.designed)) rows.push_back({std::move(place), row.label});
    }
    // Depends on the home alone, so a layout given in the request does not switch these folders
    // off.
    if (!home.empty() && home == installerCurrentHome(request)) {
        rows.push_back({"/Library/Updates", {"系统更新", "System Updates"}});
        rows.push_back({"/opt/homebrew/Caskroom", {"Homebrew Cask", "Homebrew Cask"}});
        rows.push_back({"/usr/local/Caskroom", {"Homebrew Cask", "Homebrew Cask"}});
    }
    return rows;
}

// The label is now a single string in the current language; it becomes the source of the entries
// and is what displayName compares.
struct ResolvedInstallerLocation {
    std::string path;
    std::string source;
};

std::vector<ResolvedInstallerLocation> resolvedInstallerLocations(const InstallerScanRequest& request) {
    std::vector<ResolvedInstallerLocation> out;
    for (auto& row : installerLocationRows(request)) {
        out.push_back({std::move(row.path), scan::AppLocalization::currentText(row.label.zh, row.label.en)});
    }
    return out;
}

// Gives the lower-cased text after the last dot, or nothing when there is no usable extension:
// "Tool.DMG" gives "dmg", while ".zip" (the dot comes first) and "Tool." (nothing follows the dot)
// give an empty string.
std::string installerExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
    return platform::asciiLowercased(name.substr(dot + 1));
}

// Stands in for a file that could not be inspected, so that it is still listed. It is marked for
// review instead of safe and has no measured size or identity. The id is derived from the source
// and path, so the same file gets the same id in the next scan.
scan::ScanItem installerPlaceholderItem(const std::string& path) {
    return scan::ScanItem({
        .id = scan::ScanItemID::deterministic(scan::ScanItemSource::installerCleanup().stableID, path),
        .path = path,
        .deletionDisposition = scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash,
                                                                  scan::DeletionRationale::InstallerArtifact),
        .risk = scan::DeletionRisk::Review,
        .source = scan::ScanItemSource::installerCleanup(),
        .kind = scan::ScanItemKind::File,
    });
}

// The item of an installer file a walk that began at `walkStart` listed: as inspected now, with
// the identity of the file the walk measured only.
platform::Result<scan::ScanItem, scan::ScanItemInspectionError> inspectInstaller(const platform::FileInspector& files,
                                                                                 const std::string& path,
                                                                                 scan::WalkStart walkStart,
                                                                                 const scan::WalkedObject& walked) {
    auto inspected = scan::ScanItemInspector::inspect(
        files, path, std::nullopt, scan::ScanItemSource::installerCleanup(), std::nullopt,
        scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash, scan::DeletionRationale::InstallerArtifact),
        scan::DeletionRisk::Safe);
    // The error goes back to the caller, which lists the file with a placeholder item instead.
    if (!inspected) return inspected;
    return scan::withIdentitySinceWalk(inspected.value(), walkStart, walked);
}

// A file the walk listed, as its status read it.
struct InstallerCandidate {
    std::string path;
    scan::WalkedObject walked;
};

// The count covers failures of the walk and a walk cut short by the time limit; the caller adds it
// to the report's total.
struct InstallerCandidates {
    std::vector<InstallerCandidate> files;
    std::int64_t inaccessible = 0;
};

// The end of the in-process road's time, read from the request's clock.
struct InstallerDeadline {
    // The deadline and later checks must read the same clock, otherwise a clock supplied by the
    // request would be compared with a time it never produced.
    std::function<InstallerClock::time_point()> clock;
    InstallerClock::time_point at;

    // Reaching the exact moment counts as passed, so a limit of 0 seconds is over at the first
    // check.
    [[nodiscard]] bool passed() const { return clock() >= at; }
};

// Collects files by type and extension and opens none of them; judging zip archives and inspecting
// files is left to the caller. Files found before the time ran out are still returned.
InstallerCandidates installerCandidateFiles(const std::string& location, int maxDepth,
                                            const InstallerDeadline& deadline) {
    InstallerCandidates found;
    if (deadline.passed()) {
        found.inaccessible = 1;
        return found;
    }
    const auto& extensions = LocalInstallerPreview::scannedFileExtensions();
    platform::TreeWalker::Options options;
    options.skipHidden = true;
    // The location itself may be a link, such as a Downloads folder kept on another disk, and is
    // still searched.
    options.followRootLink = true;
    const auto visit = [&](const platform::TreeWalker::Entry& entry) {
        // Checked per entry, so that one huge folder cannot outlast the limit by much. The count
        // marks the location as incompletely searched.
        if (deadline.passed()) {
            found.inaccessible += 1;
            return platform::TreeWalker::Visit::Stop;
        }
        // Children of the location are at depth 1, so a maximum of 0 or less finds nothing.
        if (entry.depth > maxDepth) return platform::TreeWalker::Visit::SkipDescendants;
        if (entry.stat.isDirectory()) {
            // With a maximum of 2, a folder at depth 1 is entered and one at depth 2 is not, so
            // files are seen down to depth 2. Packages are left closed because files inside them
            // are parts of an application or installer, not downloads of their own.
            const bool enter = entry.depth < maxDepth && !platform::isPackageName(entry.name);
            return enter ? platform::TreeWalker::Visit::Descend : platform::TreeWalker::Visit::SkipDescendants;
        }
        // Links, sockets and other special files never become candidates.
        if (!entry.stat.isRegularFile()) return platform::TreeWalker::Visit::Descend;
        const std::string extension = installerExtension(entry.name);
        if (!extension.empty() && std::find(extensions.begin(), extensions.end(), extension) != extensions.end()) {
            // The identity is taken from the status read during the walk, so a later inspection
            // can tell whether the name still belongs to the same file.
            found.files.push_back({entry.path, scan::WalkedObject(scan::walkedIdentityOf(entry.stat),
                                                                  false, entry.stat.allocatedBytes)});
        }
        return platform::TreeWalker::Visit::Descend;
    };
    const auto status = platform::TreeWalker::walk(location, options, visit,
                                                   [&](const platform::TreeWalker::Failure&) { found.inaccessible += 1; });
    // A walk that fails as a whole adds one to the failures already counted below the location.
    if (!status) found.inaccessible += 1;
    return found;
}

void scanInstallerLocation(const ResolvedInstallerLocation& location, int maxDepth, const InstallerDeadline& deadline,
                           const platform::FileInspector& files, scan::WalkStart walkStart,
                           std::vector<InstallerPreviewEntry>& entries, std::int64_t& inaccessible) {
    // A missing folder is normal and adds nothing to the count. Testing this before the deadline
    // keeps it from being reported as incomplete when time has run out.
    if (!platform::pathExistsFollowingLinks(location.path)) return;
    if (deadline.passed()) {
        inaccessible += 1;
        return;
    }
    InstallerCandidates candidates = installerCandidateFiles(location.path, maxDepth, deadline);
    inaccessible += candidates.inaccessible;
    bool judgementCut = false;
    for (const auto& [path, walked] : candidates.files) {
        // Passing the whole path works because candidates have an extension in their name, so the
        // last dot of the path lies in its last component.
        if (installerExtension(path) == "zip") {
            // Reading inside archives is the one costly step after the walk: it stops at the
            // time limit too, and the location is then reported incomplete once.
            const bool byName = platform::isApplicationArchiveName(platform::lastComponent(path));
            if (!byName && deadline.passed()) {
                // However many archives are skipped, the location adds one here. The loop goes on,
                // because disk images, packages and archives recognised by name can still be
                // listed without reading contents.
                if (!judgementCut) inaccessible += 1;
                judgementCut = true;
                continue;
            }
            if (!LocalInstallerPreview::zipIsInstaller(path, files)) continue;
        }
        // Not bound by the deadline: a file the walk has already found is inspected and listed
        // even when time has run out since.
        const auto inspected = inspectInstaller(files, path, walkStart, walked);
        std::string name = LocalInstallerPreview::displayName(path, location.source);
        if (inspected) {
            // An unknown allocated size is shown as 0.
            const std::int64_t bytes = inspected->allocatedBytes().bytes().value_or(0);
            entries.push_back(
                InstallerPreviewEntry::make(platform::makeUuid(), std::move(name), path, location.source, bytes, *inspected));
        } else {
            // The failure is both counted and listed, so the user sees the file as well as the
            // sign that something could not be read.
            inaccessible += 1;
            entries.push_back(InstallerPreviewEntry::make(platform::makeUuid(), std::move(name), path, location.source, 0,
                                                          installerPlaceholderItem(path)));
        }
    }
}

// Turns the limit into a fixed moment. Negative values and NaN become 0, and large or infinite
// ones are capped at 1,000,000 seconds so the conversion to clock ticks cannot overflow: in
// nanoseconds that is 1e15, far below the 64-bit maximum of about 9.2e18. NaN needs its own test,
// because it is not less than 0 and std::min would hand it back.
InstallerDeadline installerDeadline(const InstallerScanRequest& request) {
    const double seconds = request.scanTimeLimit;
    const double limit = (std::isnan(seconds) || seconds < 0) ? 0.0 : std::min(seconds, 1.0e6);
    InstallerDeadline deadline;
    deadline.clock = request.clock ? request.clock : [] { return InstallerClock::now(); };
    deadline.at = deadline.clock() +
                  std::chrono::duration_cast<InstallerClock::duration>(std::chrono::duration<double>(limit));
    return deadline;
}

}  // namespace

// Entries must be lower case and without a dot, since they are compared with installerExtension's
// result. A new archive kind would be listed by extension alone, as "zip" is the one kind whose
// contents are judged.
const std::vector<std::string>& LocalInstallerPreview::scannedFileExtensions() {
    static const std::vector<std::string> kinds = {"dmg", "pkg",          "mpkg",         "iso",
                                                   "xip", "zip",          "appinstaller", "mobileconfig",
                                                   "deb", "rpm",          "appimage",     "flatpakref"};
    return kinds;
}

std::vector<InstallerScanLocation> LocalInstallerPreview::availableScanLocations(const InstallerScanRequest& request) {
    std::vector<InstallerScanLocation> out;
    for (auto& location : resolvedInstallerLocations(request)) {
        std::string display = platform::lastComponent(location.path);
        // A path without a last component, such as "/", is shown whole.
        if (display.empty()) display = location.path;
        // Must be asked before the path is moved into the result.
        const bool exists = platform::pathExistsFollowingLinks(location.path);
        out.push_back({std::move(location.path), std::move(display), std::move(location.source), exists});
    }
    return out;
}

// Leaves the label unresolved, unlike availableScanLocations, so the result stays valid after a
// change of language.
std::vector<InstallerScanPlace> LocalInstallerPreview::scanPlaces(const InstallerScanRequest& request) {
    std::vector<InstallerScanPlace> out;
    for (auto& row : installerLocationRows(request)) {
        const bool exists = platform::pathExistsFollowingLinks(row.path);
        out.push_back({std::move(row.path), std::move(row.label), exists});
    }
    return out;
}

InstallerPreviewReport LocalInstallerPreview::snapshot(const InstallerScanRequest& request) {
    return notOffering(found(request), request);
}

// Works on a copy of the entries and keeps the report's time and inaccessible count, so blocking
// an entry changes neither its place nor the totals of the scan.
InstallerPreviewReport LocalInstallerPreview::notOffering(const InstallerPreviewReport& report,
                                                          const InstallerScanRequest& request) {
    // The road the page moves them to the Trash by: the host's guarded road of the user's home.
    const cleanup::RemovalPreCheck check =
        request.trashPresence
            ? cleanup::RemovalPreCheck::forTrashRoad(request.home, request.removalPermission, request.trashPresence)
            : cleanup::RemovalPreCheck::forTrashRoad(request.home, request.removalPermission);
    std::vector<InstallerPreviewEntry> entries = report.entries();
    for (InstallerPreviewEntry& entry : entries) {
        // An entry that is already not allowed keeps the reason it has.
        if (entry.scanItem.deletionDisposition().kind() != scan::DeletionDisposition::Kind::Allowed) continue;
        if (auto refusal = check.refusal(entry.path, false)) {
            // The item is built from the refusal first, because the next line moves the refusal
            // away.
            entry.scanItem = refusal->applied(entry.scanItem);
            entry.refusal = std::move(refusal);
        }
    }
    return InstallerPreviewReport(std::move(entries), report.generatedAt(), report.inaccessibleItemCount());
}

// A worker run that yields no payload, or one that cannot be decoded, falls through to the
// in-process scan. The time limit starts there, so time spent on the worker is not taken from it.
InstallerPreviewReport LocalInstallerPreview::found(const InstallerScanRequest& request) {
    if (request.road == InstallerScanRoad::PreferWorker) {
        nlohmann::json scanPaths = nlohmann::json::array();
        for (const auto& location : resolvedInstallerLocations(request)) {
            // The label is sent along with the path, and the entries of the answer carry a source
            // of their own, which fromWorker uses unchanged.
            scanPaths.push_back({{"path", location.path}, {"source", location.source}});
        }
        const nlohmann::json operation = {{"kind", "installer"},
                                          {"scanPaths", std::move(scanPaths)},
                                          {"maxDepth", std::max(request.maxDepth, 0)}};
        // Taken before the worker starts. A later moment would let a file replaced during the
        // worker's walk pass for the one it measured.
        const scan::WalkStart walkStart = scan::WalkStart::now();
        const auto payload = workerclient::NativeWorkerSnapshotBridge::runOperation(
            operation, "installer", workerclient::currentEnvironment(),
            workerclient::cancellationProbe(request.cancellation), request.onProgress);
        if (payload) {
            const auto decoded = workerclient::decodeInstallerReport(*payload);
            if (decoded) {
                return fromWorker(*decoded, request.files ? *request.files : platform::systemFileInspector(), walkStart);
            }
        }
    }
    return inProcessSnapshot(request);
}

// Searches the locations in table order under one shared deadline, then removes duplicates that
// overlapping locations produce.
InstallerPreviewReport LocalInstallerPreview::inProcessSnapshot(const InstallerScanRequest& request) {
    // Also catches a worker run that was cancelled and gave no payload, so no second scan starts.
    // The count of 1 sets this empty report apart from a scan that found nothing. From here on the
    // time limit, not the token, ends the run.
    if (request.cancellation && request.cancellation->isCancelled()) {
        return InstallerPreviewReport({}, std::chrono::system_clock::now(), 1);
    }
    const platform::FileInspector& files = request.files ? *request.files : platform::systemFileInspector();
    const scan::WalkStart walkStart = scan::WalkStart::now();
    const InstallerDeadline deadline = installerDeadline(request);
    std::vector<InstallerPreviewEntry> entries;
    std::int64_t inaccessible = 0;
    for (const auto& location : resolvedInstallerLocations(request)) {
        // All locations not yet searched add one to the count together.
        if (deadline.passed()) {
            inaccessible += 1;
            break;
        }
        scanInstallerLocation(location, request.maxDepth, deadline, files, walkStart, entries, inaccessible);
    }
    // Paths are compared in standardized form, and the first entry wins, together with its label.
    std::set<std::string> seen;
    std::vector<InstallerPreviewEntry> kept;
    kept.reserve(entries.size());
    for (auto& entry : entries) {
        if (seen.insert(platform::standardizePath(entry.path)).second) kept.push_back(std::move(entry));
    }
    return InstallerPreviewReport(std::move(kept), std::chrono::system_clock::now(), inaccessible);
}

// A file that can no longer be inspected stays in the list with the worker's size and a
// placeholder item. The inaccessible count is the worker's own, or 0 when it sent none.
InstallerPreviewReport LocalInstallerPreview::fromWorker(const workerclient::NativeInstallerReport& native,
                                                         const platform::FileInspector& files, scan::WalkStart walkStart) {
    std::vector<InstallerPreviewEntry> entries;
    entries.reserve(native.entries.size());
    for (const auto& item : native.entries) {
        const auto inspected =
            inspectInstaller(files, item.path, walkStart, scan::WalkedObject(item.walkedAs, false, item.byteCount));
        // A negative size from the worker would distort totals, so it is shown as 0.
        const std::int64_t workerBytes = std::max<std::int64_t>(item.byteCount, 0);
        if (inspected) {
            const std::int64_t bytes = inspected->allocatedBytes().bytes().value_or(workerBytes);
            entries.push_back(InstallerPreviewEntry::make(platform::makeUuid(), item.name, item.path, item.source, bytes,
                                                          *inspected));
        } else {
            entries.push_back(InstallerPreviewEntry::make(platform::makeUuid(), item.name, item.path, item.source,
                                                          workerBytes, installerPlaceholderItem(item.path)));
        }
    }
    return InstallerPreviewReport(std::move(entries), std::chrono::system_clock::now(),
                                  native.inaccessibleItemCount.value_or(0));
}

// Runs the cheapest test first: the name, then the file status, then the contents. An unreadable
// status does not decide the matter; the archive is then tried, and one that cannot be opened is
// no installer.
bool LocalInstallerPreview::zipIsInstaller(const std::string& path, const platform::FileInspector& files) {
    if (platform::isApplicationArchiveName(platform::lastComponent(path))) return true;
    // Reading a dataless file would make the system download it, which a scan must not cause.
    if (const auto status = files.statNoFollow(path); status && status->dataless) return false;
    return archiveListsInstaller(path);
}

bool LocalInstallerPreview::archiveListsInstaller(const std::string& path) {
    auto fd = platform::openRegularFileForReading(path);
    if (!fd) return false;
    // A zip archive keeps its central directory at the end, so the tail is enough to see entry
    // names and a large archive need not be read whole.
    const auto tail = platform::readFileTail(fd->get(), platform::kInstallerArchiveTailBytes);
    return tail && platform::archiveTailListsInstaller(*tail);
}

std::string LocalInstallerPreview::displayName(std::string_view path, std::string_view source) {
    std::string name = platform::lastComponent(path);
    // The length test comes first because compare throws when its start lies beyond the end of the
    // name. The label "Homebrew" is the same in both languages, so the comparison holds whichever
    // one is in use.
    if (source != "Homebrew" || name.size() < 66 || name.compare(64, 2, "--") != 0) return name;
    const bool hex = std::all_of(name.begin(), name.begin() + 64,
                                 [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    // Skips 64 digits and two dashes: 64 digits followed by "--Tool.dmg" gives "Tool.dmg". An
    // upper-case digit or any other character among the first 64 leaves the name whole.
    return hex ? name.substr(66) : name;
}

// Sets three fields and leaves the rest at the request's defaults, so the current user, layout,
// file access and clock come from the running system.
InstallerPreviewReport InstallerPreviewService::snapshot(std::string home,
                                                         std::shared_ptr<const scan::ScanCancellationToken> cancellation,
                                                         std::function<void(std::int64_t)> onProgress) {
    InstallerScanRequest request;
    request.home = std::move(home);
    request.cancellation = std::move(cancellation);
    request.onProgress = std::move(onProgress);
    return LocalInstallerPreview::snapshot(request);
}

}  // namespace sorvi::apppreviews
