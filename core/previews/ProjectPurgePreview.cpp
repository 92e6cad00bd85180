/*
 * Finds the folders below a chosen root that a developer rule recognises, measures them and
 * returns them as a report. snapshot asks a worker first and walks the tree itself when the worker
 * gives nothing that decodes, while fastSnapshot then gives nothing. Entries from the worker are
 * filtered afterwards by applyingRuleGates; the in-process walk makes its checks in
 * InProcessWalk::examine, before measuring. Both ways note a WalkStart before they collect folders
 * and consult the same ProjectHomeFolders.
 */
#include "core/previews/ProjectPurgePreview.h"

#include <algorithm>
#include <unordered_set>

#include <sys/stat.h>

#include "core/previews/CategoryTreeWalker.h"
#include "core/previews/DeveloperCleanupRules.h"
#include "core/previews/ProjectCleanupService.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "core/scan-model/WalkStart.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"

namespace sorvi::previews {
namespace {

using Visit = CategoryTreeWalker::Visit;

// The final false is discoveryIsComplete, so this report differs from that of a finished search
// that found nothing.
PurgePreviewReport emptyReport(const std::string& rootPath) {
    return PurgePreviewReport::make(rootPath, {}, std::chrono::system_clock::now(), false);
}

// The device and inode of the folder at `path`, a final link not followed; nothing for anything
// but a real folder.
std::optional<scan::WalkedIdentity> realDirectory(const std::string& path) {
    const auto stat = platform::lstatPath(path);
    // A failed lstat, say for a folder that has vanished, gives the same nothing as a file or a
    // link.
    if (!stat.ok() || !stat.value().isDirectory()) return std::nullopt;
    return scan::walkedIdentityOf(stat.value());
}

bool isRealDirectory(const std::string& path) { return realDirectory(path).has_value(); }

// Built once, on first use. The pointers refer to the elements behind DeveloperCleanupRule::all(),
// which must therefore stay in place as long as the list is used.
const std::vector<const DeveloperCleanupRule*>& hiddenRules() {
    static const std::vector<const DeveloperCleanupRule*> rules = [] {
        std::vector<const DeveloperCleanupRule*> hidden;
        for (const DeveloperCleanupRule& rule : DeveloperCleanupRule::all()) {
            // The empty test has to come before front(), which is undefined on an empty string.
            // Requiring a directoryName here is what lets probeHidden dereference it unchecked.
            if (rule.directoryName && !rule.directoryName->empty() && rule.directoryName->front() == '.') {
                hidden.push_back(&rule);
            }
        }
        return hidden;
    }();
    return rules;
}

// Only a folder that a rule recognises by its own path, strictly inside the root, real (not a
// link, not a file), and allowed by the rule's markers passes: a worker entry that names a rule
// only through its target is not trusted.
bool passesPurgeRuleGates(const PurgePreviewEntry& entry, const std::string& root,
                          const ProjectHomeFolders& homeFolders) {
    if (root.empty() || !platform::isStrictlyWithin(entry.path, root)) return false;
    const DeveloperCleanupRule* rule = DeveloperCleanupRule::matching(entry.path);
    if (rule == nullptr || homeFolders.refuses(entry.path)) return false;
    if (rule->isGated() && !rule->allows(entry.path, root)) return false;
    // Tested when the entry is gated, after the worker has run, so a folder since deleted or
    // replaced by a link is dropped.
    return isRealDirectory(entry.path);
}

// Collects the entries of one walkInProcess call. The home folders are held by reference and must
// outlive the object. takeEntries moves the results out, so it belongs at the end of the walk.
class InProcessWalk {
public:
    InProcessWalk(std::string root, const ProjectHomeFolders& homeFolders, scan::WalkStart walkStart)
        : m_root(std::move(root)), m_homeFolders(homeFolders), m_walkStart(walkStart) {}

    // Reports the folder, read by the walk as `walkedAs`, when a rule recognises it and allows it here.
    bool examine(const std::string& path, scan::WalkedIdentity walkedAs) {
        const DeveloperCleanupRule* rule = DeveloperCleanupRule::matching(path);
        if (rule == nullptr) return false;
        if (m_homeFolders.refuses(path)) return false;
        if (rule->isGated() && !rule->allows(path, m_root)) return false;
        // Comes after the rule checks, so only accepted paths are remembered, and before
        // directorySummary, so a repeated path is not measured again. A repeat returns false, just
        // like a folder no rule knows.
        if (!m_reported.insert(path).second) return false;
        PurgeDirectorySummary summary = LocalPurgePreview::directorySummary(path, rule->risk);
        m_entries.push_back(PurgePreviewEntry::make(makePurgeEntryID(), rule->matchKey(), path, rule->matchKey(),
                                                    summary.bytes, summary.files, summary.directories,
                                                    std::move(summary.items), std::nullopt));
        // Uses the device and inode seen when the folder was found, before it was measured, and
        // the start of the whole walk rather than of this folder.
        m_entries.back().identity = purgeFolderIdentity(path, walkedAs, m_walkStart);
        return true;
    }

