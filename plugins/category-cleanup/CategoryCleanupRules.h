#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/cleanup/CleanupReceipt.h"
#include "core/previews/CategoryCleanupReport.h"
#include "core/scan-model/ReceiptReason.h"

namespace sorvi::scan {
class ScanItem;
}

namespace sorvi::categorycleanup {

using previews::CategoryCleanupKind;
using previews::CategoryCleanupReport;

// The reason of a chosen path that lies outside its category's allowed locations.
inline constexpr const char* kOutsideAllowedScope = scan::ReceiptReasons::english(scan::ReceiptReason::OutsideAllowedScope).data();

// The chosen paths split by the category's scope, each list in the given order.
struct CategoryScopeSplit {
    std::vector<std::string> allowed;
    std::vector<cleanup::CleanupItemReceipt> rejected;  // skipped, "outside allowed scope"
};

// The state rules of the Category Cleanup feature. Pure; thread-safe.
struct CategoryCleanupRules {
    CategoryCleanupRules() = delete;

    [[nodiscard]] static CategoryScopeSplit splitByScope(const std::vector<std::string>& paths,
                                                         const std::function<bool(std::string_view)>& isAllowed);

    // The scan items of the chosen entries of `kind` as the scan saw them (identity included),
    // blocked where `road` refuses them, one per chosen path that the category lists; paths
    // without an entry give none.
    [[nodiscard]] static std::vector<std::shared_ptr<const scan::ScanItem>> knownItems(
        const CategoryCleanupReport& report, CategoryCleanupKind kind, const std::vector<std::string>& paths,
        scan::CleanupDestination road);

    // The paths a selection may hold, in the order of the list: every listed row but those
    // locked because the road the summary's kind takes under the cleanup method `method`
    // (previews::destination) would refuse them (CategoryCleanupEntry::removalRefusal).
    // Select All takes these.
    [[nodiscard]] static std::vector<std::string> offeredPaths(const previews::CategoryCleanupSummary* summary,
                                                               scan::CleanupDestination method);

    // The selection kept when the listed entries or the method change: the selected paths that
    // are still listed and offered, in the order of the list (empty without a summary).
    [[nodiscard]] static std::vector<std::string> narrowedSelection(const std::vector<std::string>& selected,
                                                                    const previews::CategoryCleanupSummary* summary,
                                                                    scan::CleanupDestination method);

    // The report a scan leaves: the scan's category report when it gave one (also a partial or
    // empty one), else the report from before the scan.
    [[nodiscard]] static std::optional<CategoryCleanupReport> reportAfterScan(
        std::optional<CategoryCleanupReport> scanned, std::optional<CategoryCleanupReport> previous);
};

}  // namespace sorvi::categorycleanup
