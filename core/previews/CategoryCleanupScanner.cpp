/*
 * Lists what one cleanup kind can remove under a home layout and decides whether a given path may
 * be trashed as that kind. A scan turns the kind into source folders, takes either their direct
 * children or the files of their trees, and collects entries in a map keyed by path before sorting
 * and summing them. The scan loops put candidates through the same isTrashAllowed check that
 * callers use, so listing and permission follow one set of rules. That holds if both are given the
 * same aiEditorTargets. Creator caches and personal kinds are handed to other components before
 * the source loop is reached.
 */
#include "core/previews/CategoryCleanupScanner.h"

#include <map>

#include "core/previews/CategoryCleanupClassifier.h"
#include "core/previews/CategoryContentTypes.h"
#include "core/previews/CategoryTreeWalker.h"
#include "core/previews/CleanupCacheCatalog.h"
#include "core/previews/CreatorCacheCleanup.h"
#include "core/previews/PersonalFileIndex.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "core/scan-model/ScanItemInspector.h"
#include "platform/Paths.h"
#include "platform/Saturating.h"

namespace sorvi::previews {
namespace {

using Visit = CategoryTreeWalker::Visit;
using EntryMap = std::map<std::string, CategoryCleanupEntry>;

// A relative path whose last component looks like a file or bundle name is no folder root.
bool looksLikeFileName(std::string_view relativePath) {
    // Built by appending: GCC 12 at -O3 mistakes `"/" + std::string(...)` here for an
    // overlapping copy (-Wrestrict) and fails the release build.
    std::string rooted;
    rooted.reserve(relativePath.size() + 1);
    rooted += '/';
    rooted += relativePath;
    const std::string last = platform::lastComponent(rooted);
    // "tools/state.json" gives "state.json" and true, while "tools/.cache" gives a name that
    // starts with a dot and false. A folder with a dot further in, such as "v1.2", also counts as
    // a file name. The find comes first because front() needs a non-empty string.
    return last.find('.') != std::string::npos && last.front() != '.';
}

// Offers direct children as whole units: a child folder becomes one entry whose size covers its
// tree. Problems raise `inaccessible` and do not end the scan, except when the source itself
// cannot be listed. On cancellation the entries gathered so far stay in the map.
void scanChildren(const platform::HomeLayout& layout, const CategorySource& source, CategoryCleanupKind kind,
                  EntryMap& entries, std::int64_t& inaccessible, const scan::ScanCancellationToken* cancellation,
                  const std::vector<CategoryCacheTarget>& aiEditorTargets) {
    auto names = platform::listDirectoryNames(source.path);
    if (!names.ok()) {
        ++inaccessible;
        return;
    }
    for (const std::string& name : names.value()) {
        if (scan::isCancelled(cancellation)) return;
        // Hidden children are not offered, yet hidden files deeper inside an offered folder do
        // count towards its size.
        if (name.empty() || name.front() == '.') continue;
        const std::string path = platform::appendComponent(source.path, name);
        const auto values = platform::lstatPath(path);
        if (!values.ok()) {
            ++inaccessible;
            continue;
        }
        // The lstat describes the link itself, whose target may lie outside the source. Links are
        // passed over without being counted as inaccessible.
        if (values.value().isSymbolicLink()) continue;
        // isTrashAllowed builds the kind's sources again and tests the standardized path against
        // them, so the eligibility test on this one source goes first and spares that work for
        // packages and applications.
        if (!LocalCategoryCleanup::isEligible(path, source) ||
            !LocalCategoryCleanup::isTrashAllowed(path, kind, layout, aiEditorTargets)) {
            continue;
        }
        const bool isDirectory = values.value().isDirectory();
        // A folder with unreadable parts can still be listed: its accounting covers what could be
        // read, and the gaps are added to `inaccessible`.
        CategoryFileAccounting accounting = isDirectory
                                                ? LocalCategoryCleanup::directoryAccounting(path, inaccessible)
                                                : CategoryFileRules::fileAccounting(path, values.value(), kind);
        auto entry = CategoryFileRules::fileEntry(path, values.value(), source, std::move(accounting), isDirectory);
        // Keying by path keeps one entry when two sources overlap. The later source wins, so the
        // order of sources() decides which one the entry is built from.
        if (entry) entries.insert_or_assign(path, std::move(*entry));
    }
}

// Walks the whole tree below the source and offers single regular files. Unlike in scanChildren,
// folders do not become entries here; they are either descended into or pruned.
void scanFiles(const platform::HomeLayout& layout, const CategorySource& source, CategoryCleanupKind kind,
               EntryMap& entries, std::int64_t& inaccessible,
               const scan::ScanCancellationToken* cancellation,
               const std::vector<CategoryCacheTarget>& aiEditorTargets) {
    std::int64_t errors = 0;
    std::int64_t yielded = 0;
    const platform::Status walked = CategoryTreeWalker::walk(
        source.path, {.skipHidden = true, .skipPackageContents = true},
        [&](const CategoryTreeWalker::Entry& entry) {
            ++yielded;
            // The token is polled at visits 64, 128 and so on, so up to 63 further items are
            // handled after a cancellation. Stopping keeps the entries already stored.
            if (yielded % 64 == 0 && scan::isCancelled(cancellation)) return Visit::Stop;
            if (entry.stat.isSymbolicLink()) return Visit::SkipDescendants;
            if (entry.stat.isDirectory()) {
                return CategoryFileRules::isPrunedFolder(entry.path) ? Visit::SkipDescendants : Visit::Descend;
            }
            if (!entry.stat.isRegularFile()) return Visit::SkipDescendants;
            if (!LocalCategoryCleanup::isEligible(entry.path, source) ||
                !LocalCategoryCleanup::isTrashAllowed(entry.path, kind, layout, aiEditorTargets)) {
                return Visit::SkipDescendants;
            }
            auto file = CategoryFileRules::fileEntry(entry.path, entry.stat, source,
                                                     CategoryFileRules::fileAccounting(entry.path, entry.stat, kind));
            if (file) entries.insert_or_assign(entry.path, std::move(*file));
            return Visit::SkipDescendants;
        },
        [&](const std::string&, int) { ++errors; });
    // A walk that fails as a whole adds one to the count and drops the separate `errors` tally,
    // but files stored before the failure remain in `entries`.
    if (!walked.ok()) {
        ++inaccessible;
        return;
    }
    inaccessible += errors;
}

}  // namespace

// Copies the catalogue into owned strings. As a default argument this runs again for each call
// that omits the targets, which is why the scan functions pass their list on explicitly.
std::vector<CategoryCacheTarget> LocalCategoryCleanup::catalogueCacheTargets() {
    std::vector<CategoryCacheTarget> targets;
    for (const CleanupCacheTarget& target : CleanupCacheCatalog::aiEditorTargets()) {
        targets.push_back({target.displayName, target.relativePaths});
    }
    return targets;
}

// Maps a kind to its root folders. Both scanning and isTrashAllowed draw on this list, so adding a
// root widens what may be removed as well as what is shown. The `aiEditorTargets` matter for the
// developer kind alone.
std::vector<CategorySource> LocalCategoryCleanup::sources(CategoryCleanupKind kind, const platform::HomeLayout& layout,
                                                          const std::vector<CategoryCacheTarget>& aiEditorTargets) {
    std::vector<CategorySource> list;
    const auto add = [&](std::string_view relative, std::string label, CategoryScanMode mode,
                         CategoryEligibility eligibility) {
        // One relative location can give several sources, one for each place the layout has for
        // it.
        for (CategorySource& source : CategorySource::inLayout(layout, relative, label, mode, eligibility)) {
            list.push_back(std::move(source));
        }
    };
    switch (kind) {
        case CategoryCleanupKind::Developer:
            add("Library/Developer/Xcode/DerivedData", "DerivedData", CategoryScanMode::Children,
                CategoryEligibility::allFiles());
            add("Library/Developer/Xcode/Archives", "Xcode Archives", CategoryScanMode::Children,
                CategoryEligibility::allFiles());
            add("Library/Developer/Xcode/iOS DeviceSupport", "Device Support", CategoryScanMode::Children,
                CategoryEligibility::allFiles());
            add("Library/Developer/CoreSimulator/Caches", "Simulator Caches", CategoryScanMode::Children,
                CategoryEligibility::allFiles());
            for (const CategoryCacheTarget& target : aiEditorTargets) {
                for (const std::string& relative : target.relativePaths) {
                    // A target that names a file cannot be listed as a folder. Leaving it out also
                    // means isTrashAllowed refuses it, unless it lies inside another root.
                    if (looksLikeFileName(relative)) continue;
                    add(relative, target.displayName, CategoryScanMode::Children, CategoryEligibility::allFiles());
                }
            }
            break;
        // The list stays empty because scanSummary and isTrashAllowed both branch to
        // LocalCreatorCleanup before they ask for sources.
        case CategoryCleanupKind::CreatorCaches:
            break;
        case CategoryCleanupKind::Mail:
            add("Library/Containers/com.apple.mail/Data/Library/Mail Downloads", "Mail Downloads",
                CategoryScanMode::Files, CategoryEligibility::allFiles());
            add("Library/Mail Downloads", "Mail Downloads", CategoryScanMode::Files, CategoryEligibility::allFiles());
            break;
        default:
            // The remaining kinds share these six folders and are told apart by classification,
            // not by location. For personal kinds scanSummary returns earlier, so there these
            // roots serve isTrashAllowed.
            for (const char* name : {"Music", "Movies", "Pictures", "Documents", "Desktop", "Downloads"}) {
                add(name, name, CategoryScanMode::Files, CategoryEligibility::classifiedAs(kind));
            }
            break;
    }
    return list;
}

bool LocalCategoryCleanup::isEligible(const std::string& path, const CategorySource& source) {
    if (CategoryFileRules::isApplicationPath(path) || CategoryFileRules::isInsidePackage(path)) return false;
    // A source with no classified kind accepts whatever passed the application and package check;
    // file type plays no part.
    if (!source.eligibility.classified) return true;
    // No cloud placeholders here: the data is local, so the first bytes may be read.
    const ContentType* declared = contentTypeForExtension(pathExtension(path));
    // Stays empty when the extension is not in the type table; the classifier is still asked and
    // then gets no declared type.
    std::optional<std::string_view> identifier;
    if (declared != nullptr) identifier = declared->identifier;
    return CategoryCleanupClassifier::classifyFile(path, identifier, true) == *source.eligibility.classified;
}

// Passes a path through successively narrower gates and refuses it unless one source accepts it.
// Creator caches leave first, with the path as given, since they follow their own rules.
bool LocalCategoryCleanup::isTrashAllowed(std::string_view path, CategoryCleanupKind kind,
                                          const platform::HomeLayout& layout,
                                          const std::vector<CategoryCacheTarget>& aiEditorTargets) {
    const std::string& home = layout.home();
    if (kind == CategoryCleanupKind::CreatorCaches) return LocalCreatorCleanup::isTrashAllowed(path, layout);
    const std::string standardized = platform::standardizePath(path);
    // From here on the standardized form is judged, not the caller's spelling. The guard applies
    // whatever the kind, before any source is considered.
    if (standardized.empty() || !scan::ScanPathGuard::isTrashAllowed(standardized, home)) return false;
    if (CategoryFileRules::isApplicationPath(standardized) || CategoryFileRules::isInsidePackage(standardized)) {
        return false;
    }
    for (const CategorySource& source : sources(kind, layout, aiEditorTargets)) {
        // A single source must pass all three tests. The root itself is refused: a folder inside
        // DerivedData may go, DerivedData may not. Eligibility comes last because classifying may
        // read the file.
        if (CategoryFileRules::isStrictlyInside(standardized, source) &&
            !CategoryFileRules::leavesSource(standardized, source) && isEligible(standardized, source)) {
            return true;
        }
    }
    return false;
}

// Sums a folder's regular files and gathers their objects into one accounting. It takes no
// cancellation token, so a large folder is measured to its end before scanChildren polls again.
CategoryFileAccounting LocalCategoryCleanup::directoryAccounting(const std::string& path,
                                                                 std::int64_t& inaccessibleCount) {
    CategoryFileAccounting result;
    std::int64_t errors = 0;
    const platform::Status walked = CategoryTreeWalker::walk(
        path, {.skipHidden = false, .skipPackageContents = false},
        [&](const CategoryTreeWalker::Entry& entry) {
            if (entry.stat.isSymbolicLink()) return Visit::SkipDescendants;
            if (entry.stat.isDirectory()) return Visit::Descend;
            if (!entry.stat.isRegularFile()) return Visit::SkipDescendants;
            // The kind is fixed to Developer, which fits because sources() uses Children mode for
            // that kind alone. Another kind with Children sources would need its own kind passed
            // in.
            CategoryFileAccounting file =
                CategoryFileRules::fileAccounting(entry.path, entry.stat, CategoryCleanupKind::Developer);
            // Totals stop at the type's limit instead of wrapping round.
            result.allocated = platform::saturatingAdd(result.allocated, file.allocated);
            result.logical = platform::saturatingAdd(result.logical, file.logical);
            for (auto& object : file.objects) result.objects.push_back(std::move(object));
            return Visit::SkipDescendants;
        },
        [&](const std::string&, int) { ++errors; });
    if (!walked.ok()) {
        ++inaccessibleCount;
        // Partial sums are thrown away when the walk fails, whereas single unreadable places below
        // keep the sum and only raise the count.
        return {};
    }
    inaccessibleCount += errors;
    return result;
}

CategoryCleanupSummary LocalCategoryCleanup::scanSummary(CategoryCleanupKind kind, const platform::HomeLayout& layout,
                                                         const scan::ScanCancellationToken* cancellation,
                                                         const std::vector<CategoryCacheTarget>& aiEditorTargets) {
    if (kind == CategoryCleanupKind::CreatorCaches) {
        return LocalCreatorCleanup::summary(layout, cancellation, LocalCreatorCleanup::oldExportMinimumBytes);
    }
    if (isPersonalFileKind(kind)) {
        const ClassifiedFileIndex index = PersonalFileIndex::index(layout, cancellation, nullptr);
        const CategoryCleanupSummary* found = index.summary(kind);
        // `found` points into the local index, so the summary has to be returned by value. A kind
        // the index lacks gives an empty summary.
        return found != nullptr ? *found : CategoryCleanupSummary::empty(kind);
    }
    EntryMap entries;
    std::int64_t inaccessible = 0;
    for (const CategorySource& source : sources(kind, layout, aiEditorTargets)) {
        // Cancellation still yields a sorted summary of what was found up to then, and nothing
        // here marks it as partial.
        if (scan::isCancelled(cancellation)) break;
        // A missing root is normal and not counted. As this test follows links, a dangling link
        // also counts as missing, while a link to an existing folder is counted as inaccessible
        // below.
        if (!platform::pathExistsFollowingLinks(source.path)) continue;
        const auto rootStat = platform::lstatPath(source.path);
        if (rootStat.ok() && rootStat.value().isSymbolicLink()) {
            ++inaccessible;
            continue;
        }
        if (!platform::isReadable(source.path)) {
            ++inaccessible;
            continue;
        }
        if (source.mode == CategoryScanMode::Children) {
            scanChildren(layout, source, kind, entries, inaccessible, cancellation, aiEditorTargets);
        } else {
            scanFiles(layout, source, kind, entries, inaccessible, cancellation, aiEditorTargets);
        }
    }
    std::vector<CategoryCleanupEntry> list;
    list.reserve(entries.size());
    // The entries are moved out, so the map must not be read for them afterwards.
    for (auto& [path, entry] : entries) list.push_back(std::move(entry));
    CategoryFileRules::sortEntries(list);
    return CategoryFileRules::summary(kind, std::move(list), inaccessible);
}

CategoryCleanupSummary LocalCategoryCleanup::summary(CategoryCleanupKind kind, const platform::HomeLayout& layout,
                                                     const scan::ScanCancellationToken* cancellation,
                                                     const std::vector<CategoryCacheTarget>& aiEditorTargets) {
    CategoryCleanupSummary scanned = scanSummary(kind, layout, cancellation, aiEditorTargets);
    // The report works on a copy, which leaves `scanned` intact as the fallback if the report has
    // no summary for the kind.
    const CategoryCleanupReport report = CategoryCleanupReport::deduplicating({scanned});
    const CategoryCleanupSummary* found = report.summary(kind);
    return found != nullptr ? *found : scanned;
}

}  // namespace sorvi::previews