    // Hidden candidates are found by name, since the walk skips hidden entries.
    void probeHidden(const std::string& folder) {
        for (const DeveloperCleanupRule* rule : hiddenRules()) {
            const std::string child = platform::appendComponent(folder, *rule->directoryName);
            if (child.empty()) continue;
            // The result of examine can be ignored: walkInProcess sets skipHidden, so there is no
            // later descent into this child to prevent.
            if (const auto walkedAs = realDirectory(child)) examine(child, *walkedAs);
        }
    }

    std::vector<PurgePreviewEntry> takeEntries() { return std::move(m_entries); }

private:
    std::string m_root;
    const ProjectHomeFolders& m_homeFolders;
    std::unordered_set<std::string> m_reported;
    std::vector<PurgePreviewEntry> m_entries;
    scan::WalkStart m_walkStart;
};

// The identity of the folder at `path`, links followed.
std::optional<std::pair<std::uint64_t, std::uint64_t>> folderIdentity(const std::string& path) {
    // stat, unlike the lstat behind realDirectory, describes the target of a link, so a linked
    // spelling of a home folder gives the same pair as the folder itself.
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
    // Inode numbers repeat across file systems, so only the pair with the device identifies a
    // folder.
    return std::pair<std::uint64_t, std::uint64_t>{status.st_dev, status.st_ino};
}

}  // namespace

// The two lists are not parallel: a folder that does not exist adds its path but no identity, so
// m_identities can be shorter than m_paths and must not be indexed with it.
ProjectHomeFolders::ProjectHomeFolders(const platform::HomeLayout& layout) {
    const auto add = [this](const std::string& folder) {
        const std::string path = platform::standardizePath(folder);
        // Folders of a layout may coincide, for example a user folder set to the home itself. The
        // first occurrence keeps its place and later ones are dropped.
        if (path.empty() || std::find(m_paths.begin(), m_paths.end(), path) != m_paths.end()) return;
        m_paths.push_back(path);
        if (auto identity = folderIdentity(path)) m_identities.push_back(*identity);
    };
    if (layout.home().empty()) return;
    add(layout.home());
    for (const std::string& base : layout.baseFolders()) add(base);
    for (const std::string& folder : layout.userFolders()) add(folder);
}

// As a default argument in the header this runs again for each call that leaves homeFolders out,
// with a stat for each distinct folder. A caller making several calls can pass one object instead.
ProjectHomeFolders ProjectHomeFolders::ofThisMachine() {
    auto layout = platform::HomeLayout::forThisMachine(platform::processEnvironment());
    return layout ? ProjectHomeFolders(layout.value()) : ProjectHomeFolders();
}

// Compares paths first, so a stat is needed only for a path not listed. If /data/h links to the
// home /home/u, the path is not found, but its device and inode match and the answer is true. A
// path that does not exist can match by spelling alone.
bool ProjectHomeFolders::contains(std::string_view path) const {
    const std::string standard = platform::standardizePath(path);
    if (standard.empty() || m_paths.empty()) return false;
    if (std::find(m_paths.begin(), m_paths.end(), standard) != m_paths.end()) return true;
    const auto identity = folderIdentity(standard);
    return identity && std::find(m_identities.begin(), m_identities.end(), *identity) != m_identities.end();
}

// Looks one level up and no further. With the home /home/u, /home/u/node_modules is refused
// because its parent is the home, while /home/u/app/node_modules passes as long as neither it nor
// /home/u/app is a listed folder.
bool ProjectHomeFolders::refuses(std::string_view candidate) const {
    return contains(candidate) || contains(platform::parentPath(candidate));
}

PurgeWorkerPayload::PurgeWorkerPayload(std::optional<std::string> text) : m_text(std::move(text)) {}

PurgeWorkerPayload::PurgeWorkerPayload(platform::Result<workerclient::NativePurgeReport> decoded)
    : m_decoded(std::move(decoded)) {}

// Callable on an rvalue only, since a decoded payload is moved out; call it once. A payload built
// from a failed Result still counts as has_value, so callers must test ok() on what they get here
// as well.
platform::Result<workerclient::NativePurgeReport> PurgeWorkerPayload::decode() && {
    if (m_decoded) return std::move(*m_decoded);
    if (m_text) return workerclient::decodePurgeReport(*m_text);
    return platform::Error::make("decode", "no purge payload");
}

std::optional<PurgePreviewReport> LocalPurgePreview::cachedSnapshot(const std::string&, int) { return std::nullopt; }

std::optional<PurgePreviewReport> LocalPurgePreview::fastSnapshot(const std::string& rootPath, int maxDepth,
                                                                  const scan::ScanCancellationToken* cancellation,
                                                                  const ProgressCallback& onProgress,
                                                                  const PurgeWorkerRun& worker,
                                                                  const ProjectHomeFolders& homeFolders) {
    if (!worker) return std::nullopt;
    const scan::WalkStart walkStart = scan::WalkStart::now();
    PurgeWorkerPayload payload = worker(rootPath, maxDepth, true, cancellation, onProgress);
    if (!payload) return std::nullopt;
    auto native = std::move(payload).decode();
    if (!native.ok()) return std::nullopt;
    // The false leaves out the object evidence that snapshot asks for with true. The temporary
    // report selects the moving overload of applyingRuleGates.
    return applyingRuleGates(convertNativePurgeReport(std::move(native).value(), false, walkStart), homeFolders);
}

PurgePreviewReport LocalPurgePreview::snapshot(const std::string& rootPath, int maxDepth,
                                               const scan::ScanCancellationToken* cancellation,
                                               const ProgressCallback& onProgress, const PurgeWorkerRun& worker,
                                               const ProjectHomeFolders& homeFolders) {
    if (worker) {
        // Before the worker reads anything: the folders it reports are held to it.
        const scan::WalkStart walkStart = scan::WalkStart::now();
        // A missing payload or one that does not decode falls through to the in-process walk. A
        // decoded report without entries is an answer too and does not start that walk.
        if (PurgeWorkerPayload payload = worker(rootPath, maxDepth, false, cancellation, onProgress)) {
            auto native = std::move(payload).decode();
            if (native.ok()) {
                return applyingRuleGates(convertNativePurgeReport(std::move(native).value(), true, walkStart),
                                         homeFolders);
            }
        }
    }
    // The walk takes no progress callback, so onProgress is passed to the worker alone.
    return walkInProcess(rootPath, maxDepth, cancellation, homeFolders);
}

PurgePreviewReport LocalPurgePreview::walkInProcess(const std::string& rootPath, int maxDepth,
                                                    const scan::ScanCancellationToken* cancellation,
                                                    const ProjectHomeFolders& homeFolders) {
    if (cancellation != nullptr && cancellation->isCancelled()) return emptyReport(rootPath);
    // The walk uses the standardised root, but the report keeps rootPath as the caller spelled it.
    // Code that compares entry paths with a report's root, as applyingRuleGates does, has to
    // standardise it again.
    const std::string root = platform::standardizePath(rootPath);
    if (root.empty() || !platform::pathExistsFollowingLinks(root)) return emptyReport(rootPath);

    InProcessWalk walk(root, homeFolders, scan::WalkStart::now());
    // The root must open as a real folder; a link or a file is no root.
    const auto rootAs = realDirectory(root);
    if (!rootAs) return emptyReport(rootPath);
    // A reported folder is never searched for further candidates, the root included.
    if (walk.examine(root, *rootAs)) {
        // Nothing is left to search once the root itself is reported, so discovery counts as
        // complete.
        return PurgePreviewReport::make(rootPath, walk.takeEntries(), std::chrono::system_clock::now(), true);
    }
    if (maxDepth >= 1) walk.probeHidden(root);
    bool complete = true;
    const platform::Status walked = CategoryTreeWalker::walk(
        root, {.skipHidden = true, .skipPackageContents = true},
        [&](const CategoryTreeWalker::Entry& entry) {
            if (!entry.stat.isDirectory()) return Visit::SkipDescendants;
            // Candidates on another device stay unseen, so the report must not claim a complete
            // discovery.
            if (entry.onOtherDevice) {
                complete = false;
                return Visit::SkipDescendants;
            }
            // The depth limit is the caller's choice, so stopping here leaves complete as it is.
            if (entry.depth > maxDepth) return Visit::SkipDescendants;
            // The contents of a reported folder are already part of its size; an entry for a
            // folder nested in it would count the same bytes twice.
            if (walk.examine(entry.path, scan::walkedIdentityOf(entry.stat))) return Visit::SkipDescendants;
            // Hidden children lie one level deeper than entry. With maxDepth 2, a folder at depth
            // 1 is examined and probed, one at depth 2 is only examined, and one at depth 3 is
            // skipped.
            if (entry.depth < maxDepth) walk.probeHidden(entry.path);
            return Visit::Descend;
        },
        [&](const std::string&, int) { complete = false; });
    // An error returned by the walker discards the entries found so far, whereas a problem passed
    // to the callback above keeps them and only marks the report incomplete.
    if (!walked.ok()) return emptyReport(rootPath);
    return PurgePreviewReport::make(rootPath, walk.takeEntries(), std::chrono::system_clock::now(), complete);
}

// generatedAt and discoveryIsComplete are carried over: refusing an entry says nothing about how
// far the search got.
PurgePreviewReport LocalPurgePreview::applyingRuleGates(const PurgePreviewReport& report,
                                                        const ProjectHomeFolders& homeFolders) {
    const std::string root = platform::standardizePath(report.rootPath);
    std::vector<PurgePreviewEntry> kept;
    for (const PurgePreviewEntry& entry : report.entries) {
        if (passesPurgeRuleGates(entry, root, homeFolders)) kept.push_back(entry);
    }
    return PurgePreviewReport::make(report.rootPath, std::move(kept), report.generatedAt, report.discoveryIsComplete);
}

PurgePreviewReport LocalPurgePreview::applyingRuleGates(PurgePreviewReport&& report,
                                                        const ProjectHomeFolders& homeFolders) {
    const std::string root = platform::standardizePath(report.rootPath);
    std::vector<PurgePreviewEntry> kept;
    kept.reserve(report.entries.size());
    for (PurgePreviewEntry& entry : report.entries) {
        if (passesPurgeRuleGates(entry, root, homeFolders)) kept.push_back(std::move(entry));
    }
    // rootPath is moved from here, so root had to be derived from it earlier. The arguments read
    // different members, which makes their order of evaluation irrelevant.
    return PurgePreviewReport::make(std::move(report.rootPath), std::move(kept), report.generatedAt,
                                    report.discoveryIsComplete);
}

PurgeDirectorySummary LocalPurgePreview::directorySummary(const std::string& path, scan::DeletionRisk risk) {
    PurgeDirectorySummary summary;
    bool incomplete = false;
    const auto disposition =
        scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash, scan::DeletionRationale::RegenerableData);
    const platform::Status walked = CategoryTreeWalker::walk(
        path, {.skipHidden = false, .skipPackageContents = true},
        [&](const CategoryTreeWalker::Entry& entry) {
            if (entry.stat.isDirectory()) {
                if (entry.onOtherDevice) incomplete = true;
                ++summary.directories;
            } else if (entry.stat.isRegularFile()) {
                auto item = scan::ScanItemInspector::inspect(entry.path, std::nullopt,
                                                             scan::ScanItemSource::projectCleanup(), std::nullopt,
                                                             disposition, risk);
                // The walker's stat and this inspection are separate steps, so the file may have
                // vanished or changed its kind in between. It is then left out of the counts and
                // the summary is marked incomplete.
                if (!item.ok() || item.value().kind() != scan::ScanItemKind::File) {
                    incomplete = true;
                    return Visit::SkipDescendants;
                }
                ++summary.files;
                summary.items.push_back(item.value());
            } else {
                return Visit::SkipDescendants;
            }
            // Files and folders share one limit, tested after counting: 30,000 files and 20,000
            // folders reach it. The 50,000th object is still included, and a tree of exactly that
            // many is marked incomplete too.
            if (summary.files + summary.directories >= maximumCountedObjects) {
                incomplete = true;
                return Visit::Stop;
            }
            return Visit::Descend;
        },
        [&](const std::string&, int) { incomplete = true; });
    if (!walked.ok()) {
        // Clears the partial counts, so a failed walk shows zeros and the marker rather than a
        // size that looks measured.
        summary = {};
        summary.items.push_back(makeIncompleteScanMarker("project-cleanup.incomplete", path));
        return summary;
    }
    // Summed before the marker is appended, so the marker has no part in the total. A total that
    // cannot be told becomes 0.
    summary.bytes = scan::CapacitySummary::aggregate(summary.items).allocated.bytes().value_or(0);
    if (incomplete) summary.items.push_back(makeIncompleteScanMarker("project-cleanup.incomplete", path));
    return summary;
}

}  // namespace sorvi::previews
