/*
 * Decides which paths may be selected, which may go on to removal and which report stands after a
 * scan. The selection rules turn the cleanup method into the road that the summary's kind takes,
 * then ask each entry whether that road refuses it. No state is held, and lists built from a
 * summary follow its entry order, not the order of the chosen paths.
 */
#include "plugins/category-cleanup/CategoryCleanupRules.h"

#include <unordered_set>

#include "core/scan-model/ScanItem.h"

namespace sorvi::categorycleanup {

CategoryScopeSplit CategoryCleanupRules::splitByScope(const std::vector<std::string>& paths,
                                                      const std::function<bool(std::string_view)>& isAllowed) {
    CategoryScopeSplit split;
    for (const auto& path : paths) {
        // An empty predicate allows nothing; without the first test, calling it would throw
        // std::bad_function_call. Each input path, repeats included, lands in exactly one list, so
        // the two sizes add up to paths.size().
        if (isAllowed && isAllowed(path)) {
            split.allowed.push_back(path);
        } else {
            split.rejected.push_back({path, cleanup::CleanupItemResult::Skipped, kOutsideAllowedScope});
        }
    }
    return split;
}

std::vector<std::shared_ptr<const scan::ScanItem>> CategoryCleanupRules::knownItems(
    const CategoryCleanupReport& report, CategoryCleanupKind kind, const std::vector<std::string>& paths,
    scan::CleanupDestination road) {
    std::vector<std::shared_ptr<const scan::ScanItem>> items;
    const auto* summary = report.summary(kind);
    if (summary == nullptr) return items;
    // The set collapses repeated paths: chosen a, a, x against entries b, a gives one item for a
    // and none for x.
    const std::unordered_set<std::string> wanted(paths.begin(), paths.end());
    for (const auto& entry : summary->entries) {
        if (!wanted.contains(entry.path)) continue;
        items.push_back(std::make_shared<const scan::ScanItem>(entry.reviewScanItem(kind, road)));
    }
    return items;
}

std::vector<std::string> CategoryCleanupRules::narrowedSelection(const std::vector<std::string>& selected,
                                                                 const previews::CategoryCleanupSummary* summary,
                                                                 scan::CleanupDestination method) {
    std::vector<std::string> kept;
    if (summary == nullptr || selected.empty()) return kept;
    // The road depends on the kind as well as the method, so a change of method can lock rows that
    // were selected before. With entries a, b, c, the selection c, a and a refused, only c is
    // kept.
    const scan::CleanupDestination road = previews::destination(summary->kind, method);
    const std::unordered_set<std::string> chosen(selected.begin(), selected.end());
    for (const auto& entry : summary->entries) {
        if (chosen.contains(entry.path) && !entry.removalRefusal(road)) kept.push_back(entry.path);
    }
    return kept;
}

std::vector<std::string> CategoryCleanupRules::offeredPaths(const previews::CategoryCleanupSummary* summary,
                                                            scan::CleanupDestination method) {
    std::vector<std::string> paths;
    if (summary == nullptr) return paths;
    // The same test as in narrowedSelection, so a full selection taken here survives narrowing
    // unchanged while summary and method stay the same.
    const scan::CleanupDestination road = previews::destination(summary->kind, method);
    for (const auto& entry : summary->entries) {
        if (!entry.removalRefusal(road)) paths.push_back(entry.path);
    }
    return paths;
}

std::optional<CategoryCleanupReport> CategoryCleanupRules::reportAfterScan(
    std::optional<CategoryCleanupReport> scanned, std::optional<CategoryCleanupReport> previous) {
    return scanned ? std::move(scanned) : std::move(previous);
}

}  // namespace sorvi::categorycleanup
