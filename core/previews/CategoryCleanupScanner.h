#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/previews/CategoryCleanupReport.h"
#include "core/previews/CategoryFileRules.h"

namespace sorvi::scan {
class ScanCancellationToken;
}

namespace sorvi::previews {

// A cache location of an AI tool or code editor whose children the developer category lists:
// the tool's display name and its folders relative to the home folder.
struct CategoryCacheTarget {
    std::string displayName;
    std::vector<std::string> relativePaths;
};

// Scans the home folder by category and decides whether a path may be removed as part of a
// category. Creator caches come from LocalCreatorCleanup, the five personal kinds from the
// personal file index, developer and mail from their own root folders. Stateless; every call
// lists and walks afresh on the caller's thread; never fails (unreadable places are counted).
// `aiEditorTargets` are the AI and editor cache locations of the developer category: unless a
// caller (a test) gives its own, those of the cleanup cache catalogue.
class LocalCategoryCleanup {
public:
    static constexpr std::size_t maximumVisibleEntries = CategoryCleanupReport::maximumVisibleEntries;

    LocalCategoryCleanup() = delete;

    // The AI and editor targets of CleanupCacheCatalog, names and relative paths in catalogue
    // order.
    [[nodiscard]] static std::vector<CategoryCacheTarget> catalogueCacheTargets();

    // The kind's summary with all its entries.
    [[nodiscard]] static CategoryCleanupSummary scanSummary(CategoryCleanupKind kind, const platform::HomeLayout& layout,
                                                            const scan::ScanCancellationToken* cancellation,
                                                            const std::vector<CategoryCacheTarget>& aiEditorTargets = catalogueCacheTargets());
    // The summary as the deduplicated report presents it (at most 500 visible entries).
    [[nodiscard]] static CategoryCleanupSummary summary(CategoryCleanupKind kind, const platform::HomeLayout& layout,
                                                        const scan::ScanCancellationToken* cancellation,
                                                        const std::vector<CategoryCacheTarget>& aiEditorTargets = catalogueCacheTargets());
    // Whether `path` may be removed as part of `kind`: below one of the kind's roots, through no
    // link, application or package, and for a personal kind classified as that very kind.
    [[nodiscard]] static bool isTrashAllowed(std::string_view path, CategoryCleanupKind kind,
                                             const platform::HomeLayout& layout,
                                             const std::vector<CategoryCacheTarget>& aiEditorTargets = catalogueCacheTargets());

    // The kind's root folders: each catalogue location at its places in the layout.
    [[nodiscard]] static std::vector<CategorySource> sources(CategoryCleanupKind kind, const platform::HomeLayout& layout,
                                                             const std::vector<CategoryCacheTarget>& aiEditorTargets = catalogueCacheTargets());
    [[nodiscard]] static bool isEligible(const std::string& path, const CategorySource& source);
    // A folder's regular files (hidden ones and package contents included, links not followed),
    // inspected as developer items; unreadable places are added to `inaccessibleCount`.
    [[nodiscard]] static CategoryFileAccounting directoryAccounting(const std::string& path,
                                                                    std::int64_t& inaccessibleCount);
};

}  // namespace sorvi::previews
