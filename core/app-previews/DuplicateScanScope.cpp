/*
 * Turns a list of chosen folders into a minimal set of scan roots and answers which folders may be
 * roots or must not be entered. make standardises, removes repeats, sorts parents before children
 * and drops what an earlier root covers. The other functions are independent tests on one path;
 * they keep no state, and all but isReadableRoot standardise their argument themselves.
 * isExcludedDirectory tests the folder's name first and then leaves the rest to isSystemDirectory.
 */
#include "core/app-previews/DuplicateScanScope.h"

#include <algorithm>
#include <array>
#include <set>

#include "core/previews/CategoryNameOrder.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/FileInspector.h"
#include "platform/FileSystemKinds.h"
#include "platform/Paths.h"
#include "platform/TreeWalker.h"

namespace sorvi::apppreviews {

namespace {

// Counts slashes, so it expects a standardised absolute path: /home/a gives 2. The root folder has
// a slash but no component, hence its own case.
std::size_t scopeComponentCount(std::string_view path) {
    if (path == "/") return 0;
    return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

bool scopeEndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

DuplicateScanScope DuplicateScanScope::make(const std::vector<std::string>& roots) {
    return make(roots, platform::systemFileInspector());
}

DuplicateScanScope DuplicateScanScope::make(const std::vector<std::string>& roots,
                                            const platform::FileInspector& files) {
    // Repeats are removed after standardising, so different spellings of one folder merge.
    std::set<std::string> distinct;
    for (const std::string& root : roots) {
        std::string path = scan::absoluteStandardizedPath(root, files);
        if (!path.empty()) distinct.insert(std::move(path));
    }
    std::vector<std::string> sorted(distinct.begin(), distinct.end());
    // Depth must come first: a parent always has fewer components than its children, so it is
    // already kept when they are tested below. For /a/b, /a and /c the order is /a, /c, /a/b, and
    // /a/b is then dropped.
    std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        const std::size_t depthA = scopeComponentCount(a);
        const std::size_t depthB = scopeComponentCount(b);
        if (depthA != depthB) return depthA < depthB;
        return previews::compareNamesStandard(a, b) < 0;
    });
    DuplicateScanScope scope;
    for (std::string& path : sorted) {
        const bool covered = std::any_of(scope.roots.begin(), scope.roots.end(),
                                         [&](const std::string& kept) { return platform::isWithin(path, kept); });
        if (!covered) scope.roots.push_back(std::move(path));
    }
    return scope;
}

bool DuplicateScanScope::isReadableRoot(std::string_view path) {
    const auto item = scan::ScanItemInspector::inspect(path, std::nullopt, scan::ScanItemSource::duplicateCleanup(),
                                                       std::nullopt, scan::DeletionDisposition::notEvaluated(),
                                                       scan::DeletionRisk::Safe);
    if (!item || item->kind() != scan::ScanItemKind::Directory) return false;
    const std::string standard = item->path();
    // The remaining checks use the path the inspector returned, not the raw argument.
    if (!platform::pathExistsFollowingLinks(standard)) return false;
    // lstat examines the entry itself, so a symbolic link to a folder fails here.
    const auto status = platform::lstatPath(standard);
    if (!status || !status->isDirectory()) return false;
    return platform::isReadable(standard);
}

std::optional<std::string> DuplicateScanScope::rootRefusal(std::string_view path) {
    const std::string standard = platform::standardizePath(path);
    if (standard.empty()) return std::nullopt;
    const auto kernel = platform::kernelFileSystemAt(standard);
    // No value means only that there is no such refusal, not that the folder can be read.
    if (!kernel) return std::nullopt;
    return standard + " is on a kernel file system (" + std::string(*kernel) +
           "): it holds the kernel's views, not files to compare.";
}

namespace {

// The last component of a standardised path; empty for "/".
std::string_view scopeStandardName(std::string_view standard) {
    return standard.size() <= 1 ? std::string_view() : standard.substr(standard.rfind('/') + 1);
}

}  // namespace

bool DuplicateScanScope::isExcludedDirectory(std::string_view rawPath) {
    // A walk passes paths already in standard form: they are examined as they are.
    std::string copy;
    // path and name are views, possibly into copy, which is therefore declared outside the branch
    // and lives to the end of the function.
    std::string_view path = rawPath;
    std::string_view name;
    if (platform::isStandardPath(rawPath)) {
        name = scopeStandardName(path);
    } else {
        copy = platform::standardizePath(rawPath);
        path = copy;
        name = scopeStandardName(copy);
    }
    // Only the last component is examined: /a/.git is excluded, but /a/.git/objects is not by its
    // name. A walk therefore has to stop at the excluded folder itself.
    if (!name.empty() && name.front() == '.') return true;
    // The comparison is case-sensitive and needs only the ending to match.
    for (std::string_view suffix : {".app", ".framework", ".bundle", ".photoslibrary"}) {
        if (scopeEndsWith(name, suffix)) return true;
    }
    if (name == "node_modules" || name == "DerivedData") return true;
    return isSystemDirectory(path);
}

bool DuplicateScanScope::isSystemDirectory(std::string_view rawPath) {
    std::string copy;
    std::string_view path = rawPath;
    if (!platform::isStandardPath(rawPath)) {
        copy = platform::standardizePath(rawPath);
        path = copy;
    }
    // A path without a standard form belongs to no system tree.
    if (path.empty()) return false;
    static constexpr std::array<std::string_view, 4> kSystemTrees = {"/System", "/Library", "/private", "/usr"};
    for (std::string_view tree : kSystemTrees) {
        if (platform::isWithinStandard(path, tree)) return true;
    }
    // Plain text prefixes: every top-level entry whose name starts with these.
    return path.starts_with("/bin") || path.starts_with("/sbin");
}

}  // namespace sorvi::apppreviews
